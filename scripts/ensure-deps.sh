#!/usr/bin/env bash
# Installs what building and testing Quillory needs on Debian, when it is missing: Debian packages
# (as root with apt-get; otherwise it prints the one command to run and fails), and the page's npm
# packages from the lockfile. Fast when everything is there. With the argument "run", only what
# building and running the program needs, so that a first run does not wait for the test tools.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build configures its tests too, so GoogleTest's headers are among what running needs.
packages=(cmake ninja-build g++ pkg-config libmd4c-dev libmd4c-html0-dev libgtest-dev libgmock-dev
          nlohmann-json3-dev chromium fonts-noto-cjk librsvg2-bin libx11-dev libxres-dev)
if [[ ${1:-} != run ]]; then
  packages+=(libbenchmark-dev valgrind xvfb desktop-file-utils clang-format clang-tidy openbox xdotool
             x11-utils zenity)
  # The Debian package's build and its checks.
  packages+=(dpkg-dev lintian appstream)
  # The fuzz targets: clang with its sanitizer and fuzzer runtimes, and the symbolizer for their reports.
  packages+=(clang libclang-rt-dev llvm)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Quillory needs these Debian packages first:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q "${missing[@]}" >/dev/null 2>&1 || {
    apt-get update -q >/dev/null
    apt-get install -y -q "${missing[@]}"
  }
fi

# The reader page's libraries come from npm, pinned by the lockfile.
if [[ -f package-lock.json ]] && [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
