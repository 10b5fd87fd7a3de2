#!/usr/bin/env bash
# The Windows zip as a user gets it, unpacked into an empty directory and run in a Wine prefix
# of its own, made for this test: every file in its place, README-windows.txt with CRLF line
# ends, the three programs stripped, with version resources and only the DLLs every Windows
# has; each relink.sh makes the shipped zamu.x32 or zamu-tracker.exe again, also with the LGPL
# library (libiconv, libqrencode) built from the shipped sources; zamu-host.exe loads the
# zamu.x32 beside it and streams events, from its built-in tracker and from zamu-tracker.exe
# serve.
#   windows_zip_test.sh ZIP VERSION PROJECT_VERSION
# Prints PASS, FAIL or SKIP and a name for each check; exits 1 when any failed.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2 project_version=$3

wine_run=$(cd "$(dirname "$0")/../../scripts/win32" && pwd)/wine-run.sh

work=$(mktemp -d)
serve_pid=""
# The project's way of running Wine (wine-run.sh), in a prefix of this test's own.
export ZAMU_WINEPREFIX=$work/prefix WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY ZAMU_XTRA
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  # The prefix's server (and the services it started) end with it.
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }
skip() { echo "SKIP $1: $2"; }

unzip -q "$zip" -d "$work/unpacked"
dir=$work/unpacked/zamu-$version-windows-x86
[ -d "$dir" ] || { fail zip.OneFolderNamedForTheVersion "no zamu-$version-windows-x86/ in the zip"; exit 1; }
pass zip.OneFolderNamedForTheVersion

