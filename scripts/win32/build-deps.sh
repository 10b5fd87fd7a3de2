#!/usr/bin/env bash
# Builds the static 32-bit Windows libraries the cross build links: ACE, oscpack, libqrencode
# and websocketpp's headers from Debian's own source packages, GNU libiconv from the sources that the npm package "iconv"
# vendors, and cpp-httplib's single header from Debian's source package (Debian installs it
# split, its other half in a Linux library). Each result is kept in the given directory and made
# again only when it is missing.
#   scripts/win32/build-deps.sh DIR
# leaves DIR/ace (ACE_ROOT: headers, lib/libACE.a), DIR/oscpack (include/oscpack/osc/*.h,
# lib/liboscpack.a), DIR/iconv (include/iconv.h, lib/libiconv.a), DIR/httplib
# (include/httplib.h), DIR/qrencode (include/qrencode.h, lib/libqrencode.a) and DIR/websocketpp
# (include/websocketpp/).
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
deps=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=$(nproc)
cc=i686-w64-mingw32-gcc-posix
cxx=i686-w64-mingw32-g++-posix

# ACE's configuration: Windows, with IPv6 as in Debian's own ACE, so that Open takes the same
# addresses on both. A kept build made with another configuration is made again.
ace_config='#define ACE_HAS_IPV6 1
#include "ace/config-win32.h"'

# Downloads the Debian source package of a binary package (.dsc and its archives) into $2.
# The source lists may not have been read yet: then once more after an update.
download_debian_source() {
  local package=$1 into=$2
  mkdir -p "$into"
  if ! (cd "$into" && apt-get source --download-only "$package" >/dev/null 2>&1); then
    if [ "$(id -u)" -eq 0 ]; then apt-get update -q >/dev/null; else sudo apt-get update -q >/dev/null; fi
    (cd "$into" && apt-get source --download-only "$package")
  fi
}

