#!/usr/bin/env bash
# Lints the reader page's scripts, the web view shim and the Node test and benchmark scripts
# (eslint.config.mjs says which rules and globals). Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

# ESLint comes from npm with the page's libraries, pinned by the lockfile.
if [[ ! -x node_modules/.bin/eslint || package-lock.json -nt node_modules/.package-lock.json ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
npm run --silent lint:js