missing=""
ls "$dir"/lgpl/libqrencode/*.dsc >/dev/null 2>&1 || missing+=" lgpl/libqrencode/*.dsc"
for file in zamu.x32 zamu-host.exe zamu-tracker.exe README-windows.txt licenses/Zamu.txt licenses/ACE.txt \
  licenses/GNU-libiconv.txt licenses/GCC-runtime.txt licenses/MinGW-w64-runtime.txt \
  licenses/libqrencode.txt lgpl/libiconv/iconv-3.0.1.tgz lgpl/libiconv/locale_charset.c \
  lgpl/libiconv/build-libiconv.sh lgpl/relink-zamu.x32/relink.sh lgpl/relink-zamu.x32/zamu.def \
  lgpl/relink-zamu.x32/lib/libiconv.a lgpl/libqrencode/build-libqrencode.sh \
  lgpl/relink-zamu-tracker.exe/relink.sh lgpl/relink-zamu-tracker.exe/lib/libqrencode.a; do
  [ -s "$dir/$file" ] || missing+=" $file"
done
if [ -z "$missing" ]; then pass zip.EveryFileInItsPlace; else fail zip.EveryFileInItsPlace "missing:$missing"; fi
programs="zamu.x32 zamu-host.exe zamu-tracker.exe"

if ! grep -q $'[^\r]$\|^$' "$dir/README-windows.txt" && grep -q "Zamu $version" "$dir/README-windows.txt"
then
  pass zip.ReadmeHasCrlfLineEndsAndTheVersion
else
  fail zip.ReadmeHasCrlfLineEndsAndTheVersion "a line without CR, or no 'Zamu $version'"
fi

# Each program: no symbols or debugging sections, no link time, a version resource with the
# project's version, imports from Windows' own DLLs only (none of the compiler's runtime).
problems=""
for program in $programs; do
  file=$dir/$program
  headers=$(i686-w64-mingw32-objdump -x "$file")
  grep -q '^SYMBOL TABLE:$' <<<"$headers" && ! grep -q 'no symbols' <<<"$headers" &&
    problems+=" $program has symbols;"
  grep -q ' \.debug_' <<<"$headers" && problems+=" $program has debugging sections;"
  grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' <<<"$headers" ||
    problems+=" $program has a link time;"
  # The DLL imports the four its guide names; the programs any of Windows' own.
  if [ "$program" = zamu.x32 ]; then allowed=" ADVAPI32.DLL KERNEL32.DLL MSVCRT.DLL WS2_32.DLL "
  else allowed=" ADVAPI32.DLL KERNEL32.DLL MSVCRT.DLL WS2_32.DLL WSOCK32.DLL MSWSOCK.DLL IPHLPAPI.DLL NETAPI32.DLL USER32.DLL SHELL32.DLL BCRYPT.DLL "
  fi
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:lower:]' '[:upper:]')
  for dll in $imports; do
    [[ $allowed == *" $dll "* ]] || problems+=" $program imports $dll;"
  done
  texts=$(strings -a -el "$file")
  for key in FileVersion ProductVersion; do
    [ "$(grep -A1 -x "$key" <<<"$texts" | sed -n 2p)" = "$project_version" ] ||
      problems+=" $program has no $key $project_version;"
  done
  [ -n "$(grep -A1 -x FileDescription <<<"$texts" | sed -n 2p)" ] ||
    problems+=" $program has no FileDescription;"
done
if [ -z "$problems" ]; then
  pass "zip.ProgramsStrippedWithVersionResourcesAndSystemDllsOnly ($programs)"
else
  fail zip.ProgramsStrippedWithVersionResourcesAndSystemDllsOnly "$problems"
fi

# The LGPL's relinks: from the shipped objects, the same zamu.x32 and zamu-tracker.exe; each
# LGPL library built again from the shipped sources is the shipped one, and relinked with it
# gives the same program too.
cp -r "$dir/lgpl" "$work/lgpl"
for program in zamu.x32 zamu-tracker.exe; do
  kit=$work/lgpl/relink-$program
  if sh "$kit/relink.sh" >"$work/relink.out" 2>&1 && cmp -s "$kit/$program" "$dir/$program"; then
    pass "zip.RelinkMakesTheShippedProgram ($program)"
  else
    fail "zip.RelinkMakesTheShippedProgram ($program)" \
      "$(cat "$work/relink.out"; cmp "$kit/$program" "$dir/$program" 2>&1)"
  fi
  rm -f "$kit/$program"
done
rebuilt() {  # program, library, command that builds it into my-lib/
  local program=$1 library=$2 kit=$work/lgpl/relink-$1
  shift 2
  if (cd "$work" && "$@" && sh "$kit/relink.sh" "my-lib/lib/$library") >"$work/rebuild.out" 2>&1 &&
    cmp -s "$work/my-lib/lib/$library" "$kit/lib/$library" && cmp -s "$kit/$program" "$dir/$program"
  then
    pass "zip.LgplLibraryFromTheShippedSourcesIsTheOneLinkedIn ($library)"
  else
    fail "zip.LgplLibraryFromTheShippedSourcesIsTheOneLinkedIn ($library)" "$(cat "$work/rebuild.out")"
  fi
  rm -rf "$work/my-lib" "${kit:?}/$program"
}
rebuilt zamu.x32 libiconv.a bash lgpl/libiconv/build-libiconv.sh lgpl/libiconv/iconv-3.0.1.tgz \
  lgpl/libiconv/locale_charset.c my-lib
rebuilt zamu-tracker.exe libqrencode.a bash lgpl/libqrencode/build-libqrencode.sh \
  "$(ls "$work"/lgpl/libqrencode/*.dsc)" my-lib

# Under Wine, in a prefix made now: zamu-host.exe from the zip's folder with no --xtra.
"$wine_run"
cd "$dir"
if "$wine_run" zamu-host.exe --json --count 12 >"$work/builtin.json" 2>"$work/builtin.err" &&
  [ "$(tr -d '\r' <"$work/builtin.json" | head -1)" = '{"CMD":0,"CID":1}' ] &&
  [ "$(grep -c '^{"CMD":3,"CID":1,"VEV":\[' "$work/builtin.json")" -eq 11 ]; then
  pass wine.ZamuHostLoadsTheZipsXtraAndStreamsTheBuiltInTracker
else
  fail wine.ZamuHostLoadsTheZipsXtraAndStreamsTheBuiltInTracker \
    "$(head -5 "$work/builtin.json"; cat "$work/builtin.err")"
fi

if [ ! -f zamu-tracker.exe ]; then
  fail wine.ZamuHostStreamsZamuTrackerServe "the zip has no zamu-tracker.exe"
else
  wine zamu-tracker.exe serve --port 0 --seconds 120 >"$work/serve.out" 2>"$work/serve.err" &
  serve_pid=$!
  for _ in $(seq 600); do grep -q '^listening on ' "$work/serve.out" && break; sleep 0.1; done
  address=$(sed -n 's/^listening on \([0-9.:]*\).*/\1/p' "$work/serve.out" | head -1)
  if [ -z "$address" ]; then
    fail wine.ZamuHostStreamsZamuTrackerServe "serve did not start: $(cat "$work/serve.out" "$work/serve.err")"
  elif "$wine_run" zamu-host.exe --json --count 6 "$address" >"$work/serve.json" 2>"$work/host.err" &&
    [ "$(tr -d '\r' <"$work/serve.json" | head -1)" = '{"CMD":0,"CID":1}' ] &&
    [ "$(grep -c '^{"CMD":3,"CID":1,"VEV":\[' "$work/serve.json")" -eq 5 ]; then
    pass wine.ZamuHostStreamsZamuTrackerServe
  else
    fail wine.ZamuHostStreamsZamuTrackerServe "$(head -5 "$work/serve.json"; cat "$work/host.err")"
  fi
fi
exit "$failed"
