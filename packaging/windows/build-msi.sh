#!/usr/bin/env bash
# Builds the per-user MSI of a program folder with wixl, then adds what wixl cannot write: the
# shortcut's application user model id, and the removal of the whole Markdown class key when the
# package is removed.
#
# Usage: build-msi.sh <program folder> <version> <icon .ico> <output .msi>
set -euo pipefail
if (($# != 4)); then
  echo "usage: $0 <program folder> <version> <icon .ico> <output .msi>" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$1" && pwd)
version=$2
icon=$(realpath "$3")
output=$(realpath -m "$4")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/harvest-program-folder.py" "$folder" "$work/ProgramFolder.wxs"
# wixl finds the files named in a source relative to its working folder.
(cd "$folder" && wixl --arch x64 --define "Version=$version" \
                      --define "IconFile=$(realpath --relative-to=. "$icon")" \
                      --output "$work/package.msi" "$here/Quillory.wxs" "$work/ProgramFolder.wxs")

# System.AppUserModel.ID is property 5 of the format {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}; a
# registry entry named "-" deletes its key with every subkey when its component is removed.
msibuild "$work/package.msi" -q "CREATE TABLE \`MsiShortcutProperty\` (\`MsiShortcutProperty\` CHAR(72) NOT NULL, \
\`Shortcut_\` CHAR(72) NOT NULL, \`PropertyKey\` CHAR(0) NOT NULL, \`PropVariantValue\` CHAR(0) NOT NULL \
PRIMARY KEY \`MsiShortcutProperty\`)"
msibuild "$work/package.msi" -q "INSERT INTO \`MsiShortcutProperty\` (\`MsiShortcutProperty\`, \`Shortcut_\`, \
\`PropertyKey\`, \`PropVariantValue\`) VALUES ('QuilloryShortcutAppId', 'QuilloryShortcut', \
'{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5', 'Quillory.Reader')"
msibuild "$work/package.msi" -q "INSERT INTO \`Registry\` (\`Registry\`, \`Root\`, \`Key\`, \`Name\`, \`Component_\`) \
VALUES ('RemoveMarkdownClass', 1, 'Software\\Classes\\Quillory.Markdown', '-', 'MarkdownOpenWith')"

mkdir -p "$(dirname "$output")"
mv "$work/package.msi" "$output"
