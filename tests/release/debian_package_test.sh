#!/usr/bin/env bash
# The Debian package as a user gets it: lintian finds no error in it; it installs with dpkg into
# a throwaway root (unpacked with dpkg-deb -x where this is not root); the installed zamu-host
# loads the installed zamu.xtra and streams events, from its built-in tracker and from the
# installed zamu-tracker serve; both manual pages render without a warning and both completions
# load.
#   debian_package_test.sh DEB VERSION
# Prints PASS, FAIL or SKIP and a name for each check; exits 1 when any failed.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2

work=$(mktemp -d)
serve_pid=""
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
unset ZAMU_XTRA
failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }
skip() { echo "SKIP $1: $2"; }

if lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1; then
  pass "deb.LintianFindsNoError ($(grep -c '^[WI]: ' "$work/lintian.out" || true) warnings or notes)"
  sed -n 's/^\([WI]: \)/    \1/p' "$work/lintian.out"
else
  fail deb.LintianFindsNoError "$(cat "$work/lintian.out")"
fi

fields=$(dpkg-deb -f "$deb" Package Version Depends)
if grep -qx "Version: $version" <<<"$fields" && grep -q '^Depends: .*libace-' <<<"$fields" &&
  grep -q '^Depends: .*libc6 (>= ' <<<"$fields"; then
  pass deb.VersionAndSharedLibraryDependencies
else
  fail deb.VersionAndSharedLibraryDependencies "$fields"
fi

root=$work/root
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # The throwaway root's own database knows none of the dependencies: the host has them.
  if dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.out" 2>&1 &&
    dpkg --root="$root" -s zamu-tools 2>/dev/null | grep -qx 'Status: install ok installed'; then
    pass deb.InstallsWithDpkgIntoAThrowawayRoot
  else
    fail deb.InstallsWithDpkgIntoAThrowawayRoot "$(cat "$work/dpkg.out")"
  fi
else
  skip deb.InstallsWithDpkgIntoAThrowawayRoot "not root: unpacked with dpkg-deb -x instead"
  dpkg-deb -x "$deb" "$root"
fi

bin=$root/usr/bin
if [ "$("$bin/zamu-host" --version 2>&1 | cut -d' ' -f1-2)" = "zamu-host ${version%%+*}" ] &&
  "$bin/zamu-host" --json --count 8 >"$work/builtin.json" 2>"$work/builtin.err" &&
  [ "$(head -1 "$work/builtin.json")" = '{"CMD":0,"CID":1}' ] &&
  [ "$(grep -c '^{"CMD":3,"CID":1,"VEV":\[' "$work/builtin.json")" -eq 7 ]; then
  pass deb.InstalledZamuHostLoadsTheInstalledXtra
else
  fail deb.InstalledZamuHostLoadsTheInstalledXtra "$(head -3 "$work/builtin.json"; cat "$work/builtin.err")"
fi

"$bin/zamu-tracker" serve --port 0 --seconds 60 >"$work/serve.out" 2>&1 &
serve_pid=$!
for _ in $(seq 400); do grep -q '^listening on ' "$work/serve.out" && break; sleep 0.05; done
address=$(sed -n 's/^listening on //p' "$work/serve.out")
if [ -n "$address" ] && "$bin/zamu-host" --json --count 6 "$address" >"$work/serve.json" 2>&1 &&
  [ "$(grep -c '^{"CMD":3,"CID":1,"VEV":\[' "$work/serve.json")" -eq 5 ]; then
  pass deb.InstalledZamuHostStreamsInstalledZamuTrackerServe
else
  fail deb.InstalledZamuHostStreamsInstalledZamuTrackerServe "$(cat "$work/serve.out" "$work/serve.json")"
fi

problems=""
for page in zamu-host zamu-tracker; do
  file=$root/usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || { problems+=" no $page.1.gz;"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
    problems+=" man -l failed on $page.1.gz;"
  [ -z "$warnings" ] || problems+=" $page.1.gz: $warnings;"
  completion=$root/usr/share/bash-completion/completions/$page
  bash -c 'source "$1" && complete -p "$2"' _ "$completion" "$page" >/dev/null 2>&1 ||
    problems+=" the completion of $page does not load;"
done
if [ -z "$problems" ]; then
  pass deb.ManualPagesRenderCleanlyAndCompletionsLoad
else
  fail deb.ManualPagesRenderCleanlyAndCompletionsLoad "$problems"
fi
exit "$failed"
