#!/usr/bin/env bash
# Counts the instructions the TUIO bridge spends per received bundle with callgrind, a figure
# that does not depend on the machine's load: TUIO 1.1 and 2.0 bundles of 20 and 255 cursors,
# for the path of a packet (decoding, the source's state, the frame's bytes), for the whole
# bridge thread over loopback (event loop, receive and send around the path; not the system
# calls themselves), and for the decoding alone beside liblo dispatching the same packets.
# Builds zamu_bench_tuio_cost in build-release first. BUNDLES sets the bundles per run (500).
#
#   scripts/tuio-instructions.sh     (no arguments; --help prints this)
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") ;;
  -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "tuio-instructions.sh: unknown argument $1 (it takes none; see --help)" >&2; exit 2 ;;
esac

scripts/install-deps.sh build bench
cmake --preset release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release -j"${BENCH_JOBS:-$(nproc)}" --target zamu_bench_tuio_cost >/dev/null
program=build-release/bench/zamu_bench_tuio_cost
bundles=${BUNDLES:-500}
out=$(mktemp)
trap 'rm -f "$out" "$out".*' EXIT

# Instructions per bundle of one run: callgrind's count in the counted function over the
# bundles the program says it counted.
per_bundle() {
  local toggle=$1
  shift
  local counted total
  counted=$(valgrind --tool=callgrind --callgrind-out-file="$out.%p" --toggle-collect="$toggle" \
    "$program" --bundles "$bundles" "$@" 2>"$out" | awk '/^bundles/ {print $2}')
  total=$(awk '/Collected :/ {print $4}' "$out")
  awk -v t="$total" -v n="$counted" 'BEGIN {printf "%.1fk", t / n / 1000}'
}

printf '| part | TUIO | 20 cursors | 255 cursors |\n|---|---|---:|---:|\n'
for version in 1.1 2.0; do
  flag=()
  [ "$version" = 2.0 ] && flag=(--tuio2)
  for part in path bridge decode liblo; do
    toggle='zamu::bench::Counted*'
    [ "$part" = bridge ] && toggle='zamu::TuioBridge::Run*'
    row="| $part | $version |"
    for cursors in 20 255; do
      row+=" $(per_bundle "$toggle" --cursors "$cursors" --part "$part" "${flag[@]}") |"
    done
    echo "$row"
  done
done
