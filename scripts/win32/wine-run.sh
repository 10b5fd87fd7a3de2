#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests and tools: no debug chatter, no
# display, a prefix of the project's own (ZAMU_WINEPREFIX, by default one per user in the cache
# directory), created once. A persistent wineserver keeps later starts fast.
#   scripts/win32/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
export WINEDEBUG=-all
export WINEPREFIX=${ZAMU_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/zamu-wine}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Many tests start at once: one of them makes the prefix, the others wait for it.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Keep the server (and with it the prefix's services) alive between programs for a minute.
wineserver -p60 >/dev/null 2>&1 || true
exec wine "$@"
