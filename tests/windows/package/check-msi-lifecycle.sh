#!/usr/bin/env bash
# The MSI's life on one user's machine, in a Wine prefix of its own: an older version is installed,
# the new one upgrades it in place, the installed program starts (and, with no WebView2 Runtime,
# shows its one error box), and removing the package takes away every file, shortcut and class key
# it added while the user's settings and the web view's data stay.
#
# Usage: check-msi-lifecycle.sh <msi> <version> <program folder> <icon .ico> <box check .exe>
set -euo pipefail
msi=$(realpath "$1")
version=$2
folder=$(realpath "$3")
icon=$(realpath "$4")
box_check=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
build_msi=$here/../../../packaging/windows/build-msi.sh

# Installing shows no window, but the program does; one display for the whole run.
if [[ -z ${DISPLAY:-} ]]; then
  exec timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
# Wine's menu builder would copy the Start-menu shortcut and the file classes into this machine's
# own desktop menus and MIME database; the test stays inside its prefix.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
cleanup() {
  timeout 60 wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() { echo "FAILED: $*"; exit 1; }
# Every Wine command is bounded: the prefix's first start takes about 15 s, an install a few.
wine_run() { timeout 180 wine "$@" </dev/null; }
# Wine's console programs end their lines with CR LF.
reg_query() { wine_run reg query "$@" 2>/dev/null | tr -d '\r'; }
has_key() { reg_query "$1" >/dev/null; }
# Whether a registry value holds the text; read whole first, since a grep that stops at the first
# match would fail the pipe under pipefail.
value_holds() {
  local value
  value=$(reg_query "$1" "${@:3}") && grep -qF -- "$2" <<<"$value"
}
installed_entries() { wine_run uninstaller --list 2>/dev/null | tr -d '\r' | grep -c '|||Quillory$' || true; }
# The uninstall entry's value, wherever this system keeps entries of per-user packages.
entry_value() {
  local root
  for root in HKCU HKLM; do
    reg_query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s |
      awk -v name="$1" 'function flush() { if (ours && found != "") print found; ours = 0; found = "" }
                        /^HKEY/ { flush() } END { flush() }
                        $1 == "DisplayName" && $3 == "Quillory" { ours = 1 }
                        $1 == name { found = $3 }'
  done
}

step "an older version of the same program, with a file only it has"
cp -r "$folder" "$work/old"
echo "only in the older version" >"$work/old/assets/only-in-old.txt"
"$build_msi" "$work/old" 0.0.1 "$icon" "$work/quillory-0.0.1-x64.msi"

step "a fresh prefix, in which the user already opens .md files with another program"
timeout 180 wineboot -i >/dev/null 2>&1 || fail "the Wine prefix could not be made"
wine_run reg add 'HKCU\Software\Classes\.md' /ve /d Editor.Markdown /f >/dev/null
user=$(wine_run cmd /c 'echo %USERNAME%' | tr -d '\r')
profile=$WINEPREFIX/drive_c/users/$user
programs=$profile/AppData/Local/Programs
shortcut=$profile/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Quillory.lnk
windows_folder="C:\\users\\$user\\AppData\\Local\\Programs\\Quillory"

step "install the older version"
wine_run msiexec /i "Z:$work/quillory-0.0.1-x64.msi" /qn || fail "installing the older version failed"
[[ -f $programs/Quillory/assets/only-in-old.txt ]] || fail "the older version's files are not there"
[[ $(installed_entries) == 1 && $(entry_value DisplayVersion) == 0.0.1 ]] ||
  fail "the older version is not listed once as 0.0.1"

step "install $version over it"
wine_run msiexec /i "Z:$msi" /qn || fail "installing $version failed"
[[ $(installed_entries) == 1 ]] || fail "installed programs lists Quillory $(installed_entries) times"
[[ $(entry_value DisplayVersion) == "$version" ]] || fail "the entry shows version '$(entry_value DisplayVersion)'"
[[ $(entry_value Publisher) == Quillory ]] || fail "the entry shows publisher '$(entry_value Publisher)'"
[[ ! -e $programs/Quillory/assets/only-in-old.txt ]] || fail "a file of the older version was left behind"
if ! diff -r "$folder" "$programs/Quillory" >"$work/diff"; then
  cat "$work/diff"
  fail "the installed folder differs from the program folder"
fi
[[ -f $shortcut ]] || fail "no Start-menu shortcut"
if command -v lnkinfo >/dev/null; then
  lnkinfo "$shortcut" >"$work/lnk" || fail "the shortcut cannot be read"
  grep -qF "Local path			: $windows_folder\\quillory.exe" "$work/lnk" || {
    cat "$work/lnk"
    fail "the shortcut does not start the installed program"
  }
fi

step "the registry: Open with, and the user's own default left alone"
command=$(reg_query 'HKCU\Software\Classes\Quillory.Markdown\shell\open\command' /ve) || fail "no open command"
grep -qF "\"$windows_folder\\quillory.exe\" \"%1\"" <<<"$command" || fail "the open command is wrong: $command"
icon_value=$(reg_query 'HKCU\Software\Classes\Quillory.Markdown\DefaultIcon' /ve) || fail "no class icon"
grep -qF "$windows_folder\\quillory.exe,-101" <<<"$icon_value" || fail "the class icon is wrong: $icon_value"
for extension in md markdown mdown mkd; do
  reg_query "HKCU\\Software\\Classes\\.$extension\\OpenWithProgids" /v Quillory.Markdown >/dev/null ||
    fail ".$extension does not offer Quillory"
done
value_holds 'HKCU\Software\Classes\.md' Editor.Markdown /ve || fail "the user's default for .md was taken"

step "the installed program starts, and without a WebView2 Runtime says so once"
timeout 240 wine "$box_check" "$windows_folder\\quillory.exe" </dev/null || fail "the installed program did not start as expected"
webview_data=$profile/AppData/Local/Quillory/WebView2
[[ -d $webview_data ]] || fail "the program made no web view data folder"
echo "the reader's" >"$webview_data/kept.txt"
wine_run reg add 'HKCU\Software\Quillory' /v Theme /d dusk /f >/dev/null

step "uninstall"
wine_run msiexec /x "Z:$msi" /qn || fail "uninstalling failed"
[[ ! -e $programs/Quillory ]] || { find "$programs/Quillory"; fail "files were left in the program folder"; }
[[ ! -e $shortcut ]] || fail "the shortcut was left"
! has_key 'HKCU\Software\Classes\Quillory.Markdown' || fail "the Markdown class key was left"
for extension in md markdown mdown mkd; do
  ! reg_query "HKCU\\Software\\Classes\\.$extension\\OpenWithProgids" /v Quillory.Markdown >/dev/null ||
    fail ".$extension still offers Quillory"
done
! has_key 'HKCU\Software\Quillory\Package' || fail "the package's own key was left"
[[ $(installed_entries) == 0 ]] || fail "Quillory is still listed in installed programs"
value_holds 'HKCU\Software\Classes\.md' Editor.Markdown /ve || fail "the user's default for .md was lost"
value_holds 'HKCU\Software\Quillory' dusk /v Theme || fail "the user's settings were removed"
[[ -f $webview_data/kept.txt ]] || fail "the web view's data were removed"
# Nothing else of ours anywhere: no file named after the program outside the web view's data, and
# no registry line that names it outside the settings key.
left=$(find "$WINEPREFIX/drive_c" -iname '*quillory*' -not -path "$profile/AppData/Local/Quillory*")
[[ -z $left ]] || fail "files were left: $left"
for root in HKCU HKLM; do
  wine_run reg export "$root" "$work/$root.reg" /y >/dev/null 2>&1 || fail "the registry could not be read"
done
left=$(iconv -f UTF-16LE -t UTF-8 "$work"/HK*.reg | tr -d '\r' | grep -i quillory |
       grep -v -x -F -e '[HKEY_CURRENT_USER\Software\Quillory]' -e '"Theme"="dusk"' || true)
[[ -z $left ]] || fail "registry entries were left: $left"

echo "upgraded from 0.0.1 to $version, started, and removed; settings and web view data kept"
