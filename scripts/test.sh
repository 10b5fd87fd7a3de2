#!/usr/bin/env bash
# Every test, on a fresh Debian machine too: installs what is missing, configures, builds and
# runs the suites, quietly. Each suite prints one line; a failure is printed in full; the run
# ends with "N passed, M failed, K skipped" and exits non-zero when anything failed. A skipped
# test (one that says why it cannot run here) is counted apart, never as passed.
#
#   scripts/test.sh [SUITE...]      (default: every suite, in this order)
#
# Suites:
#   normal   every test (RelWithDebInfo build in build/)
#   win32    the 32-bit Windows DLL and zamu-host.exe (build-win32/), their suites under Wine and
#            the end-to-end test against the normal build's Linux tools (run after normal)
#   release  scripts/release.sh twice (the same bytes both times), then its zip under Wine in
#            a fresh prefix and its Debian package with lintian and dpkg (tests/release/)
#   asan     the normal suite under AddressSanitizer and UndefinedBehaviorSanitizer, leaks checked
#   tsan     the normal suite under ThreadSanitizer
#   fuzz     each fuzz target for 5 seconds (scripts/fuzz.sh)
#
# Logs of each step are kept in build-logs/. On a terminal the build shows its progress.
set -euo pipefail
cd "$(dirname "$0")/.."

all_suites=(normal win32 release asan tsan fuzz)
usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }  # the comment block above

suites=()
for arg in "$@"; do
  case "$arg" in
    -h | --help) usage; exit 0 ;;
    -*) echo "test.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
    *) [[ " ${all_suites[*]} " == *" $arg "* ]] || { echo "test.sh: unknown suite $arg" >&2; exit 2; }
       suites+=("$arg") ;;
  esac
