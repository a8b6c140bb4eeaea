#!/usr/bin/env bash
# Makes the Debian package from a Linux build: installs the build under /usr into a staging folder,
# adds what Debian asks of every package (its copyright and changelog, compressed manual pages, a
# stripped program) and builds the package with dpkg-deb, owned by root whoever builds it.
#   build-deb.sh <build folder> <version> <copyright> <changelog> <output .deb>
set -euo pipefail
build=$1 version=$2 copyright=$3 changelog=$4 output=$5

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
root=$staging/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

program=$root/usr/lib/quillory/quillory
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"

docs=$root/usr/share/doc/quillory
mkdir -p "$docs"
cp "$copyright" "$docs/copyright"
gzip -9n <"$changelog" >"$docs/changelog.gz"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$program"

# The libraries the program links, as Debian's own packages name them; dpkg-shlibdeps reads them
# from a source package, which a folder with a minimal control file stands in for.
mkdir -p "$staging/debian"
printf 'Source: quillory\n\nPackage: quillory\nArchitecture: any\n' >"$staging/debian/control"
libraries=$(cd "$staging" && dpkg-shlibdeps -O "root/usr/lib/quillory/quillory" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: quillory
Version: $version
Architecture: $(dpkg --print-architecture)
Maintainer: Quillory developers <developers@quillory.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $libraries, chromium, zenity | kdialog, xdg-utils
Recommends: fonts-noto-cjk
Section: text
Priority: optional
Description: focused reader for Markdown documents
 Quillory shows Markdown files, each in a tab of one window: tables, task lists,
 footnotes, code in colour, math and Mermaid diagrams. A document is shown again
 as soon as its file is saved, in the same place, and files opened later join
 the window that is already open.
CONTROL
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$root" "$output" >/dev/null
