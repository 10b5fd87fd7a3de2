#!/usr/bin/env bash
# The manual pages render without a warning, and each names every option its tool's --help
# lists (zamu-tracker's: every command too, each in a section of its own), and no option the
# tool does not know: the pages cannot fall behind the tools unnoticed.
#   manual_pages_test.sh MAN_DIR ZAMU_HOST ZAMU_TRACKER
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
man_dir=$1 host=$2 tracker=$3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The options a text names: words that start with - or -- and a letter.
options_in() { grep -oE -- '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' | sed 's/^[^-]*//' | sort -u; }
# A page's source as text: \- is a hyphen, and \c, \& and \| are no characters at all.
page_text() { sed -e 's/\\-/-/g' -e 's/\\[c&|]//g' "$1"; }

for page in zamu-host zamu-tracker; do
  file=$man_dir/$page.1
  [ -f "$file" ] || { fail "$file is missing"; continue; }
  warnings=$(groff -man -ww -z "$file" 2>&1) || fail "groff failed on $page.1"
  [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
      fail "man -l failed on $page.1"
    [ -z "$warnings" ] || fail "man -l warns about $page.1: $warnings"
  fi
done

check_options() {  # page, the tool's help text
  local page=$1 help=$2 option
  local in_page in_help
  in_page=$(page_text "$man_dir/$page.1" | options_in)
  in_help=$(options_in <<<"$help")
  for option in $in_help; do
    grep -qxF -- "$option" <<<"$in_page" || fail "$page.1 does not name $option, which --help lists"
  done
  for option in $in_page; do
    grep -qxF -- "$option" <<<"$in_help" || fail "$page.1 names $option, which --help does not list"
  done
}

check_options zamu-host "$("$host" --help)"$'\n-h'
# Every command's help, each options of its own; -h is the short --help that both accept.
help=$("$tracker" --help)
commands=$(sed -n 's/^  zamu-tracker \([a-z][a-z]*\) .*/\1/p' <<<"$help" | sort -u)
[ -n "$commands" ] || fail "zamu-tracker --help lists no command"
all=$help
for command in $commands; do
  all+=$'\n'$("$tracker" "$command" --help)
  grep -qx "\.SS $command" "$man_dir/zamu-tracker.1" ||
    fail "zamu-tracker.1 has no section for the command $command"
done
check_options zamu-tracker "$all"$'\n-h'
if [ "$failed" -eq 0 ]; then echo "both pages render cleanly and name every option"; fi
exit "$failed"
