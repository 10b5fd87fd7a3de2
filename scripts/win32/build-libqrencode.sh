#!/usr/bin/env bash
# Builds the static libqrencode of the 32-bit Windows build (its library part, not its
# command-line tool: plain C without a configure step, its config.h only names optional extras)
# from Debian's source package of it. scripts/win32/build-deps.sh runs it, and the Windows
# release carries it with the source package, so that anyone can build the same library, or a
# changed one, and relink zamu-tracker.exe.
#   scripts/win32/build-libqrencode.sh DSC OUT_DIR
# DSC is the source package's .dsc, its archives beside it; leaves OUT_DIR/include/qrencode.h,
# OUT_DIR/lib/libqrencode.a and OUT_DIR/COPYING. Needs dpkg-source (Debian: dpkg-dev) and the
# MinGW-w64 C compiler (gcc-mingw-w64-i686-posix); CC names another.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
[ $# -eq 2 ] || { echo "usage: build-libqrencode.sh DSC OUT_DIR" >&2; exit 2; }
dsc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
cc=${CC:-i686-w64-mingw32-gcc-posix}
ar=${AR:-i686-w64-mingw32-ar}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg-source --no-check -x "$dsc" "$tree" >/dev/null
mkdir -p "$out/include" "$out/lib" "$work/obj"
cp "$tree/qrencode.h" "$out/include/"
version=$(sed -n 's/^project(QRencode VERSION \([0-9.]*\).*/\1/p' "$tree/CMakeLists.txt")
IFS=. read -r -a part <<<"$version"
objects=()
for source in bitstream mask mmask mqrspec qrencode qrinput qrspec rsecc split; do
  objects+=("$work/obj/$source.o")
  # The prefix map keeps the directory of this build out of the objects.
  "$cc" -O2 -w -ffile-prefix-map="$tree"=qrencode -DSTATIC_IN_RELEASE=static \
    -DMAJOR_VERSION="${part[0]}" -DMINOR_VERSION="${part[1]}" -DMICRO_VERSION="${part[2]}" \
    -DVERSION="\"$version\"" -c "$tree/$source.c" -o "${objects[-1]}"
done
rm -f "$out/lib/libqrencode.a"
"$ar" rcsD "$out/lib/libqrencode.a" "${objects[@]}"
cp "$tree/COPYING" "$out/COPYING"
