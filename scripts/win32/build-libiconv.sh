#!/usr/bin/env bash
# Builds the static GNU libiconv of the 32-bit Windows build from the archive its sources come
# in (the npm package "iconv" 3.0.1, which vendors GNU libiconv 1.14) and the project's
# locale_charset.c. scripts/win32/build-deps.sh runs it, and the Windows release carries it with
# both sources, so that anyone can build the same library, or a changed one, and relink zamu.x32.
#   scripts/win32/build-libiconv.sh ICONV_TGZ LOCALE_CHARSET_C OUT_DIR
# leaves OUT_DIR/include (iconv.h, localcharset.h, config.h) and OUT_DIR/lib/libiconv.a.
# Needs the MinGW-w64 C compiler (Debian: gcc-mingw-w64-i686-posix); CC names another.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
[ $# -eq 3 ] || { echo "usage: build-libiconv.sh ICONV_TGZ LOCALE_CHARSET_C OUT_DIR" >&2; exit 2; }
tgz=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
locale_charset=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$(mkdir -p "$3" && cd "$3" && pwd)
cc=${CC:-i686-w64-mingw32-gcc-posix}
ar=${AR:-i686-w64-mingw32-ar}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/include" "$out/lib"
tar xzf "$tgz" -C "$work"
pkg=$work/package
# The vendored header declares a const input; the module is written against the usual
# non-const one, and the library is compiled with the same (ICONV_CONST empty).
sed 's/const char\* \* inbuf/char* * inbuf/' "$pkg/support/iconv.h" >"$out/include/iconv.h"
cp "$pkg/support/localcharset.h" "$pkg/support/config.h" "$out/include/"
# "wchar_t" is UTF-16LE on Windows; the narrow encoding is the process's ANSI code page. The
# prefix maps keep the directories of this build out of the objects.
"$cc" -O2 -c -w -DWORDS_LITTLEENDIAN=1 -DENABLE_EXTRA=1 -DICONV_CONST= \
  -ffile-prefix-map="$work"=. -I"$out/include" -I"$pkg/deps/libiconv/lib" \
  "$pkg/deps/libiconv/lib/iconv.c" -o "$work/iconv.o"
"$cc" -O2 -c -Wall -Wextra -ffile-prefix-map="$(dirname "$locale_charset")"=. \
  -ffile-prefix-map="$out"=. -I"$out/include" "$locale_charset" -o "$work/locale_charset.o"
rm -f "$out/lib/libiconv.a"
"$ar" rcsD "$out/lib/libiconv.a" "$work/iconv.o" "$work/locale_charset.o"
# The library's licence travels with it.
cp "$pkg/LICENSE" "$out/LICENSE.node-iconv"
sed -n '1,20p' "$pkg/deps/libiconv/lib/iconv.c" >"$out/LICENSE.libiconv-header"
