#!/usr/bin/env bash
# Runs a cross-built test program under Wine. Now and then a Wine process ends before the program
# ran at all: it cannot reach the Wine server at its start ("wine client error ... Connection reset
# by peer"), or it fails without a word while the server it found is going away. Such a start is
# tried once more. Any other outcome is the program's own; every test program writes a line first.
#
# The program's output goes through files, not pipes: a Wine process that finds no server running
# starts one, and the server and Wine's own services inherit its output and keep it open for as
# long as they live, which is long after this program ended when other tests keep them busy.
set -uo pipefail
out=$(mktemp)
err=$(mktemp)
trap 'cat "$out"; cat "$err" >&2; rm -f "$out" "$err"' EXIT
trap 'exit 143' TERM

for attempt in 1 2; do
  : >"$out"
  wine "$@" >"$out" 2>>"$err"
  status=$?
  if [[ $status -eq 0 ]] || { [[ -s "$out" ]] && ! grep -q '^wine client error' "$err"; }; then
    exit $status
  fi
  echo "run-in-wine: the program did not start (status $status)" >>"$err"
done
exit $status
