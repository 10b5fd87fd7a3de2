#!/usr/bin/env bash
# cmake --install puts zamu-host and zamu-tracker in PREFIX/bin, zamu.xtra in PREFIX/lib/zamu,
# their manual pages in PREFIX/share/man/man1 and their bash completion where bash-completion
# looks; the installed zamu-host loads the installed xtra, and ZAMU_XTRA or --xtra override it.
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/zamu-host bin/zamu-tracker lib/zamu/zamu.xtra share/man/man1/zamu-host.1 \
  share/man/man1/zamu-tracker.1 share/bash-completion/completions/zamu-host \
  share/bash-completion/completions/zamu-tracker; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
unset ZAMU_XTRA

"$prefix/bin/zamu-host" --version | grep -q '^zamu-host [0-9.]* (commit ' || fail "zamu-host --version"
"$prefix/bin/zamu-tracker" --version | grep -q '^zamu-tracker [0-9.]* (commit ' ||
  fail "zamu-tracker --version"

out=$("$prefix/bin/zamu-host" -e 'v = new()' -e 'put v.DirectorCode')
[ "$out" = '-- "UTF-8"' ] || fail "the installed zamu-host answered '$out'"

# The installed tracker and host together: ten events, the first a connection opened.
"$prefix/bin/zamu-tracker" serve --port 0 --seconds 20 >"$prefix/serve.out" &
tracker=$!
for _ in $(seq 200); do grep -q '^listening on ' "$prefix/serve.out" && break; sleep 0.05; done
address=$(sed -n 's/^listening on //p' "$prefix/serve.out")
[ -n "$address" ] || fail "zamu-tracker did not announce its address"
events=$("$prefix/bin/zamu-host" --json --count 10 "$address" 2>/dev/null)
kill "$tracker"; wait "$tracker" || true
[ "$(echo "$events" | wc -l)" -eq 10 ] || fail "expected 10 events, got: $events"
[ "$(echo "$events" | head -1)" = '{"CMD":0,"CID":1}' ] || fail "first event: $events"

# The installed xtra is the one loaded: spoil it and the message names it.
echo "not a library" >"$prefix/lib/zamu/zamu.xtra"
if "$prefix/bin/zamu-host" -e 'put 1' 2>"$prefix/err"; then fail "a spoilt xtra loaded"; fi
grep -q "cannot load the xtra $prefix/bin/../lib/zamu/zamu.xtra" "$prefix/err" ||
  fail "unexpected message: $(cat "$prefix/err")"

# ZAMU_XTRA and --xtra name another one.
good=$(dirname "$build/module/zamu.xtra")/zamu.xtra
out=$(ZAMU_XTRA=$good "$prefix/bin/zamu-host" -e 'put 1')
[ "$out" = '-- 1' ] || fail "ZAMU_XTRA was not used"
out=$("$prefix/bin/zamu-host" --xtra "$good" -e 'put 2')
[ "$out" = '-- 2' ] || fail "--xtra was not used"
echo "installed tools work"
