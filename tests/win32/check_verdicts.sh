#!/usr/bin/env bash
# zamu-tracker.exe check under Wine says of a stream what the Linux zamu-tracker check says: for
# a good stream and for every fault the Linux serve --fault sends, each checks the first client's
# stream of a server of its own (so both read the same bytes), and their reports must be the
# same line for line, but for the rate line (its figures are the arrival times') and the Windows
# line ends (CRLF). With --json, every frame's object and the verdict alike.
#   check_verdicts.sh NATIVE_BUILD_DIR ZAMU_TRACKER_EXE WINE_RUN
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
native=$1 tracker_exe=$2 wine_run=$3
tracker=$native/tools/zamu-tracker/zamu-tracker
if [ ! -x "$tracker" ]; then
  echo "$tracker is missing: build the native tools first (cmake --build --preset default)" >&2
  exit 1
fi

source "$(dirname "$0")/chain_lib.bash"
server=""

# Starts the Linux serve with the given options and sets $address once it listens; it ends by
# itself after a minute at most. Each server writes a file of its own (the shell may read it
# before a new server's redirection has emptied an old one), and is started from a subshell, so
# that this shell keeps no books on it (under load bash lost track of a killed child it had
# started itself, "wait_for: No record of process", and the script ended there).
servers=0
start() {
  local out=$work/serve.$((servers += 1)).out
  ("$tracker" serve --port 0 --seconds 60 "$@" >"$out" 2>&1 & echo $! >"$out.pid")
  server=$(cat "$out.pid")
  started+=("$server")
  for _ in $(seq 600); do
    address=$(sed -n 's/^listening on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$out" 2>/dev/null)
    [ -n "$address" ] && return
    sleep 0.1
  done
  fail "serve $* did not listen: $(cat "$out")"
}
stop() {
  kill "$server" 2>/dev/null || true
  forget "$server"
  server=""
}

# A good stream is checked for 20 frames; a faulty one until the fault closes it.
for kind in none count-mismatch no-marker marker-in-samples cut-off; do
  serve=() limit=()
  if [ "$kind" = none ]; then
    limit=(--frames 20)
  else
    serve=(--fault "$kind")
  fi
  for form in text json; do
    json=()
    [ "$form" = json ] && json=(--json)
    linux_status=0 windows_status=0
    start "${serve[@]}"
    "$tracker" check "$address" "${limit[@]}" "${json[@]}" >"$work/linux" 2>"$work/linux.err" ||
      linux_status=$?
    stop
    start "${serve[@]}"
    "$wine_run" "$tracker_exe" check "$address" "${limit[@]}" "${json[@]}" >"$work/windows.crlf" \
      2>"$work/windows.err" || windows_status=$?
    stop
    [ -s "$work/linux" ] || fail "$kind ($form): no report on Linux: $(cat "$work/linux.err")"
    [ "$linux_status" -eq "$windows_status" ] ||
      fail "$kind ($form): status $linux_status on Linux, $windows_status on Windows: $(cat "$work/windows.err")"
    grep -qv $'\r$' "$work/windows.crlf" && fail "$kind ($form): a Windows line without CRLF"
    tr -d '\r' <"$work/windows.crlf" >"$work/windows"
    if [ "$form" = text ]; then
      # Everything but the rate line, whose figures come from the arrival times.
      for side in linux windows; do grep -v '^rate: ' "$work/$side" >"$work/$side.lines" || true; done
    else
      # Every frame object but for its arrival time, and the summary's verdict and end.
      for side in linux windows; do
        grep '^{"frame":' "$work/$side" | sed 's/,"time":[0-9.]*//' >"$work/$side.lines" || true
        grep -o '"end":"[^"]*"\|"verdict":"[^"]*"' "$work/$side" >>"$work/$side.lines" || true
      done
    fi
    cmp -s "$work/linux.lines" "$work/windows.lines" ||
      fail "$kind ($form): the reports differ (Linux <, Windows >):
$(diff "$work/linux.lines" "$work/windows.lines" | head -20)"
    [ -s "$work/linux.lines" ] || fail "$kind ($form): an empty report"
    verdict=$(grep -o '^verdict: .*\|"verdict":"[^"]*"' "$work/linux" | tail -1)
    echo "$kind ($form): status $linux_status, $(grep -c . "$work/linux.lines") lines alike; $verdict"
  done
done
