#!/usr/bin/env bash
# Installs the Debian packages of the groups given, those that are missing, with apt-get (as
# root or through sudo).
#
#   scripts/install-deps.sh [GROUP...]        (default: build)
#
# Groups:
#   build   building and running the module and the tools
#   test    the tests
#   bench   the benchmarks
#   fuzz    the fuzz targets (clang's libFuzzer)
#   release the release packages and their checks (scripts/release.sh)
#   win32   the 32-bit Windows build and Wine (scripts/win32/install-deps.sh: it adds the i386
#           architecture and the Debian source lists, and upgrades some 64-bit packages, so it
#           runs before anything is built)
set -euo pipefail

usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; }

# node and npm drive the browser test; a node from elsewhere brings its own npm, which Debian's
# npm package would conflict with.
node_packages() { command -v node >/dev/null && command -v npm >/dev/null || echo nodejs npm; }

packages_of() {
  case "$1" in
    build) echo cmake g++ make pkg-config git libace-dev libedit-dev liblo-dev liboscpack-dev \
                 libcpp-httplib-dev libwebsocketpp-dev libqrencode-dev ;;
    test) echo libgtest-dev libgmock-dev python3-liblo chromium groff-base man-db $(node_packages) ;;
    bench) echo libbenchmark-dev valgrind ;;
    fuzz) echo clang-14 libclang-rt-14-dev ;;
    release) echo zip unzip dpkg-dev lintian man-db ;;
    win32) ;;  # its own script
    *) return 1 ;;
  esac
}

groups=()
for arg in "$@"; do
  case "$arg" in
    -h | --help) usage; exit 0 ;;
    -*) echo "install-deps.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
    *) packages_of "$arg" >/dev/null || { echo "install-deps.sh: unknown group $arg" >&2; exit 2; }
       groups+=("$arg") ;;
  esac
done
[ ${#groups[@]} -eq 0 ] && groups=(build)
if [[ " ${groups[*]} " == *" win32 "* ]]; then
  "$(dirname "$0")/win32/install-deps.sh"
fi

packages=()
for group in "${groups[@]}"; do
  read -r -a more <<<"$(packages_of "$group")"
  packages+=("${more[@]}")
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}" >&2
if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null; then
  "${as_root[@]}" apt-get update -q >/dev/null
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
