# bash completion for zamu-tracker: its commands, each command's options, fault kinds and
# profiles, and file names where a command takes a file.
_zamu_tracker() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev="" command="" i
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local IFS=$'\n' commands="serve record replay tuio relay touch check dump help"
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac
  done
  if [ -z "$command" ]; then
    COMPREPLY=($(IFS=' ' compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --fault)
      COMPREPLY=($(IFS=' ' compgen -W "count-mismatch no-marker marker-in-samples cut-off" \
        -- "$cur")); return ;;
    --profile)  # a list with commas: complete its last name
      local before=""
      [[ $cur == *,* ]] && before=${cur%,*},
      COMPREPLY=($(IFS=' ' compgen -P "$before" -W "all 2Dcur 2Dobj 2Dblb" -- "${cur##*,}"))
      return ;;
    --port | --bind | --blobs | --fps | --seconds | --good-frames | --frames | --speed | \
      --listen | --timeout | --predict | --place)
      COMPREPLY=(); return ;;  # a number or an address
  esac
  local options
  case $command in
    serve) options="--port --bind --blobs --fps --seconds --fault --good-frames --drip -v
      --verbose" ;;
    record) options="--seconds --frames" ;;
    replay) options="--port --bind --speed --loop --seconds -v --verbose" ;;
    tuio) options="--listen --port --bind --profile --timeout --smooth -v --verbose" ;;
    relay) options="--port --bind --smooth --predict --place --timeout --seconds -v --verbose" ;;
    touch) options="--listen --port --token -v --verbose" ;;
    check) options="--seconds --frames --json --samples" ;;
    dump) options="--frames --json --samples" ;;
    help)
      [ "$COMP_CWORD" -eq $((i + 1)) ] &&
        COMPREPLY=($(IFS=' ' compgen -W "${commands% help}" -- "$cur"))
      return ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(IFS=$' \n' compgen -W "$options --help" -- "$cur"))
  elif [[ $command == record || $command == replay || $command == dump ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))  # the recording (record: after the address)
  fi
}
complete -F _zamu_tracker zamu-tracker
