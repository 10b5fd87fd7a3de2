#!/usr/bin/env bash
# Runs every benchmark in a Release build (build-release) and prints one table: each figure of
# the module beside its baseline from the same run, their ratio (module / baseline) and the unit.
# Takes about four minutes; run it on an otherwise idle machine. BENCH_JOBS sets the build's
# parallelism (default: every core).
#
#   scripts/bench.sh            (no arguments; --help prints this)
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") ;;
  -h | --help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "bench.sh: unknown argument $1 (it takes none; see --help)" >&2; exit 2 ;;
esac

scripts/install-deps.sh build bench
cmake --preset release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release -j"${BENCH_JOBS:-$(nproc)}" \
  --target zamu_bench_pieces zamu_bench_loopback zamu_bench_tuio zamu_bench_relay zamu_bench_view \
  zamu_bench_scale \
  >/dev/null

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
echo "== in-process pieces (Google Benchmark)" >&2
build-release/bench/zamu_bench_pieces >>"$rows"
echo "== end to end over loopback" >&2
build-release/bench/zamu_bench_loopback >>"$rows"
echo "== zamu-tracker tuio" >&2
build-release/bench/zamu_bench_tuio >>"$rows"
echo "== zamu-tracker relay and its filter stage" >&2
build-release/bench/zamu_bench_relay >>"$rows"
echo "== the live page's cost to delivery" >&2
build-release/bench/zamu_bench_view >>"$rows"
echo "== growth beside the select reactor, and at scale" >&2
build-release/bench/zamu_bench_scale >>"$rows"

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
echo
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}; build: Release; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
awk -F'\t' '
  /^#/ { sub(/^# */, ""); notes[++n] = $0; next }
  NF == 5 {
    rows++
    for (c = 1; c <= 5; c++) { cell[rows, c] = $c; if (length($c) > width[c]) width[c] = length($c) }
  }
  END {
    split("figure module baseline ratio unit", head, " ")
    for (c = 1; c <= 5; c++) if (length(head[c]) > width[c]) width[c] = length(head[c])
    line = "|"; rule = "|"
    for (c = 1; c <= 5; c++) {
      line = line sprintf(" %-" width[c] "s |", head[c])
      dashes = sprintf("%" width[c] "s", ""); gsub(/ /, "-", dashes)
      rule = rule (c >= 2 && c <= 4 ? " " substr(dashes, 2) ": |" : " " dashes " |")
    }
    print line; print rule
    for (r = 1; r <= rows; r++) {
      line = "|"
      for (c = 1; c <= 5; c++) {
        align = (c >= 2 && c <= 4) ? "" : "-"
        line = line sprintf(" %" align width[c] "s |", cell[r, c])
      }
      print line
    }
    print ""
    for (i = 1; i <= n; i++) print "- " notes[i]
  }
' "$rows"
