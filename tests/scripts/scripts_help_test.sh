#!/usr/bin/env bash
# Every script answers --help (and -h) at once: the text of its header and exit status 0, before
# any set-up. The scripts run from a copy of the tree's scripts, with every program that sets
# anything up (apt-get, cmake, npm, Wine, ...) replaced by one that only notes that it was called.
#   scripts_help_test.sh SOURCE_DIR
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/stubs" "$work/tree"
for program in apt-get sudo dpkg dpkg-query cmake ctest make npm node wine wineboot wineserver \
  git curl clang-14 i686-w64-mingw32-gcc-posix; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$program" "$work" >"$work/stubs/$program"
  chmod +x "$work/stubs/$program"
done
(cd "$source_dir" && find scripts tests -name '*.sh' -not -path '*/node_modules/*' \
  -exec cp --parents {} "$work/tree" \;)
(cd "$work/tree" && find . | sort) >"$work/before"

scripts=$(cd "$work/tree" && find scripts tests -name '*.sh' | sort)
[ -n "$scripts" ] || fail "no scripts found under $source_dir"
for script in $scripts; do
  for flag in --help -h; do
    rm -f "$work/called"
    status=0
    (cd "$work/tree" && PATH=$work/stubs:/usr/bin:/bin timeout 20 bash "$script" "$flag") \
      >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" -ne 0 ]; then
      fail "$script $flag exited with $status: $(cat "$work/err")"
      continue
    fi
    [ -s "$work/out" ] || fail "$script $flag printed nothing on stdout"
    [ -s "$work/err" ] && fail "$script $flag wrote on stderr: $(cat "$work/err")"
    [ -f "$work/called" ] && fail "$script $flag set things up first: $(cat "$work/called")"
    if grep -nE '^(#|set -|cd |\s*$)' "$work/out" | grep -vE '^[0-9]+:\s*$' | grep -q .; then
      fail "$script $flag printed script lines: $(grep -nE '^(#|set -|cd )' "$work/out")"
    fi
  done
done
(cd "$work/tree" && find . | sort) >"$work/after"
cmp -s "$work/before" "$work/after" ||
  fail "--help made files: $(comm -13 "$work/before" "$work/after" | tr '\n' ' ')"
[ "$failures" -eq 0 ] || exit 1
echo "$(echo "$scripts" | wc -w) scripts answer --help at once"
