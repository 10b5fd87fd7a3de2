#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) in build-fuzz and runs each for a bounded time, one after the other.
#
#   scripts/fuzz.sh [--seconds N] [TARGET...]     (default: 60 seconds, every target)
#
# Targets: tracker_stream, tracker_delivery, frame_cutter, encoding_converter, console,
# tuio_packet. Seeds come from tests/fuzz/corpus/TARGET (frame_cutter shares tracker_stream's;
# never written to); inputs found along the way go to build-fuzz/fuzz-corpus/TARGET, crashing
# inputs to build-fuzz/fuzz-artifacts/. Exits non-zero when any target crashed or did not run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --seconds=*) seconds=${1#*=}; shift ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
scripts/install-deps.sh build test fuzz
all_targets=(tracker_stream tracker_delivery frame_cutter encoding_converter console tuio_packet)
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

build=build-fuzz
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

# Flags per target: the largest input (the tracker stream must reach past the 8192-byte limit)
# and a dictionary when there is one.
target_flags() {
  case "$1" in
    tracker_stream|frame_cutter) echo "-max_len=12288 -dict=tests/fuzz/tracker_stream.dict" ;;
    tracker_delivery) echo "-max_len=16384 -dict=tests/fuzz/tracker_delivery.dict" ;;
    encoding_converter) echo "-max_len=2048 -dict=tests/fuzz/encoding_converter.dict" ;;
    console) echo "-max_len=1024 -dict=tests/fuzz/console.dict" ;;
    tuio_packet) echo "-max_len=8192 -dict=tests/fuzz/tuio_packet.dict" ;;
  esac
}

# Seeds of a target: its own corpus, or one it shares.
seed_dir() {
  case "$1" in
    frame_cutter) echo "tests/fuzz/corpus/tracker_stream" ;;
    *) echo "tests/fuzz/corpus/$1" ;;
  esac
}

echo "== configuring $build (clang-14, libFuzzer, ASan+UBSan)" >&2
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=Debug -DZAMU_SANITIZE=address -DZAMU_FUZZ=ON -DZAMU_WERROR=ON \
  -DCMAKE_C_FLAGS="-O1 -fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" >/dev/null
# A target whose pieces are not in the tree yet has no program; it is reported, not fuzzed.
buildable=()
for target in "${targets[@]}"; do
  grep -qx "$target" "$build/tests/fuzz/targets.txt" && buildable+=("${target}_fuzzer")
done
[ ${#buildable[@]} -gt 0 ] && cmake --build "$build" -j"$jobs" --target "${buildable[@]}"

mkdir -p "$build/fuzz-artifacts"
summary=()
failed=0
for target in "${targets[@]}"; do
  program="$build/tests/fuzz/${target}_fuzzer"
  corpus="$build/fuzz-corpus/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$corpus"
  rm -f "$build/fuzz-artifacts/$target-"*
  if ! grep -qx "$target" "$build/tests/fuzz/targets.txt"; then
    summary+=("$(printf '%-20s not built (its pieces are missing)' "$target")")
    failed=1
    continue
  fi
  echo "== fuzzing $target for ${seconds}s" >&2
  start=$(date +%s%N)
  status=0
  # shellcheck disable=SC2046  # the flags are words on purpose
  "$program" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" $(target_flags "$target") \
    "$corpus" "$(seed_dir "$target")" >"$log" 2>&1 || status=$?
  elapsed=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  crashes=$(grep -c 'Test unit written to' "$log" || true)
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -m1 -A30 -E '^==[0-9]+==ERROR|^(tracker [a-z]+|encoding converter|console): |runtime error' \
      "$log" >&2 || tail -30 "$log" >&2
  fi
  summary+=("$(printf '%-20s %10s executions in %6s s (%s exec/s), %s crashes, exit %d' \
    "$target" "${runs:-?}" "$elapsed" "${rate:-?}" "$crashes" "$status")")
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
ls "$build/fuzz-artifacts" 2>/dev/null | sed 's/^/crash input: /'
exit "$failed"
