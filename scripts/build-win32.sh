#!/usr/bin/env bash
# Builds the module for the host its users have: zamu.x32, the 32-bit Windows DLL, and with it
# zamu-host.exe, on a fresh Debian machine too. Installs the cross compiler and Wine, builds the
# static ACE and libiconv once (kept in build-win32/deps), then configures and builds the
# "win32" preset in build-win32/.
#
#   scripts/build-win32.sh [--test]
#
# --test also runs the suites under Wine (the end-to-end test needs the native build in build/,
# as scripts/test.sh makes it first). Prints the DLL's path.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
case "${1:-}" in
  "") ;;
  --test) run_tests=1 ;;
  -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "build-win32.sh: unknown argument $1" >&2; exit 2 ;;
esac

jobs=$(nproc)
scripts/install-deps.sh win32
scripts/win32/build-deps.sh build-win32/deps
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
if [ "$run_tests" -eq 1 ]; then
  scripts/win32/wine-run.sh
  ctest --preset win32 -j"$jobs"
fi
echo "$PWD/build-win32/module/zamu.x32"
