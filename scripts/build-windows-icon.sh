#!/usr/bin/env bash
# Builds the Windows program's icon from the SVG drawing the Linux build installs: one .ico holding
# the seven sizes Windows picks from (16 to 256 pixels square), each rendered from the SVG at its
# own size rather than scaled from one bitmap, and each stored as 32 bits per pixel so the edges
# keep their alpha.
# The 256-pixel image is stored as PNG, as Windows expects for that size; the others as bitmaps.
#
#   scripts/build-windows-icon.sh <drawing.svg> <icon.ico>
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 <drawing.svg> <icon.ico>" >&2
  exit 2
fi
drawing=$1
icon=$2
for tool in rsvg-convert icotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing; scripts/ensure-windows-deps.sh installs it" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bitmaps=()
for size in 16 24 32 48 64 128; do
  rsvg-convert --width="$size" --height="$size" --format=png --output="$work/$size.png" "$drawing"
  bitmaps+=("$work/$size.png")
done
rsvg-convert --width=256 --height=256 --format=png --output="$work/256.png" "$drawing"

# Written beside the target and renamed, so an interrupted build never leaves a half icon behind.
icotool --create --bit-depth=32 --output="$icon.partial" "${bitmaps[@]}" --raw="$work/256.png"
mv -f "$icon.partial" "$icon"
