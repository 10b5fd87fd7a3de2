#!/usr/bin/env bash
# The README's examples use only what its own set-up installs: no nc, which a fresh Debian
# lacks. Its example of dump on a live tracker's raw bytes runs as written, against serve.
#   readme_examples_test.sh SOURCE_DIR ZAMU_TRACKER
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
readme=$1/README.md
tracker=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# Commands in the README's indented examples, with or without a "$ " prompt.
if grep -nE '^    (\$ )?([^#]*\| *)?(nc|netcat|ncat|socat|telnet) ' "$readme"; then
  fail "the README's examples use a program that its set-up does not install"
fi

work=$(mktemp -d)
tracker_pid=""
cleanup() {
  [ -n "$tracker_pid" ] && kill "$tracker_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$tracker" serve --port 0 --seconds 60 >"$work/serve.out" 2>&1 &
tracker_pid=$!
for _ in $(seq 400); do grep -q '^listening on ' "$work/serve.out" && break; sleep 0.05; done
address=$(sed -n 's/^listening on //p' "$work/serve.out")
[ -n "$address" ] || fail "zamu-tracker serve did not start: $(cat "$work/serve.out")"

example=$(grep -m1 -E '^    zamu-tracker dump - < /dev/tcp/' "$readme" | sed 's/ *#.*//; s/^ *//') ||
  fail "the README has no example of dump on a live tracker"
command=${example//127.0.0.1\/7000/${address/:/\/}}
command=${command/zamu-tracker dump/$tracker dump --frames 5}
out=$(timeout 60 bash -c "$command") || fail "'$command' failed: $out"
# A here-string, not a pipe: grep -q leaves at the first match, and a writer still writing
# would die of SIGPIPE, failing the pipe under pipefail.
grep -q '^frames 1-5 at bytes 0-[0-9]*: good' <<<"$out" || fail "'$command' printed: $out"
echo "the README's example ran: $example"
