#!/usr/bin/env bash
# zamu-tracker.exe relay under Wine: a recording replayed over and over by the Linux
# zamu-tracker goes through the Windows relay to zamu-host.exe, whose frames must be a run of
# the recording's own frames as the Linux zamu-host reads them from the replay directly (the
# relay passes one tracker's blobs through unchanged); then Ctrl-C ends the relay with its
# totals. A relay to a port where nothing listens says so and tries again.
#   relay_under_wine.sh NATIVE_BUILD_DIR ZAMU_TRACKER_EXE ZAMU_HOST_EXE ZAMU_X32 WINE_RUN
# KEEP_WORK=1 keeps the folder of outputs and logs, and names it.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
native=$1 tracker_exe=$2 host_exe=$3 x32=$4 wine_run=$5
tracker=$native/tools/zamu-tracker/zamu-tracker
linux_host=$native/tools/zamu-host/zamu-host
for tool in "$tracker" "$linux_host"; do
  [ -x "$tool" ] || { echo "$tool is missing: build the native tools first" >&2; exit 1; }
done

source "$(dirname "$0")/chain_lib.bash"
# The port of the "listening on 127.0.0.1:PORT" line in the file.
listening_port() { tr -d '\r' <"$1" | sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p'; }
# Starts a server whose output goes to the file, and waits for its port.
serve() {  # output file, command...
  local out=$1
  shift
  "$@" >"$out" 2>"$out.err" &
  started+=($!)
  wait_for "$out" '^listening on ' || fail "$* did not start: $(cat "$out" "$out.err")"
}

# Forty frames of five blobs, recorded from the synthetic tracker.
serve "$work/serve.out" "$tracker" serve --port 0 --blobs 5 --fps 100 --seconds 60
"$tracker" record "127.0.0.1:$(listening_port "$work/serve.out")" "$work/run.rec" --frames 40 \
  >/dev/null 2>&1 || fail "the recording failed"

# The recording's frames as the Linux zamu-host reads them, twice (the replay loops).
serve "$work/replay.out" "$tracker" replay "$work/run.rec" --port 0 --loop --seconds 120
"$linux_host" --json --count 81 "127.0.0.1:$(listening_port "$work/replay.out")" \
  >"$work/direct.json" 2>/dev/null || fail "the Linux zamu-host could not read the replay"

# The same replay through the Windows relay to zamu-host.exe: 20 frames after the open.
serve "$work/relay.out" "$wine_run" --live "$tracker_exe" relay \
  "127.0.0.1:$(listening_port "$work/replay.out")" --port 0 -v
relay=${started[-1]}
wait_for "$work/relay.out.err" 'connected to 127\.0\.0\.1:' ||
  fail "the relay did not reach the replay: $(cat "$work/relay.out.err")"
"$wine_run" "$host_exe" --xtra "$x32" --json --count 21 --duration 120 \
  "127.0.0.1:$(listening_port "$work/relay.out")" >"$work/relayed.json" 2>"$work/host.err" ||
  fail "zamu-host.exe failed: $(cat "$work/host.err")"
tr -d '\r' <"$work/relayed.json" >"$work/relayed.unix.json"
[ "$(head -1 "$work/relayed.unix.json")" = '{"CMD":0,"CID":1}' ] ||
  fail "the first event is not the open: $(head -1 "$work/relayed.unix.json")"
# Lines 2..21 must stand one after another among the direct frames.
python3 - "$work/direct.json" "$work/relayed.unix.json" <<'PY' || fail "the relayed frames are not a run of the recording's (see $work)"
import sys
direct = open(sys.argv[1]).read().splitlines()[1:]
relayed = open(sys.argv[2]).read().splitlines()[1:]
assert len(relayed) == 20 and any(relayed == direct[i:i + 20] for i in range(len(direct)))
PY
echo "relay: 20 frames through zamu-tracker.exe, a run of the recording's own"

kill -INT "$relay"
status=0
wait "$relay" || status=$?
forget "$relay"
[ "$status" -eq 130 ] || fail "Ctrl-C ended the relay with $status: $(cat "$work/relay.out.err")"
grep -q 'frames sent' "$work/relay.out.err" || fail "no totals after Ctrl-C: $(cat "$work/relay.out.err")"
echo "Ctrl-C: status 130 after the totals"

# Nothing listens on a port just closed: the relay says so and tries again.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$wine_run" "$tracker_exe" relay "127.0.0.1:$port" --port 0 --seconds 2 -v \
  >"$work/refused.out" 2>"$work/refused.err" || true
grep -q "127\.0\.0\.1:$port: cannot connect: .*; trying again in 100 ms" "$work/refused.err" ||
  fail "no word of the refused connection: $(cat "$work/refused.err")"
echo "a tracker that is not there: told, and tried again"
