#!/usr/bin/env bash
# The whole test run on a fresh Debian machine: dependencies, build, every test through CTest,
# the same suite under AddressSanitizer with UndefinedBehaviorSanitizer (leak check included) and
# under ThreadSanitizer, then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

run_suite() {  # build directory, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}

echo "== build and test" >&2
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== AddressSanitizer + UndefinedBehaviorSanitizer" >&2
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZAMU_SANITIZE=address

echo "== ThreadSanitizer" >&2
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DZAMU_SANITIZE=thread

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzz targets, briefly" >&2
  scripts/fuzz.sh --seconds 5
fi
