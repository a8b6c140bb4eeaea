#!/usr/bin/env bash
# Builds Quillory and runs every test. QUILLORY_PRESET picks the build (dev by default; CI uses ci,
# where warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${QUILLORY_PRESET:-dev}

scripts/ensure-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j2 "$@"
