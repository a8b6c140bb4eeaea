#!/usr/bin/env bash
# Builds Quillory and opens the given Markdown files in it. Without a display (no DISPLAY or
# WAYLAND_DISPLAY) there is no window to open: the reader draws the first file headless, writes a
# picture of it into the build folder, says where, and ends.
set -euo pipefail
repository="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$repository"
  scripts/ensure-deps.sh run
  cmake --preset dev >/dev/null
  # The program and its page only: the tests are built by the test command.
  cmake --build --preset dev --target quillory >/dev/null
)

quillory="$repository/build/dev/quillory"
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$quillory" "$@"
fi

picture="$repository/build/dev/screenshot.png"
rm -f "$picture"
status=0
QUILLORY_SCREENSHOT="$picture" "$quillory" "$@" || status=$?
if [[ $status -eq 0 && -f $picture ]]; then
  echo "No display here, so Quillory drew the page without a window. The picture is in:"
  echo "  $picture"
fi
exit "$status"
