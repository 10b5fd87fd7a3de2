#!/usr/bin/env bash
# The bash completion offers every command and option the tools' --help lists, and only
# those; after --fault the fault kinds serve's help names; file names where a file goes.
#   completion_test.sh COMPLETION_DIR ZAMU_HOST ZAMU_TRACKER
set -euo pipefail
case "${1:-}" in -h | --help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p;}' "$0"; exit 0 ;; esac
dir=$1 host=$2 tracker=$3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
source "$dir/zamu-host.bash"
source "$dir/zamu-tracker.bash"

# What the completion offers for a command line whose last word is being typed.
offers() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort -u
}
# The options a help text names; -v and --verbose are one option, which replay's help names
# only as -v ("as for serve").
options_in() {
  grep -oE -- '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' | sed 's/^[^-]*//; /^-v$/{p;s/.*/--verbose/}' |
    sort -u
}
same() {  # what, expected, offered
  [ "$2" = "$3" ] || fail "$1: expected $(echo $2), offered $(echo $3)"
}

same "zamu-host -" "$( (echo --; "$host" --help | options_in) | sort -u)" \
  "$(offers _zamu_host zamu-host -)"
same "zamu-host -- -" "" "$(offers _zamu_host zamu-host -- -)"

commands=$("$tracker" --help | sed -n 's/^  zamu-tracker \([a-z][a-z]*\) .*/\1/p' | sort -u)
same "zamu-tracker" "$( (echo "$commands"; echo help; echo --help; echo --version) | sort -u)" \
  "$(offers _zamu_tracker zamu-tracker '')"
same "zamu-tracker help" "$commands" "$(offers _zamu_tracker zamu-tracker help '')"
for command in $commands; do
  same "zamu-tracker $command -" "$("$tracker" "$command" --help | options_in)" \
    "$(offers _zamu_tracker zamu-tracker "$command" -)"
done

kinds=$("$tracker" serve --help | sed -n 's/^      \([a-z][a-z-]*\)  .*/\1/p' | sort -u)
[ -n "$kinds" ] || fail "serve --help names no fault kind"
same "serve --fault" "$kinds" "$(offers _zamu_tracker zamu-tracker serve --fault '')"
same "tuio --profile 2Dcur,2Do" "2Dcur,2Dobj" \
  "$(offers _zamu_tracker zamu-tracker tuio --profile 2Dcur,2Do)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/run.ztr" "$work/zamu.xtra" "$work/notes.txt"
same "dump FILE" "$work/run.ztr" "$(offers _zamu_tracker zamu-tracker dump "$work/r")"
same "--xtra PATH" "$work/zamu.xtra" "$(offers _zamu_host zamu-host --xtra "$work/z")"
if [ "$failed" -eq 0 ]; then echo "the completion offers every command and option"; fi
exit "$failed"
