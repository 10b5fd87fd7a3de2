#!/usr/bin/env bash
# Installs the browser test's driver, puppeteer-core as tests/browser/package-lock.json pins it,
# from the npm registry when it is missing or the lock file changed. Nothing else is fetched:
# the test drives Debian's chromium (scripts/install-deps.sh installs it and node).
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
cd "$(dirname "$0")/../tests/browser"

stamp=node_modules/.installed-package-lock.json
if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then
  exit 0
fi
echo "installing the browser test's npm modules (tests/browser)" >&2
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
