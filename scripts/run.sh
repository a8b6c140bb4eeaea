#!/usr/bin/env bash
# Builds Quillory and opens the given Markdown files in it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev >/dev/null
cd - >/dev/null

quillory="$(dirname "$0")/../build/dev/quillory"
if [[ ! -x $quillory ]]; then
  echo "Quillory's window is not there yet: this build can load and render documents (see the tests)," >&2
  echo "but the Linux window that shows them has not been built." >&2
  exit 2
fi
exec "$quillory" "$@"
