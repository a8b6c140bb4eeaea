#!/usr/bin/env bash
# Installs what cross-building Quillory for Windows, packaging it and running its tests under Wine
# needs, when it is missing: Debian packages (as root with apt-get; otherwise it prints the one
# command to run and fails), the page's npm packages from the lockfile, md4c cross-built from
# Debian's source into build/windows-deps/md4c (with its licence), the WebView2 SDK restored by
# dotnet into build/windows-deps/webview2, and a Wine prefix in build/windows-deps/wineprefix. Fast
# when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/windows-deps
webview2_version=$(<cmake/webview2-sdk-version.txt)

# wine64 holds the 64-bit loader; the wine package only adds the wine command in front of it.
# wixl and msitools make and read the MSI package; liblnk-utils reads the shortcut it installs.
packages=(cmake ninja-build pkg-config g++-mingw-w64-x86-64-posix wine wine64 icoutils librsvg2-bin
          dpkg-dev xvfb googletest python3 wixl msitools liblnk-utils)
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
missing=()
for package in "${packages[@]}"; do
  grep -qx "$package" <<<"$installed" || missing+=("$package")
done
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

# Debian's source archives are listed next to its binary archives, under a name of our own, so that
# `apt-get source` can fetch md4c. Only archives whose path ends in /debian or /debian-security are
# copied: other vendors' repositories rarely publish sources, and a missing index would fail updates.
source_list=/etc/apt/sources.list.d/quillory-src.list
list_debian_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file && $file != "$source_list" ]] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?[a-z]+:[^[:space:]]*\/debian(-security)?\/?[[:space:]].*)$/deb-src \1/p' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    # One-line form of each enabled deb822 stanza that lists binary packages.
    awk '
      function flush() {
        if (types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && enabled != "no" && uris != "")
          for (u = 1; u <= split(uris, list, /[[:space:]]+/); u++)
            if (list[u] ~ /^[a-z]+:.*\/debian(-security)?\/?$/)
              for (s = 1; s <= split(suites, suite, /[[:space:]]+/); s++)
                print "deb-src" (signed != "" ? " [signed-by=" signed "]" : "") " " list[u] " " suite[s] " " components
        types = uris = suites = components = signed = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key)
        value = $0; sub(/^[^:]*:[[:space:]]*/, "", value); sub(/[[:space:]]+$/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "components") components = value
        else if (key == "signed-by") signed = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { flush() }' "$file"
  done
}

md4c_prefix=$deps/md4c
md4c_licence=$md4c_prefix/share/licenses/md4c/LICENSE.md
need_md4c_source=false
[[ -f $md4c_prefix/lib/pkgconfig/md4c-html.pc && -f $md4c_licence ]] || need_md4c_source=true
need_source_list=false
if $need_md4c_source && ! apt-cache showsrc md4c 2>/dev/null | grep -q '^Package: md4c'; then
  need_source_list=true
fi

if ((${#missing[@]})) || $need_source_list; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "The Windows build needs Debian packages and md4c's source first; run once:" >&2
    echo "  sudo $0" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  updated=false
  if $need_source_list; then
    lines=$(list_debian_sources | sort -u)
    if [[ -z $lines ]]; then
      echo "No Debian archive found in the apt sources to take md4c's source from." >&2
      exit 1
    fi
    echo "Listing Debian's source archives in $source_list"
    printf '%s\n' "# Debian's source archives, for cross-building md4c (scripts/ensure-windows-deps.sh)." \
           "$lines" > "$source_list"
    apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
    updated=true
  fi
  if ((${#missing[@]})); then
    echo "Installing ${missing[*]}"
    # Wine's recommended libraries (X extensions, fonts, TLS) stay: the window tests under Xvfb use them.
    apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}" >/dev/null 2>&1 || {
      $updated || apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
      apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
    }
  fi
fi
# Under sudo only the system's part is done, so that the build tree stays the developer's.
if [[ -n ${SUDO_USER:-} && $(id -u) -eq 0 ]]; then
  echo "The system is ready; run $0 again as $SUDO_USER."
  exit 0
fi

toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake

# md4c as static libraries, so that the programs need no DLL beside them.
if $need_md4c_source; then
  echo "Cross-building md4c into $md4c_prefix"
  work=$deps/md4c-build
  rm -rf "$work"
  mkdir -p "$work/source"
  # Only the upstream tarball is needed (apt checks its hash); some mirrors lack Debian's packaging
  # tarball, so a failure to fetch that one does not matter.
  (cd "$work/source" && apt-get source -q --download-only md4c >"$work/apt-source.log" 2>&1) || true
  tarball=$(find "$work/source" -maxdepth 1 -name 'md4c_*.orig.tar.*' | head -n1)
  if [[ -z $tarball ]]; then
    cat "$work/apt-source.log" >&2
    echo "Fetching md4c's source failed." >&2
    exit 1
  fi
  tar -xf "$tarball" -C "$work/source"
  source_dir=$(find "$work/source" -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | head -n1)
  if ! { cmake -S "$source_dir" -B "$work/build" -G Ninja \
              -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
              -DCMAKE_INSTALL_PREFIX="$md4c_prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF &&
          cmake --build "$work/build" -j2 &&
          cmake --install "$work/build"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "Cross-building md4c failed." >&2
    exit 1
  fi
  # The packages ship md4c inside the program, so they carry its licence.
  install -D -m 644 "$source_dir/LICENSE.md" "$md4c_licence"
  rm -rf "$work"
fi

# The reader page's libraries come from npm, pinned by the same lockfile as the Linux build's.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi

# The WebView2 SDK is a NuGet package; a project of one reference lets dotnet restore it into the
# build tree (`nuget install` into the same folder serves as well). Without it the windows preset
# stops at configure time, unless the WebView2 adapter is turned off with -DQUILLORY_WEBVIEW2=OFF.
webview2_dir=$deps/webview2
webview2_header=$webview2_dir/packages/microsoft.web.webview2/$webview2_version/build/native/include/WebView2.h
nuget_header=$webview2_dir/Microsoft.Web.WebView2.$webview2_version/build/native/include/WebView2.h
if [[ ! -f $webview2_header && ! -f $nuget_header ]]; then
  if ! command -v dotnet >/dev/null; then
    echo "dotnet is missing: the WebView2 SDK is not restored, so the windows preset will not configure." >&2
  else
    echo "Restoring the WebView2 SDK $webview2_version into $webview2_dir"
    mkdir -p "$webview2_dir/restore"
    framework=net$(dotnet --version | cut -d. -f1).0
    cat > "$webview2_dir/restore/WebView2Sdk.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>$framework</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Microsoft.Web.WebView2" Version="$webview2_version" />
  </ItemGroup>
</Project>
EOF
    DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
      timeout 300 dotnet restore "$webview2_dir/restore/WebView2Sdk.csproj" \
        --packages "$webview2_dir/packages" --verbosity quiet ||
      echo "Restoring the WebView2 SDK failed, so the windows preset will not configure." >&2
  fi
fi

# A Wine prefix made once, so that a test run does not pay for creating it. Mono and Gecko are not
# installed: the tests need neither, and Wine would otherwise ask for them.
prefix=$deps/wineprefix
if [[ ! -f $prefix/system.reg ]]; then
  echo "Creating the Wine prefix $prefix"
  mkdir -p "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' \
    timeout 180 wineboot -i >/dev/null 2>&1 || {
      echo "Creating the Wine prefix failed." >&2
      exit 1
    }
  WINEPREFIX=$prefix timeout 60 wineserver -w || true
fi