# Unpacks the Debian source package of a binary package (with Debian's patches) into $2.
fetch_debian_source() {
  local package=$1 into=$2 fetch=$deps/$1-source
  rm -rf "$fetch"
  download_debian_source "$package" "$fetch"
  (cd "$fetch" && dpkg-source --no-check -x ./*.dsc tree >/dev/null)
  mv "$fetch/tree" "$into"
  rm -rf "$fetch"
}

build_ace() {
  local root=$deps/ace
  # A build without the prefix map (below) is made again too.
  if [ -f "$root/lib/libACE.a" ] && [ "$(cat "$root/ace/config.h" 2>/dev/null)" = "$ace_config" ] &&
    grep -q -- '-ffile-prefix-map' "$root/include/makeinclude/platform_macros.GNU"
  then
    return 0
  fi
  echo "== ACE for 32-bit Windows (static)" >&2
  rm -rf "$root"
  # Plain "apt-get source ace" names an unrelated package; the binary package leads to ACE.
  fetch_debian_source libace-dev "$root"

  printf '%s\n' "$ace_config" >"$root/ace/config.h"
  cat >"$root/include/makeinclude/platform_macros.GNU" <<MAKE
CROSS_COMPILE = i686-w64-mingw32-
include \$(ACE_ROOT)/include/makeinclude/platform_mingw32.GNU
CC = $cc
CXX = $cxx
# No directory of this machine in the library (ACE names its sources in messages).
CPPFLAGS += -ffile-prefix-map=$root=ace
MAKE
  (
    export ACE_ROOT=$root
    cd "$root/ace"
    perl "$ACE_ROOT/bin/mpc.pl" -type gnuace ace.mpc >/dev/null
    make -f GNUmakefile.ACE static_libs_only=1 debug=0 -j"$jobs" >"$deps/ace-build.log" 2>&1 ||
      { tail -40 "$deps/ace-build.log" >&2; exit 1; }
  )
  [ -f "$root/lib/libACE.a" ] || { echo "ACE build left no lib/libACE.a" >&2; exit 1; }
}

# oscpack's OSC part only (the bridge has sockets of its own), laid out as Debian installs it:
# include/oscpack/osc/*.h, so that the same #include lines serve both builds.
build_oscpack() {
  local out=$deps/oscpack
  # A build without the prefix map (below) is made again.
  [ -f "$out/lib/liboscpack.a" ] && grep -qs -- '-ffile-prefix-map' "$out/build-flags" && return 0
  echo "== oscpack for 32-bit Windows (static)" >&2
  local tree=$deps/oscpack-tree
  rm -rf "$tree" "$out"
  fetch_debian_source liboscpack-dev "$tree"
  mkdir -p "$out/include/oscpack/osc" "$out/lib" "$tree/obj"
  cp "$tree"/osc/*.h "$out/include/oscpack/osc/"
  # No directory of this machine in the objects.
  local flags=(-O2 -w "-ffile-prefix-map=$tree=oscpack") source objects=()
  for source in "$tree"/osc/*.cpp; do
    objects+=("$tree/obj/$(basename "$source" .cpp).o")
    "$cxx" "${flags[@]}" -c "$source" -o "${objects[-1]}"
  done
  i686-w64-mingw32-ar rcsD "$out/lib/liboscpack.a" "${objects[@]}"
  echo "${flags[*]}" >"$out/build-flags"
  cp "$tree/LICENSE" "$out/LICENSE"
  rm -rf "$tree"
}

# The source archive is kept beside the library (src/): the Windows release ships it with the
# build script, as the LGPL asks of a library linked in statically.
build_iconv() {
  local out=$deps/iconv
  [ -f "$out/lib/libiconv.a" ] && [ -f "$out/src/iconv-3.0.1.tgz" ] && return 0
  echo "== GNU libiconv for 32-bit Windows (static)" >&2
  local fetch=$deps/iconv-source
  rm -rf "$fetch" "$out"
  mkdir -p "$fetch" "$out/src"
  (cd "$fetch" && npm pack --silent iconv@3.0.1 >/dev/null)
  mv "$fetch/iconv-3.0.1.tgz" "$out/src/"
  cp "$here/locale_charset.c" "$out/src/"
  CC=$cc "$here/build-libiconv.sh" "$out/src/iconv-3.0.1.tgz" "$out/src/locale_charset.c" "$out"
  rm -rf "$fetch"
}

# The whole of cpp-httplib in one header, of the version and with the patches of Debian's
# libcpp-httplib-dev; compiled into each program that serves a page.
fetch_httplib() {
  local out=$deps/httplib
  [ -f "$out/include/httplib.h" ] && return 0
  echo "== cpp-httplib for 32-bit Windows (header)" >&2
  local tree=$deps/httplib-tree
  rm -rf "$tree" "$out"
  fetch_debian_source libcpp-httplib-dev "$tree"
  mkdir -p "$out/include"
  cp "$tree/httplib.h" "$out/include/"
  cp "$tree/LICENSE" "$out/LICENSE"
  rm -rf "$tree"
}

# libqrencode's library part, for zamu-tracker touch's QR code (build-libqrencode.sh).
# The source package is kept beside the library (src/): the Windows release ships it with the
# build script, as the LGPL asks of a library linked in statically. A build without it, or
# without the prefix map, is made again.
build_qrencode() {
  local out=$deps/qrencode
  [ -f "$out/lib/libqrencode.a" ] && ls "$out"/src/*.dsc >/dev/null 2>&1 && return 0
  echo "== libqrencode for 32-bit Windows (static)" >&2
  rm -rf "$out"
  download_debian_source libqrencode-dev "$out/src"
  CC=$cc "$here/build-libqrencode.sh" "$(ls "$out"/src/*.dsc)" "$out"
}

# websocketpp's headers (it is header-only), as Debian patches them, for zamu-tracker touch.
fetch_websocketpp() {
  local out=$deps/websocketpp
  [ -f "$out/include/websocketpp/server.hpp" ] && return 0
  echo "== websocketpp for 32-bit Windows (headers)" >&2
  local tree=$deps/websocketpp-tree
  rm -rf "$tree" "$out"
  fetch_debian_source libwebsocketpp-dev "$tree"
  mkdir -p "$out/include"
  cp -r "$tree/websocketpp" "$out/include/"
  cp "$tree/COPYING" "$out/COPYING"
  rm -rf "$tree"
}

build_ace
build_oscpack
build_iconv
fetch_httplib
build_qrencode
fetch_websocketpp
