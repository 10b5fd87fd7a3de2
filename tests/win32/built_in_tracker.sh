#!/usr/bin/env bash
# zamu-host.exe under Wine with its built-in synthetic tracker (no address given): --json --count
# gives that many events, the same as the Linux zamu-host's but for CRLF when a native build is
# given; --changes gives the blobs' changes; Ctrl-C ends it with the summary and status 130.
#   built_in_tracker.sh ZAMU_HOST_EXE ZAMU_X32 WINE_RUN [NATIVE_BUILD_DIR]
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
host_exe=$1 x32=$2 wine_run=$3 native=${4:-}

source "$(dirname "$0")/chain_lib.bash"
windows_host() { "$wine_run" "$host_exe" --xtra "$x32" "$@"; }

# --json --count: the tracker's greeting and then frames, every line CRLF.
windows_host --json --count 12 >"$work/count.json" 2>"$work/count.err" ||
  fail "--json --count 12 failed: $(cat "$work/count.err")"
grep -q 'streaming from the built-in tracker at 127\.0\.0\.1:' "$work/count.err" ||
  fail "no word of the built-in tracker: $(cat "$work/count.err")"
[ "$(wc -l <"$work/count.json")" -eq 12 ] || fail "not 12 events: $(cat "$work/count.json")"
grep -qv $'\r$' "$work/count.json" && fail "a line without CRLF"
tr -d '\r' <"$work/count.json" >"$work/count.unix.json"
[ "$(head -1 "$work/count.unix.json")" = '{"CMD":0,"CID":1}' ] ||
  fail "the first event is not the open: $(head -1 "$work/count.unix.json")"
[ "$(grep -c '^{"CMD":3,"CID":1,"VEV":\[{"id":1,' "$work/count.unix.json")" -eq 11 ] ||
  fail "not 11 frames: $(cat "$work/count.unix.json")"
echo "--json --count 12: 12 events"
if [ -n "$native" ]; then
  "$native/tools/zamu-host/zamu-host" --json --count 12 >"$work/count.linux.json" 2>/dev/null
  cmp -s "$work/count.linux.json" "$work/count.unix.json" ||
    fail "the Linux and Windows events differ (Linux <, Windows >):
$(diff "$work/count.linux.json" "$work/count.unix.json" | head -20)"
  echo "the same events as the Linux zamu-host's"
fi

# --changes until Ctrl-C. wine-run.sh shows the program's output once it has ended, so the
# output file is found through the program's own descriptor. Under Wine, SIGINT to the program
# is the console's Ctrl-C.
"$wine_run" "$host_exe" --xtra "$x32" --changes --duration 120 >"$work/changes.out" \
  2>"$work/changes.err" &
runner=$!
started+=("$runner")
program="" output=""
for _ in $(seq 600); do
  # The program is the wrapper's child whose output goes to a file (not one of its own subshells).
  for child in $(if [ -z "$program" ]; then pgrep -P "$runner"; fi); do
    file=$(readlink "/proc/$child/fd/1" 2>/dev/null) || continue
    [ -f "$file" ] && program=$child output=$file
  done
  [ -n "$output" ] && grep -q ' CID 1 move 1 to ' "$output" 2>/dev/null && break
  sleep 0.1
done
[ -n "$output" ] && grep -q ' CID 1 move 1 to ' "$output" || fail "no blob moved in 60 s"
kill -INT "$program"
status=0
wait "$runner" || status=$?
forget "$runner"
[ "$status" -eq 130 ] || fail "Ctrl-C ended it with status $status: $(cat "$work/changes.err")"
grep -q '^zamu-host: events: 1 opened, 0 failed, 0 closed, [0-9]* frames' "$work/changes.err" ||
  fail "no summary after Ctrl-C: $(cat "$work/changes.err")"
grep -Eq '^ *[0-9]+\.[0-9]{3} CID 1 open 127\.0\.0\.1:[0-9]+'$'\r$' "$work/changes.out" ||
  fail "no open line: $(head -3 "$work/changes.out")"
grep -Eq '^ *[0-9]+\.[0-9]{3} CID 1 add 1 at [01]\.[0-9]{4} [01]\.[0-9]{4} v ' "$work/changes.out" ||
  fail "no add line: $(head -3 "$work/changes.out")"
echo "--changes: $(wc -l <"$work/changes.out") lines; Ctrl-C: status 130 after the summary"
