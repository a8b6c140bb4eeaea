#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the program's own sources (not the tests or
# benchmarks) of a configured build, by default the CI build; any finding fails.
# Usage: scripts/check-tidy.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}

if [[ ! -f $build/compile_commands.json ]]; then
  echo "check-tidy: configure $build first (it holds no compile_commands.json)" >&2
  exit 2
fi
root=$(pwd -P)
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet \
  "^$root/(app|base|documents|platform|protocol|settings|state|tabs|webview)/" >"$build/clang-tidy.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E -A3 '(warning|error): ' >&2 || tail -20 "$build/clang-tidy.log" >&2
  echo "check-tidy: clang-tidy found the faults above (full output in $build/clang-tidy.log)" >&2
  exit 1
fi
echo "check-tidy: no findings"
