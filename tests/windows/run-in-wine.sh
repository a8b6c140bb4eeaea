#!/usr/bin/env bash
# Runs a cross-built test program under Wine. Now and then a Wine process cannot reach the Wine
# server at its start ("wine client error ... Connection reset by peer") and ends before the
# program ran at all; such a start is tried once more. Any other outcome is the program's own.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT

for attempt in 1 2; do
  wine "$@" 2> >(tee "$log" >&2)
  status=$?
  wait
  if [[ $status -eq 0 ]] || ! grep -q '^wine client error' "$log"; then
    exit $status
  fi
  [[ $attempt -eq 1 ]] && echo "run-in-wine: the Wine server could not be reached; starting again" >&2
done
exit $status
