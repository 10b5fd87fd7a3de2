#!/usr/bin/env bash
# Makes the release packages, on a fresh Debian machine too: installs what is missing, builds
# the Windows and the Linux programs in release builds of their own (build-dist/, apart from
# the test builds) and packs, in dist/:
#   zamu-VERSION-windows-x86.zip   zamu.x32, zamu-host.exe and zamu-tracker.exe, stripped and
#                                  with version resources; README-windows.txt; the licences; the
#                                  LGPL libraries' sources and the objects to relink with them
#   zamu-tools_VERSION_amd64.deb   the Linux tools and zamu.xtra, manual pages, bash completion
#   zamu-VERSION.tar.gz            the commit's sources
#   SHA256SUMS
#
#   scripts/release.sh [--out DIR] [--build-dir DIR] [--allow-dirty]
#
# VERSION is the project's (CMakeLists.txt) on a commit tagged vVERSION; on any other commit
# VERSION+gCOMMIT, or VERSION+N.gCOMMIT N commits after that tag. Two runs from one commit
# give the same bytes: every time is the commit's, entries are sorted, owners fixed, and no
# directory of the build is left in the programs. A tree with uncommitted changes is refused;
# --allow-dirty builds it all the same (VERSION ends in .dirty, the source archive is the
# commit's).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
out=dist
build=build-dist
allow_dirty=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --out) [ $# -ge 2 ] || { echo "release.sh: --out needs a directory" >&2; exit 2; }
      out=$2; shift ;;
    --build-dir) [ $# -ge 2 ] || { echo "release.sh: --build-dir needs a directory" >&2; exit 2; }
      build=$2; shift ;;
    --allow-dirty) allow_dirty=1 ;;
    *) echo "release.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

root=$PWD
note() { printf '== %s\n' "$*" >&2; }
fail() { echo "release.sh: $*" >&2; exit 1; }

# The Windows toolchain first: installing Wine's 32-bit half upgrades some 64-bit packages.
scripts/install-deps.sh win32
scripts/install-deps.sh build release

git rev-parse --verify -q HEAD >/dev/null || fail "not in a git checkout with a commit"
dirty=0
git diff --quiet HEAD -- || dirty=1
if [ "$dirty" -eq 1 ] && [ "$allow_dirty" -eq 0 ]; then
  fail "the tree has uncommitted changes (git status); commit them, or --allow-dirty"
fi

# The version, the commit's time and a fixed environment for every tool below.
project_version=$(sed -n 's/^project(zamu VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$project_version" ] || fail "no project(zamu VERSION ...) in CMakeLists.txt"
commit=$(git rev-parse HEAD)
short=$(git rev-parse --short=12 HEAD)
described=$(git describe --tags --match "v$project_version" --abbrev=12 2>/dev/null || true)
case "$described" in
  "v$project_version") version=$project_version ;;
  "v$project_version"-*-g*)
    since=${described#"v$project_version"-}
    version=$project_version+${since%%-g*}.g$short ;;
  *) version=$project_version+g$short ;;
esac
[ "$dirty" -eq 1 ] && version+=.dirty
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
jobs=$(nproc)

mkdir -p "$build" "$out"
build=$(cd "$build" && pwd)
out=$(cd "$out" && pwd)
logs=$build/logs
mkdir -p "$logs"
# The files of an earlier release go: dist/ holds one release.
rm -f "$out"/zamu-*-windows-x86.zip "$out"/zamu-tools_*_amd64.deb "$out"/zamu-*.tar.gz \
  "$out/SHA256SUMS"
logged() {  # log name, command...: the command's output in the log, its end shown on failure
  local log=$logs/$1.log
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -40 "$log" >&2
    fail "$* failed; the whole log: $log"
  fi
}
note "zamu $version (commit $short)"

# Paths of this machine become fixed names in the compilers' output: the sources ".", this
# build "build", the Windows libraries "deps" (later maps win over earlier ones).
deps=$root/build-win32/deps
prefix_maps="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=build -ffile-prefix-map=$deps=deps"

