#!/usr/bin/env bash
# End to end across platforms: Python's liblo sends TUIO cursors over UDP from Linux to
# zamu-tracker.exe tuio under Wine, and zamu-host.exe under Wine with zamu.x32 reads the frames
# the bridge serves; the same bundles through the all-Linux chain (zamu-tracker tuio, zamu-host)
# must give the same --json events but for the Windows line ends (CRLF). TUIO 1.1 and 2.0.
#   tuio_both_ways.sh NATIVE_BUILD_DIR ZAMU_TRACKER_EXE ZAMU_HOST_EXE ZAMU_X32 WINE_RUN SENDER_PY
# KEEP_WORK=1 keeps the folder of outputs and logs, and names it.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
native=$1 tracker_exe=$2 host_exe=$3 x32=$4 wine_run=$5 sender=$6
linux_tracker=$native/tools/zamu-tracker/zamu-tracker
linux_host=$native/tools/zamu-host/zamu-host
for tool in "$linux_tracker" "$linux_host"; do
  [ -x "$tool" ] || { echo "$tool is missing: build the native tools first" >&2; exit 1; }
done
python=/usr/bin/python3  # the system's, where Debian's liblo binding is
"$python" -c 'import liblo' 2>/dev/null ||
  { echo "python3-liblo is missing (scripts/install-deps.sh test)" >&2; exit 1; }

source "$(dirname "$0")/chain_lib.bash"

# One chain: the bridge on free ports (-v: it tells each client that connects), the host on
# its frame port until the open event and four frames, then the sender once the host is in.
# The time-out is long, so that a busy machine's pause between two bundles adds no empty frame.
chain() {  # name, version, bridge command..., --, host command...
  local name=$1 version=$2
  shift 2
  local bridge_command=() host_command=()
  while [ "$1" != -- ]; do bridge_command+=("$1"); shift; done
  shift
  host_command=("$@")
  local out=$work/$name.bridge.out err=$work/$name.bridge.err
  "${bridge_command[@]}" tuio --listen 0 --port 0 --timeout 600 -v >"$out" 2>"$err" &
  local bridge=$!
  started+=("$bridge")
  local mapping='^udp 127\.0\.0\.1:([0-9]+) -> 127\.0\.0\.1:([0-9]+)'
  wait_for "$out" "$mapping" || fail "$name: the bridge did not start: $(cat "$out" "$err")"
  local line udp frames
  line=$(grep -E -m1 "$mapping" "$out" | tr -d '\r')
  [[ $line =~ $mapping ]] && udp=${BASH_REMATCH[1]} frames=${BASH_REMATCH[2]}

  "${host_command[@]}" --json --count 5 --duration 120 "127.0.0.1:$frames" \
    >"$work/$name.json" 2>"$work/$name.host.err" &
  local host=$!
  started+=("$host")
  wait_for "$err" "client .* connected to 127\.0\.0\.1:$frames" ||
    fail "$name: the host did not connect: $(cat "$err" "$work/$name.host.err")"
  "$python" "$sender" udp "$udp" "$version" || fail "$name: the sender failed"
  local status=0
  wait "$host" || status=$?
  forget "$host"
  [ "$status" -eq 0 ] || fail "$name: the host ended with $status: $(cat "$work/$name.host.err")"
  kill -INT "$bridge"
  status=0
  wait "$bridge" || status=$?
  forget "$bridge"
  # Ctrl-C (130 on Windows, where the console's event ends it) or a clean stop.
  [ "$status" -eq 0 ] || [ "$status" -eq 130 ] ||
    fail "$name: Ctrl-C ended the bridge with $status: $(cat "$err")"
}

for version in 1.1 2.0; do
  chain "linux-$version" "$version" "$linux_tracker" -- "$linux_host"
  chain "windows-$version" "$version" "$wine_run" --live "$tracker_exe" -- \
    "$wine_run" "$host_exe" --xtra "$x32"
  linux=$work/linux-$version.json windows=$work/windows-$version.json
  [ "$(wc -l <"$linux")" -eq 5 ] || fail "TUIO $version: Linux gave not 5 events: $(cat "$linux")"
  grep -q '"VEV":\[{"id":1,' "$linux" || fail "TUIO $version: no cursor 1 in: $(cat "$linux")"
  grep -qv $'\r$' "$windows" && fail "TUIO $version: zamu-host.exe wrote a line without CRLF"
  tr -d '\r' <"$windows" | cmp -s - "$linux" ||
    fail "TUIO $version: the events differ (Linux <, Windows >):
$(diff "$linux" <(tr -d '\r' <"$windows") | head -20)"
  echo "TUIO $version: $(wc -l <"$linux") events, the same through both chains"
done
