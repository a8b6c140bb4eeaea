#!/usr/bin/env bash
# Runs a cross-built test program under Wine. Now and then a Wine process cannot reach the Wine
# server at its start ("wine client error ... Connection reset by peer") and ends before the
# program ran at all; such a start is tried once more. Any other outcome is the program's own.
#
# The program's errors go through a file, not a pipe: a Wine process that finds no server running
# starts one, and the server and Wine's own services inherit its error output and keep it open for
# as long as they live, which is long after this program ended when other tests keep them busy.
set -uo pipefail
log=$(mktemp)
trap 'cat "$log" >&2; rm -f "$log"' EXIT

for attempt in 1 2; do
  [[ $attempt -eq 2 ]] && echo "run-in-wine: the Wine server could not be reached; starting again" >>"$log"
  wine "$@" 2>>"$log"
  status=$?
  if [[ $status -eq 0 ]] || ! grep -q '^wine client error' "$log"; then
    exit $status
  fi
done
exit $status
