#!/usr/bin/env bash
# The MSI as Windows reads it before installing: the project's version, installed per user without
# elevation, every file of the program folder in it, and the shortcut carrying the application user
# model id that the running program sets (which Wine's installer does not apply, so only the table
# can show it here).
#
# Usage: check-msi-tables.sh <msi> <version> <program folder>
set -euo pipefail
msi=$1
version=$2
folder=$3
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# msiinfo writes tables with CR LF line ends, as Windows' own export does.
table() { msiinfo export "$msi" "$1" | tr -d '\r'; }
property() { table Property | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }
[[ $(property ProductVersion) == "$version" ]] || fail "ProductVersion is '$(property ProductVersion)', not $version"
[[ $(property ALLUSERS) == 2 && $(property MSIINSTALLPERUSER) == 1 ]] || fail "not a per-user installation"
[[ $(property Manufacturer) == Quillory ]] || fail "the publisher is '$(property Manufacturer)'"

# Bit 3 of the word count says that installing needs no elevation.
source_flags=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
((source_flags & 8)) || fail "the package asks for elevation (word count $source_flags)"

packaged=$(table File | tail -n +4 | wc -l)
present=$(find "$folder" -type f | wc -l)
((packaged == present)) || fail "$packaged files in the package, $present in the program folder"

shortcut_properties=$(table MsiShortcutProperty)
grep -qP '^\S+\tQuilloryShortcut\t\{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3\}, 5\tQuillory\.Reader$' <<<"$shortcut_properties" ||
  fail "the Start-menu shortcut does not carry the application user model id Quillory.Reader"

((failed == 0)) && echo "version $version, per user without elevation, $packaged files, shortcut with its id"
exit $failed
