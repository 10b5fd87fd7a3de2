#!/usr/bin/env bash
# The suites as they run on a user's busy machine: another program holds the tools' default
# ports (127.0.0.1:7000, 7001 and 8080 over TCP, 3333 and 3334 over UDP) and a busy loop runs on
# every core, while scripts/test.sh runs the suites. Each run's closing line is printed again at
# the end; the exit status is non-zero when any run failed.
#
#   scripts/test-under-load.sh [--runs N] [--ports-only] [SUITE...]   (default: normal asan, once)
#
#   --runs N       N runs in a row
#   --ports-only   hold the ports but leave the cores alone
#
# A port that some other program already holds stays held by it: the tests must pass either way.
# Restricting the whole thing to two cores: taskset -c 0,1 scripts/test-under-load.sh
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
runs=1
busy=1
suites=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --runs) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "test-under-load.sh: --runs needs a number" >&2; exit 2; }
            runs=$2; shift ;;
    --ports-only) busy=0 ;;
    -*) echo "test-under-load.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) suites+=("$1") ;;
  esac
  shift
done
[ ${#suites[@]} -eq 0 ] && suites=(normal asan)

started=()
stop_load() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT

# The ports, held by a program that is not the tests: bound and listening, never answering.
ready=$(mktemp)
python3 -c '
import errno, socket, sys, time
held = []
for kind, port in (("tcp", 7000), ("tcp", 7001), ("tcp", 8080), ("udp", 3333), ("udp", 3334)):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM if kind == "tcp" else socket.SOCK_DGRAM)
    try:
        s.bind(("127.0.0.1", port))
        if kind == "tcp":
            s.listen(16)
        held.append(s)
        print("holding %s 127.0.0.1:%d" % (kind, port))
    except OSError as e:
        if e.errno != errno.EADDRINUSE:
            raise
        print("%s 127.0.0.1:%d: another program holds it already" % (kind, port))
sys.stdout.flush()
with open(sys.argv[1], "w") as f:
    f.write("ready\n")
while True:
    time.sleep(3600)
' "$ready" &
started+=($!)
until grep -q ready "$ready"; do
  kill -0 "${started[0]}" 2>/dev/null || { echo "test-under-load.sh: the port holder failed" >&2; exit 1; }
  sleep 0.1
done
rm -f "$ready"

# A busy loop on every core this script may use.
if [ "$busy" -eq 1 ]; then
  cores=$(nproc)
  for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    started+=($!)
  done
  echo "a busy loop on each of $cores cores"
fi

closing=()
overall=0
for run in $(seq "$runs"); do
  echo "== loaded run $run of $runs: scripts/test.sh ${suites[*]}"
  log=$(mktemp)
  status=0
  scripts/test.sh "${suites[@]}" 2>&1 | tee "$log" || status=$?
  closing+=("run $run: $(tail -1 "$log")")
  rm -f "$log"
  [ "$status" -eq 0 ] || overall=1
done
echo
printf '%s\n' "${closing[@]}"
exit "$overall"
