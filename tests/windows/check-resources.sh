#!/usr/bin/env bash
# Checks the resources embedded in the Windows program: icon group 101 with its seven 32-bit
# sizes, the application manifest at resource id 1 with the settings the program relies on, and
# the version information. Prints every missing piece and exits 1 when there is one.
#
#   tests/windows/check-resources.sh <program.exe>
set -uo pipefail

if [[ $# -ne 1 || ! -f $1 ]]; then
  echo "usage: $0 <program.exe>" >&2
  exit 2
fi
exe=$1
for tool in wrestool icotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing; scripts/ensure-windows-deps.sh installs it" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=()
missing() { problems+=("$1"); }

# wrestool reports a file that is not a program on stderr but still exits 0.
if [[ $(head -c 2 "$exe") != MZ ]]; then
  echo "$exe: not a Windows program" >&2
  exit 1
fi
listing=$(wrestool -l "$exe" 2>/dev/null)
count_of() { grep -c -- "^--type=$1 --name=$2 " <<<"$listing"; }

# Icon group 101: one group, the seven sizes, each exactly once and 32 bits per pixel.
case $(count_of 14 101) in
  0) missing "icon group 101" ;;
  1)
    wrestool -x --type=14 --name=101 "$exe" >"$work/icon.ico" 2>/dev/null
    images=$(icotool -l "$work/icon.ico" 2>/dev/null)
    [[ $(grep -c -- '^--icon ' <<<"$images") -eq 7 ]] ||
      missing "icon group 101 with exactly seven images (has $(grep -c -- '^--icon ' <<<"$images"))"
    for size in 16 24 32 48 64 128 256; do
      grep -q -- "--width=$size --height=$size --bit-depth=32 " <<<"$images" ||
        missing "icon group 101: a 32-bit image of ${size}x${size}"
    done
    ;;
  *) missing "a single icon group 101 (found several languages)" ;;
esac

# The manifest Windows reads at process creation is RT_MANIFEST id 1; a second one (another
# language, or a default one from the tool chain) would make the choice uncertain.
manifest_count=$(count_of 24 1)
if [[ $manifest_count -ne 1 ]]; then
  missing "exactly one manifest resource with id 1 (found $manifest_count)"
else
  wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest.xml" 2>/dev/null
  # Windows refuses to start a program whose manifest is not well-formed XML.
  python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
    "$work/manifest.xml" 2>/dev/null || missing "manifest: well-formed XML"
  manifest=$(tr '\r\n\t' '   ' <"$work/manifest.xml")
  # Each row: what must be there, then a pattern over the manifest flattened to one line.
  while IFS='|' read -r what pattern; do
    grep -Eq -- "$pattern" <<<"$manifest" || missing "manifest: $what"
  done <<'CHECKS'
identity name Quillory.Reader|<assemblyIdentity( [^>]*)? name="Quillory\.Reader"
identity version 0.9.0.0|<assemblyIdentity( [^>]*)? version="0\.9\.0\.0"
identity architecture amd64|<assemblyIdentity( [^>]*)? processorArchitecture="amd64"
description|<description>Quillory focused Markdown reader</description>
execution level asInvoker|<requestedExecutionLevel( [^>]*)? level="asInvoker"
no UI access|<requestedExecutionLevel( [^>]*)? uiAccess="false"
Windows 10 as a supported system|<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"
DPI awareness PerMonitorV2 first|<dpiAwareness( [^>]*)?> *PerMonitorV2 *(,[^<]*)?</dpiAwareness>
long-path awareness|<longPathAware( [^>]*)?> *true *</longPathAware>
CHECKS
fi

# Version information, with our names in its strings (stored as UTF-16; dropping the zero bytes
# leaves the ASCII text readable).
if [[ $(count_of 16 1) -eq 0 ]]; then
  missing "version information"
else
  version=$(wrestool -x --raw --type=16 --name=1 "$exe" 2>/dev/null | tr -d '\0')
  for field in CompanyName ProductName; do
    grep -aq "${field}Quillory" <<<"$version" || missing "version information: $field Quillory"
  done
  grep -aq 'FileVersion[0-9]' <<<"$version" || missing "version information: FileVersion"
fi

if ((${#problems[@]})); then
  for problem in "${problems[@]}"; do echo "$exe: missing $problem"; done | sort -u >&2
  exit 1
fi
echo "$exe: icon group 101, manifest and version information are in place"