done
[ ${#suites[@]} -eq 0 ] && suites=("${all_suites[@]}")

jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"
[ -t 1 ] && terminal=1 || terminal=0
passed_total=0
failed_total=0
skipped_total=0
summary=()

note() { printf '%s\n' "$*"; }
seconds_since() { echo $(($(date +%s) - $1)); }

# Runs a command with its output in a log; on a terminal the "[ NN%]" lines of a build show as
# one line of progress. Prints the log's end on failure.
logged() {  # label, log file, command...
  local label=$1 log=$2
  shift 2
  local status=0
  if [ "$terminal" -eq 1 ]; then
    "$@" 2>&1 | tee "$log" | while IFS= read -r line; do
      if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then printf '\r  %s %3s%%' "$label" "${BASH_REMATCH[1]}"; fi
    done
    status=${PIPESTATUS[0]}
    printf '\r\033[K'
  else
    "$@" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    note "  $label failed (exit $status); the end of $log:"
    grep -E -m40 'error|Error|FAILED' "$log" | sed 's/^/    /' || true
    tail -40 "$log" | sed 's/^/    /'
  fi
  return "$status"
}

# The output of every failed test in a ctest log: from its result line to the next result line.
failed_test_output() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#/ { printing = ($0 ~ /\*\*\*|Not Run|Failed|Timeout/ && $0 !~ /\*\*\*Skipped/) }
    /^The following tests (FAILED|did not run)/ { printing = ($0 ~ /FAILED/) }
    printing { print "    " $0 }
  ' "$1"
}

# The skipped tests of a ctest log, by name; each says why in the build's
# Testing/Temporary/LastTest.log.
skipped_test_reasons() {
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*Skipped .*/    skipped: \1/p' "$1"
}

ctest_suite() {  # suite name, preset, environment assignments...
  local name=$1 preset=$2
  shift 2
  local start passed failed skipped total status=0 log="$logs/$name-test.log"
  start=$(date +%s)
  logged "$name: configure" "$logs/$name-configure.log" cmake --preset "$preset" -DZAMU_WERROR=ON ||
    return 1
  logged "$name: build" "$logs/$name-build.log" cmake --build --preset "$preset" -j"$jobs" || return 1
  local built
  built=$(seconds_since "$start")
  env "$@" ctest --preset "$preset" -j"$jobs" >"$log" 2>&1 || status=$?
  total=$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of.*/\1/p' "$log" | tail -1)
  if [ -z "$total" ]; then
    note "  $name: ctest did not finish (exit $status); the end of $log:"
    tail -40 "$log" | sed 's/^/    /'
    failed_total=$((failed_total + 1))
    summary+=("$(printf '%-7s did not finish' "$name")")
    return 1
  fi
  # ctest counts a skipped test among the passed ones; its result line ends "***Skipped".
  skipped=$(grep -c -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped +[0-9.]+ sec$' "$log" || true)
  passed=$((total - failed - skipped))
  passed_total=$((passed_total + passed))
  failed_total=$((failed_total + failed))
  skipped_total=$((skipped_total + skipped))
  [ "$failed" -gt 0 ] && failed_test_output "$log"
  [ "$skipped" -gt 0 ] && skipped_test_reasons "$log"
  summary+=("$(printf '%-7s %5d passed, %d failed, %d skipped  (build %d s, tests %d s)' \
    "$name" "$passed" "$failed" "$skipped" "$built" "$(($(seconds_since "$start") - built))")")
  [ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
}

# The release checks print PASS, FAIL or SKIP lines (tests/release/check_release.sh).
release_suite() {
  local start log="$logs/release.log" status=0 passed failed skipped
  start=$(date +%s)
  tests/release/check_release.sh >"$log" 2>&1 || status=$?
  passed=$(grep -c '^PASS ' "$log" || true)
  failed=$(grep -c '^FAIL ' "$log" || true)
  skipped=$(grep -c '^SKIP ' "$log" || true)
  if [ "$status" -ne 0 ]; then
    [ "$failed" -eq 0 ] && failed=1
    note "  release failed (exit $status):"
    grep '^FAIL ' "$log" | sed 's/^/    /' || tail -40 "$log" | sed 's/^/    /'
  fi
  sed -n 's/^SKIP \([^:]*\):.*/    skipped: \1/p' "$log"
  passed_total=$((passed_total + passed))
  failed_total=$((failed_total + failed))
  skipped_total=$((skipped_total + skipped))
  summary+=("$(printf '%-7s %5d passed, %d failed, %d skipped  (checks, %d s)' "release" "$passed" \
    "$failed" "$skipped" "$(seconds_since "$start")")")
  [ "$status" -eq 0 ]
}

fuzz_suite() {
  local start log="$logs/fuzz.log" status=0
  start=$(date +%s)
  scripts/fuzz.sh --seconds 5 >"$log" 2>&1 || status=$?
  # One line a target after "== fuzz summary": a target passed when it ran with no crash.
  local passed failed
  read -r passed failed < <(awk '
    /^== fuzz summary$/ { summary = 1; next }
    summary && NF { if ($0 ~ /, 0 crashes, exit 0$/) passed++; else failed++ }
    END { print passed + 0, failed + 0 }' "$log")
  if [ "$status" -ne 0 ]; then
    [ "$failed" -eq 0 ] && failed=1
    note "  fuzz failed (exit $status):"
    sed 's/^/    /' "$log" | tail -60
  fi
  passed_total=$((passed_total + passed))
  failed_total=$((failed_total + failed))
  summary+=("$(printf '%-7s %5d passed, %d failed, 0 skipped  (targets, %d s)' "fuzz" "$passed" "$failed" \
    "$(seconds_since "$start")")")
  [ "$status" -eq 0 ]
}

start=$(date +%s)
note "== setting up (packages that are missing)"
# The Windows toolchain first: installing Wine's 32-bit half upgrades some 64-bit packages.
if [[ " ${suites[*]} " == *" win32 "* || " ${suites[*]} " == *" release "* ]]; then
  scripts/install-deps.sh win32
fi
scripts/install-deps.sh build test bench fuzz
if [[ " ${suites[*]} " == *" release "* ]]; then
  scripts/install-deps.sh release
fi
scripts/install-browser-test-deps.sh
export ZAMU_REQUIRE_BROWSER_TEST=1  # here a missing browser or driver fails the browser test

overall=0
for suite in "${suites[@]}"; do
  note "== $suite"
  case "$suite" in
    normal) ctest_suite normal default || overall=1 ;;
    win32) logged "win32: ACE, libiconv, cpp-httplib" "$logs/win32-deps.log" \
             scripts/win32/build-deps.sh build-win32/deps &&
             logged "win32: Wine" "$logs/win32-wine.log" scripts/win32/wine-run.sh &&
             ctest_suite win32 win32 || overall=1 ;;
    asan) ctest_suite asan asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1 || overall=1 ;;
    tsan) ctest_suite tsan tsan "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1" || overall=1 ;;
    release) release_suite || overall=1 ;;
    fuzz) fuzz_suite || overall=1 ;;
  esac
done

note ""
printf '%s\n' "${summary[@]}"
note "$passed_total passed, $failed_total failed, $skipped_total skipped in $(seconds_since "$start") s"
[ "$overall" -eq 0 ] && [ "$failed_total" -eq 0 ]
