#!/usr/bin/env bash
# The main job, on a fresh Debian machine too: installs what building needs, builds the module
# and both tools (build-tools/, the first time only), then runs zamu-host against the built-in
# synthetic tracker for ten seconds. Arguments go to zamu-host instead:
#
#   scripts/run.sh                          # ten seconds of events from the built-in tracker
#   scripts/run.sh --count 20 --json        # any zamu-host options
#   scripts/run.sh 127.0.0.1:7000           # a tracker of your own (zamu-tracker serve)
#   scripts/run.sh --help                   # this text and zamu-host's own help, at once
#
# The tools stay in build-tools/tools/zamu-host/zamu-host and build-tools/tools/zamu-tracker/
# zamu-tracker; `cmake --install build-tools --prefix ~/.local` puts them on the PATH.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tools
host=$build/tools/zamu-host/zamu-host

# Help comes at once, before anything is installed or built: zamu-host's own once it is built.
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  echo
  if [ -x "$host" ]; then
    exec "$host" --help
  fi
  echo "zamu-host's own options: run scripts/run.sh once to build it, then $host --help."
  exit 0
fi

scripts/install-deps.sh build
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "building, first time only..." >&2
  cmake --preset tools-only >/dev/null
fi
if [ -t 2 ]; then
  # The build's own progress, on one line.
  cmake --build --preset tools-only -j"$(nproc)" 2>&1 | while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then printf '\r  building %3s%%' "${BASH_REMATCH[1]}" >&2; fi
    if [[ $line == *error* ]]; then printf '\n%s\n' "$line" >&2; fi
  done
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "build failed; see: cmake --build --preset tools-only" >&2; exit 1; }
  printf '\r\033[K' >&2
else
  cmake --build --preset tools-only -j"$(nproc)" >/dev/null
fi

[ $# -eq 0 ] && set -- --duration 10
exec "$host" "$@"
