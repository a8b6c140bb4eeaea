#!/usr/bin/env bash
# Checks the include rules between the layers, and exits non-zero listing each include that breaks
# one:
#   - nothing in platform/ (the interfaces or an adapter) includes a core folder; only the entry
#     file of a platform assembly (main.cpp or WinMain.cpp in platform/linux or platform/windows)
#     may, since it starts the core;
#   - the interfaces (platform/*.h) include only base/, other interfaces and the standard library;
#   - base/ includes only base/ and the standard library;
#   - a core folder includes only the core folders below it in the order written once below.
# With --graph it also prints the include edges between folders that it found, with their counts.
set -euo pipefail
cd "$(dirname "$0")/.."

graph=0
case "${1:-}" in
  --graph) graph=1 ;;
  "") ;;
  *) echo "usage: $0 [--graph]" >&2; exit 2 ;;
esac

# The core's folders from the bottom up: each includes only those before it (and base/ and the
# platform interfaces), so that they never include one another in a circle. state/ is the
# application record and its plain records; app/ is the entry and the main window.
readonly core_order='state settings protocol documents tabs webview app'
readonly core_folders=" $core_order "
readonly entry_files=' platform/linux/main.cpp platform/linux/WinMain.cpp platform/windows/main.cpp platform/windows/WinMain.cpp '
# The C++ standard library's headers, those of C included.
readonly standard_headers=' algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat
  charconv chrono cinttypes ciso646 climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar
  cwchar cwctype deque exception execution expected filesystem flat_map flat_set format forward_list fstream
  functional future generator initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
  map mdspan memory memory_resource mutex new numbers numeric optional ostream print queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span spanstream sstream stack stacktrace stdexcept
  stdfloat stop_token streambuf string string_view strstream syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h signal.h
  stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h tgmath.h time.h uchar.h
  wchar.h wctype.h '

has_word() { [[ " ${1//$'\n'/ } " == *" $2 "* ]]; }

failures=()
declare -A edges=()

# Every include of the project's C and C++ sources, as "file<TAB>line<TAB>kind<TAB>path" (kind is
# " for a quoted include, < for an angled one).
list_includes() {
  local folders=(base platform state settings protocol documents tabs webview app tests bench fuzz)
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' \
    --include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp' --include='*.inc' \
    --include='*.h.in' --include='*.cpp.in' "${folders[@]}" 2>/dev/null |
    sed -E 's|^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"].*|\1\t\2\t\3\t\4|' |
    sort -t$'\t' -k1,1 -k2,2n || true
}

while IFS=$'\t' read -r file line kind path; do
  folder=${file%/*}
  # A quoted include names a file beside the includer, or else one from the repository's root; an
  # include is the project's when it names a file or a folder of the repository.
  target=$path
  if [[ $kind == '"' && -e $folder/$path && ! -e $path ]]; then target=$folder/$path; fi
  target_folder=.
  if [[ $target == */* ]]; then target_folder=${target%/*}; fi
  top=${target%%/*}
  is_project=0
  if [[ -e $target || ($target == */* && -d $top) ]]; then is_project=1; fi

  if ((is_project)) && [[ $target_folder != "$folder" ]]; then
    edges["$folder -> $target_folder"]=$((${edges["$folder -> $target_folder"]:-0} + 1))
  fi

  if [[ $kind == '"' ]]; then where="$file:$line: includes \"$path\""; else where="$file:$line: includes <$path>"; fi
  case $file in
    platform/*)
      if ((is_project)) && [[ $target == */* ]] && has_word "$core_folders" "$top" &&
        ! has_word "$entry_files" "$file"; then
        failures+=("$where: the platform layer includes no core folder")
      fi
      if [[ $folder == platform && $file == *.h ]]; then
        if ((is_project)); then
          if [[ $top != base && $target_folder != platform ]]; then
            failures+=("$where: an interface includes only base/, other interfaces and the standard library")
          fi
        elif ! has_word "$standard_headers" "$path"; then
          failures+=("$where: an interface includes only base/, other interfaces and the standard library")
        fi
      fi
      ;;
    state/* | settings/* | protocol/* | documents/* | tabs/* | webview/* | app/*)
      includer=${file%%/*}
      if ((is_project)) && has_word "$core_folders" "$top" && [[ $top != "$includer" ]]; then
        below=${core_order%%"$includer"*}
        if ! has_word "$below" "$top"; then
          failures+=("$where: $includer/ includes only the core folders below it ($below)")
        fi
      fi
      ;;
    base/*)
      if ((is_project)); then
        if [[ $top != base ]]; then failures+=("$where: base/ includes only base/ and the standard library"); fi
      elif ! has_word "$standard_headers" "$path"; then
        failures+=("$where: base/ includes only base/ and the standard library")
      fi
      ;;
  esac
done < <(list_includes)

if ((graph)); then
  for edge in "${!edges[@]}"; do printf '%s (%d)\n' "$edge" "${edges[$edge]}"; done | sort
fi

if ((${#failures[@]} > 0)); then
  printf '%s\n' "${failures[@]}" >&2
  echo "check-layers: ${#failures[@]} include(s) break the layer rules" >&2
  exit 1
fi
echo "check-layers: every include keeps to its layer"
