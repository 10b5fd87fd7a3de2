# What the win32 shell tests share, sourced by them (a library, not a script): a work folder
# removed at the end (KEEP_WORK=1 keeps it and names it), the programs they started stopped at
# the end (their pids in the array `started`), a failure that says why, a wait with a deadline.
work=$(mktemp -d)
started=()
chain_cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap chain_cleanup EXIT

fail() {
  echo "$1" >&2
  exit 1
}

# Waits up to a minute for the file to hold a line matching the extended regex.
wait_for() {  # file, regex
  local _
  for _ in $(seq 600); do
    grep -Eq "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Drops a pid from `started` once the test has waited for it itself.
forget() {  # pid
  local kept=() pid
  for pid in "${started[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  started=("${kept[@]}")
}