## The Windows programs: linked stripped (-s), with no link time in their headers.
note "building for Windows"
logged win32-deps scripts/win32/build-deps.sh "$deps"
win=$build/win32
logged win32-configure cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZAMU_BUILD_BENCH=OFF \
  -DZAMU_WIN32_DEPS="$deps" -DZAMU_XTRA_FROM_BUILD_TREE=OFF \
  -DCMAKE_C_FLAGS="$prefix_maps" -DCMAKE_CXX_FLAGS="$prefix_maps" \
  -DCMAKE_EXE_LINKER_FLAGS=-s -DCMAKE_SHARED_LINKER_FLAGS=-s
logged win32-build cmake --build "$win" -j"$jobs"

## The Linux programs: Debian's build flags (hardening, no build paths), RelWithDebInfo as the
## tests build them, then stripped as Debian strips.
note "building for Linux"
buildflag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
linux=$build/linux
logged linux-configure cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DZAMU_BUILD_BENCH=OFF -DZAMU_XTRA_FROM_BUILD_TREE=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(buildflag CPPFLAGS) $(buildflag CFLAGS) $prefix_maps" \
  -DCMAKE_CXX_FLAGS="$(buildflag CPPFLAGS) $(buildflag CXXFLAGS) $prefix_maps" \
  -DCMAKE_EXE_LINKER_FLAGS="$(buildflag LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(buildflag LDFLAGS)"
logged linux-build cmake --build "$linux" -j"$jobs"

stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage"

# Sets every time in a tree to the commit's, and its modes to 0755 for directories and
# programs (the given paths in it) and 0644 for everything else.
normalise() {  # directory, programs...
  local dir=$1 program
  shift
  find "$dir" -type d -exec chmod 0755 {} +
  find "$dir" -type f -exec chmod 0644 {} +
  for program in "$@"; do chmod 0755 "$dir/$program"; done
  find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }  # a text with Windows line ends

## The zip.
note "packing the Windows zip"
name=zamu-$version-windows-x86
zip_root=$stage/$name
mkdir -p "$zip_root/licenses" "$zip_root/lgpl/libiconv"

# A relink kit, lgpl/relink-PROGRAM/, for each program with an LGPL library linked in: the
# program's objects and the archives in the order of the build's own link (CMake's response
# files), and relink.sh, which then makes the program shipped.
relink_kit() {  # target's directory in the build, target, program, LGPL library, flags...
  local dir=$win/$1 program=$3 library=$4
  local rules=$dir/CMakeFiles/$2.dir kit=$zip_root/lgpl/relink-$program
  shift 4
  local objects="" archives="" system_libraries="" item base source
  mkdir -p "$kit/obj" "$kit/lib"
  for item in $(tr -d '"' <"$rules/objects1") $(tr -d '"' <"$rules/linkLibs.rsp"); do
    case "$item" in /*) source=$item ;; *) source=$dir/$item ;; esac
    base=$(basename -- "$item")
    case "$item" in
      -l*) system_libraries+=" $item" ;;
      *.a)
        if [ -e "$kit/lib/$base" ]; then
          cmp -s "$source" "$kit/lib/$base" || fail "two archives named $base in $program's link"
        else
          cp -L "$source" "$kit/lib/$base"
        fi
        if [ "$base" = "$library" ]; then archives+=' "$library"'; else archives+=" lib/$base"; fi ;;
      *)
        [ -e "$kit/obj/$base" ] && fail "two objects named $base in $program's link"
        cp "$source" "$kit/obj/$base"
        objects+=" obj/$base" ;;
    esac
  done
  [ -f "$kit/lib/$library" ] || fail "$program's link has no $library"
  sed -e "s|@PROGRAM@|$program|g" -e "s|@LIBRARY@|$library|g" -e "s|@FLAGS@|$*|" \
    -e "s|@OBJECTS@|${objects# }|" -e "s|@ARCHIVES@|${archives# }|" \
    -e "s|@SYSTEM_LIBRARIES@|${system_libraries# }|" packaging/windows/relink.sh.in >"$kit/relink.sh"
  sh "$kit/relink.sh" >"$logs/relink-$program.log" 2>&1 ||
    { cat "$logs/relink-$program.log" >&2; fail "relink.sh of $program failed"; }
  mv "$kit/$program" "$zip_root/$program"
}
link_flags="-static -mthreads -s -Wl,--no-insert-timestamp"
link_flags+=" -Wl,--major-image-version,0,--minor-image-version,0"
# zamu.x32 has GNU libiconv; its exports are named by the .def file (and --kill-at).
mkdir -p "$zip_root/lgpl/relink-zamu.x32"
cp host/moa_exports.def "$zip_root/lgpl/relink-zamu.x32/zamu.def"
relink_kit module zamu_xtra zamu.x32 libiconv.a -shared $link_flags -Wl,--kill-at zamu.def
# zamu-tracker.exe has libqrencode (for touch's QR code).
relink_kit tools/zamu-tracker zamu-tracker zamu-tracker.exe libqrencode.a $link_flags
cp "$win/tools/zamu-host/zamu-host.exe" "$zip_root/"

# The LGPL libraries' sources as built, with the scripts that built them.
cp "$deps/iconv/src/iconv-3.0.1.tgz" "$deps/iconv/src/locale_charset.c" \
  scripts/win32/build-libiconv.sh "$zip_root/lgpl/libiconv/"
mkdir -p "$zip_root/lgpl/libqrencode"
cp "$deps"/qrencode/src/* scripts/win32/build-libqrencode.sh "$zip_root/lgpl/libqrencode/"

# The licences of Zamu and of every library linked into the three files.
licence() {  # file name in licenses/, heading, files...
  local file=$zip_root/licenses/$1 heading=$2
  shift 2
  {
    printf '%s\n\n' "$heading"
    local part
    for part in "$@"; do cat "$part"; echo; done
  } >"$file.lf"
  crlf "$file.lf" "$file"
  rm "$file.lf"
}
licence Zamu.txt "Zamu: zamu.x32, zamu-host.exe, zamu-tracker.exe" LICENSE
licence ACE.txt "ACE, the ADAPTIVE Communication Environment (linked into all three)" \
  "$deps/ace/COPYING"
licence GNU-libiconv.txt "GNU libiconv 1.14 (linked into zamu.x32). Its notice, from lib/iconv.c, \
then the GNU Library General Public License, version 2, and the licence of the npm package \
\"iconv\" whose archive carried the sources." \
  "$deps/iconv/LICENSE.libiconv-header" /usr/share/common-licenses/LGPL-2 "$deps/iconv/LICENSE.node-iconv"
licence GCC-runtime.txt "The GCC runtime libraries libstdc++ and libgcc (linked into all three): \
GPL 3 with the GCC Runtime Library Exception, which lets programs built with GCC be shipped \
under any terms. Debian's copyright file of the compiler follows." \
  /usr/share/doc/gcc-mingw-w64-base/copyright
licence cpp-httplib.txt "cpp-httplib (compiled into zamu-host.exe, for --view)" "$deps/httplib/LICENSE"
licence oscpack.txt "oscpack (linked into zamu-tracker.exe, for tuio)" "$deps/oscpack/LICENSE"
licence libqrencode.txt "libqrencode (linked into zamu-tracker.exe, for touch's QR code): the GNU \
Lesser General Public License, version 2.1 or later. Its sources and a relink are in lgpl/." \
  "$deps/qrencode/COPYING"
licence websocketpp.txt "websocketpp (compiled into zamu-tracker.exe, for touch)" \
  "$deps/websocketpp/COPYING"
licence MinGW-w64-runtime.txt "The MinGW-w64 runtime and winpthreads (linked into all three). \
Debian's copyright file of the MinGW-w64 runtime follows." /usr/share/doc/mingw-w64-common/copyright

# Every library of the Windows deps that a target compiles or links with has its licence here: a
# library added to the Windows build without one stops the release.
declare -A licence_of=([ace]=ACE.txt [iconv]=GNU-libiconv.txt [httplib]=cpp-httplib.txt
  [oscpack]=oscpack.txt [qrencode]=libqrencode.txt [websocketpp]=websocketpp.txt)
deps_pattern=$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$deps")
for used in $(grep -rhoE "$deps_pattern/[A-Za-z0-9_.-]+" "$win" --include=flags.make \
  --include='includes_*.rsp' --include=linkLibs.rsp | sed "s|.*/||" | sort -u); do
  [ -f "$zip_root/licenses/${licence_of[$used]:-none}" ] ||
    fail "the Windows build uses $deps/$used, for which release.sh ships no licence"
done

sed -e "s|@VERSION@|$version|" -e "s|@COMMIT@|$commit|" packaging/windows/README-windows.txt.in \
  >"$stage/README-windows.txt"
crlf "$stage/README-windows.txt" "$zip_root/README-windows.txt"

normalise "$zip_root" lgpl/relink-zamu.x32/relink.sh lgpl/relink-zamu-tracker.exe/relink.sh \
  lgpl/libiconv/build-libiconv.sh lgpl/libqrencode/build-libqrencode.sh
zip_file=$out/$name.zip
rm -f "$zip_file"
# -X: no owners or extra times; -D: no directory entries; names sorted; times in UTC.
(cd "$stage" && find "$name" -type f | sort | zip -q -X -D -9 "$zip_file" -@)

## The Debian package.
note "packing the Debian package"
package=zamu-tools
deb_root=$stage/deb
DESTDIR=$deb_root logged linux-install cmake --install "$linux"
for program in "$deb_root"/usr/bin/*; do
  strip --remove-section=.comment --remove-section=.note "$program"
done
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
  "$deb_root/usr/lib/zamu/zamu.xtra"
gzip -9n "$deb_root"/usr/share/man/man1/*.1
doc=$deb_root/usr/share/doc/$package
mkdir -p "$doc"
cp packaging/debian/copyright "$doc/copyright"
# The package's maintainers: the authors of the project's first commit.
first_commit=$(git rev-list --max-parents=0 HEAD | tail -1)
maintainer=$(git log -1 --format='%an <%ae>' "$first_commit")
{
  printf 'zamu (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Built from commit %s.\n\n' "$commit"
  printf ' -- %s  %s\n' "$maintainer" "$(date -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"

# Dependencies on Debian's shared libraries, as dpkg-shlibdeps finds them.
shlibs=$stage/shlibdeps
mkdir -p "$shlibs/debian"
printf 'Source: zamu\n\nPackage: %s\nArchitecture: amd64\n' "$package" >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "-e$deb_root/usr/bin/zamu-host" \
  "-e$deb_root/usr/bin/zamu-tracker" "-e$deb_root/usr/lib/zamu/zamu.xtra" 2>"$logs/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') || { cat "$logs/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"

normalise "$deb_root" usr/bin/zamu-host usr/bin/zamu-tracker
installed_size=$(du -sk --apparent-size "$deb_root" | cut -f1)
mkdir -p "$deb_root/DEBIAN"
sed -e "s|@VERSION@|$version|" -e "s|@MAINTAINER@|$maintainer|" \
  -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
  packaging/debian/control.in >"$deb_root/DEBIAN/control"
(cd "$deb_root" && find usr -type f | sort | xargs md5sum) >"$deb_root/DEBIAN/md5sums"
normalise "$deb_root" usr/bin/zamu-host usr/bin/zamu-tracker
deb_file=$out/${package}_${version}_amd64.deb
rm -f "$deb_file"
logged dpkg-deb dpkg-deb --root-owner-group -Zxz --build "$deb_root" "$deb_file"

## The sources.
note "packing the sources"
source_file=$out/zamu-$version.tar.gz
git archive --format=tar --prefix="zamu-$version/" HEAD | gzip -9n >"$source_file"

(cd "$out" && sha256sum "$name.zip" "$(basename "$deb_file")" "$(basename "$source_file")" \
  >SHA256SUMS)
note "in $out:"
(cd "$out" && ls -l "$name.zip" "$(basename "$deb_file")" "$(basename "$source_file")" SHA256SUMS |
  awk '{ printf "  %10d  %s\n", $5, $NF }') >&2
