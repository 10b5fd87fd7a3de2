#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, if any is missing.
set -euo pipefail

packages=(cmake g++ make pkg-config libace-dev libedit-dev libgtest-dev libgmock-dev libbenchmark-dev
          clang-14 libclang-rt-14-dev valgrind)
# OSC for zamu-tracker tuio; Python's binding sends its tests an encoder of its own.
packages+=(liblo-dev python3-liblo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}" >&2
if ! "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
