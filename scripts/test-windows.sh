#!/usr/bin/env bash
# Cross-builds Quillory for Windows with mingw-w64 (the windows preset, warnings are errors), makes
# its packages (the portable zip and the per-user MSI), and runs its tests under Wine, the packages'
# among them. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-windows-deps.sh
cmake --preset windows >/dev/null
timeout 2400 cmake --build --preset windows -j2 --target all quillory_packages

# Each test is a Wine process of its own; one Wine server kept for the whole run spares each of
# them starting one. It outlasts the display's start and stops by itself half a minute after the
# last test. It holds none of this script's output open.
WINEPREFIX=$PWD/build/windows-deps/wineprefix WINEDEBUG=-all wineserver -p30 </dev/null &>/dev/null || true
# Window tests need a display, and one for the whole run: the prefix's desktop is made on the first
# display a Wine program uses and lives as long as the server.
timeout 1200 xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows -j2 "$@"
