#!/usr/bin/env bash
# End to end across platforms: a recording served by the Linux zamu-tracker replay, received once
# by the Linux zamu-host and once by zamu-host.exe under Wine with zamu.x32; the two --json
# outputs must be the same but for the Windows line ends (CRLF).
#   replay_both_ways.sh NATIVE_BUILD_DIR ZAMU_HOST_EXE ZAMU_X32 WINE_RUN
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
native=$1 host_exe=$2 x32=$3 wine_run=$4
tracker=$native/tools/zamu-tracker/zamu-tracker
linux_host=$native/tools/zamu-host/zamu-host
for tool in "$tracker" "$linux_host"; do
  if [ ! -x "$tool" ]; then
    echo "$tool is missing: build the native tools first (cmake --build --preset default)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
servers=()
port=""
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a zamu-tracker server (its arguments after the first) and sets $port once it listens.
# The first argument names its output file. Not run in a subshell, so that cleanup knows the
# server's pid; every server also ends by itself after a minute.
start() {
  local out=$work/$1
  shift
  "$tracker" "$@" --port 0 --seconds 60 >"$out" 2>&1 &
  servers+=($!)
  for _ in $(seq 200); do
    if grep -q '^listening on ' "$out"; then
      port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
      return
    fi
    sleep 0.05
  done
  echo "zamu-tracker did not start: $(cat "$out")" >&2
  exit 1
}

# Two recordings: a clean stream, and one whose fourth frame has a wrong count (the module
# closes the connection there).
record() {  # name, serve arguments...
  local name=$1
  shift
  start "serve-$name.out" serve --fps 200 "$@"
  "$tracker" record "127.0.0.1:$port" "$work/$name.rec" --frames 60 >/dev/null 2>&1
}
record clean --blobs 7
record fault --blobs 3 --fault count-mismatch --good-frames 3

status=0
for name in clean fault; do
  start "replay-$name-linux.out" replay "$work/$name.rec" --speed 4
  "$linux_host" --json --duration 30 "127.0.0.1:$port" >"$work/$name.linux.json" 2>/dev/null
  start "replay-$name-windows.out" replay "$work/$name.rec" --speed 4
  "$wine_run" "$host_exe" --xtra "$x32" --json --duration 30 "127.0.0.1:$port" \
    >"$work/$name.windows.json" 2>/dev/null

  lines=$(wc -l <"$work/$name.linux.json")
  problem=""
  if [ "$lines" -lt 3 ]; then
    problem="the Linux build delivered only $lines events"
  elif grep -qv $'\r$' "$work/$name.windows.json"; then
    problem="zamu-host.exe wrote a line without CRLF"
  elif ! tr -d '\r' <"$work/$name.windows.json" | cmp -s - "$work/$name.linux.json"; then
    problem="the --json outputs differ (Linux <, Windows >):"$'\n'
    problem+=$(diff "$work/$name.linux.json" <(tr -d '\r' <"$work/$name.windows.json") | head -20)
  fi
  if [ -n "$problem" ]; then
    echo "$name: $problem" >&2
    status=1
  else
    echo "$name: $lines events, the same on both"
  fi
done
exit $status
