#!/usr/bin/env bash
# The main job on a fresh Debian machine: dependencies, build, then zamu-host against the
# built-in synthetic tracker (or the addresses and options given). Without arguments it runs
# for ten seconds; pass --duration, --count or addresses to change that.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zamu-host zamu_xtra >/dev/null

[ $# -eq 0 ] && set -- --duration 10
exec build/tools/zamu-host/zamu-host "$@"
