#!/bin/sh
# zamu-tracker.exe under Wine as a program of its own, for a test driver that starts "the
# tracker" by one path: ZAMU_WINE_RUN (scripts/win32/wine-run.sh) and ZAMU_TRACKER_EXE name
# them. Its output comes as it is written, and SIGINT to it is the console's Ctrl-C.
#   ZAMU_WINE_RUN=... ZAMU_TRACKER_EXE=... tracker_exe.sh ARGUMENTS...
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
exec "$ZAMU_WINE_RUN" --live "$ZAMU_TRACKER_EXE" "$@"
