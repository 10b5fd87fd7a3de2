#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests and tools: no debug chatter, no
# display, a prefix of the project's own (ZAMU_WINEPREFIX, by default one per user in the cache
# directory), created once.
#   scripts/win32/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   scripts/win32/wine-run.sh --live PROGRAM.exe [ARGUMENTS...]
#   scripts/win32/wine-run.sh            (only starts Wine, so that later programs start fast)
# The first form shows the program's output once it has ended. With --live the program's
# output goes to the caller as it comes, and the program takes this process's place, so that a
# signal to it (SIGINT: the console's Ctrl-C) reaches the program.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
live=0
if [ "${1:-}" = --live ]; then
  live=1
  shift
fi
export WINEDEBUG=-all
export WINEPREFIX=${ZAMU_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/zamu-wine}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY

# The prefix's server runs in a directory named after the prefix's device and inode, and in the
# prefix itself while it saves the registry.
server_running() {
  [ -d "$WINEPREFIX" ] || return 1
  local want prefix pid cwd
  want=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  prefix=$(cd "$WINEPREFIX" && pwd -P)
  for pid in $(pgrep -u "$(id -u)" wineserver || true); do
    cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null) || continue
    [[ $cwd == */"$want" || $cwd == "$prefix" ]] && return 0
  done
  return 1
}

# The program that starts the server also starts the prefix's services, and they keep that
# program's output open long after it ends (a test runner reading it would wait for them). So
# the server and its services are started here, apart from the caller's output, by one caller
# at a time; the same caller makes the prefix the first time. The server stays for five minutes
# after its last program, and later programs start in a fraction of a second. What the locked
# block starts must not inherit the lock (9>&-): the server and its services would hold it for
# their whole life, and every later caller that came here would wait for them to end.
if ! server_running; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if ! server_running; then
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i 9>&-
        wineserver -w 9>&-
      fi
      wineserver -p300 9>&- || true  # "already running" is fine: a later wine finds it
      wine cmd /c exit 9>&-
    fi
  ) 9>"$WINEPREFIX.lock" </dev/null >/dev/null 2>&1
fi
[ $# -eq 0 ] && exit 0
[ "$live" -eq 1 ] && exec wine "$@"

# Wine's own loader was seen to die of SIGSEGV now and then while a finished program exits on a
# busy machine (status 139; a fault in the program itself is a Windows exception instead, which
# Wine reports with its code). Such a run is tried once more; the output shown is that of the
# run that counts.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2; do
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
  [ "$status" -ne 139 ] && break
  [ "$try" -eq 1 ] && echo "wine-run.sh: Wine itself crashed (SIGSEGV); running $1 once more" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
