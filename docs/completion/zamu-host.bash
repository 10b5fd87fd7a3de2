# bash completion for zamu-host: its options, and file names after --script and --xtra.
_zamu_host() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev="" i
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local IFS=$'\n'
  case $prev in
    --script) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --xtra) COMPREPLY=($(compgen -f -X '!*.xtra' -- "$cur") $(compgen -d -- "$cur")); return ;;
    --count | --duration | -e) COMPREPLY=(); return ;;  # a number, a statement
  esac
  # Every word after "--" is an address.
  for ((i = 1; i < COMP_CWORD; i++)); do [ "${COMP_WORDS[i]}" = -- ] && return; done
  [[ $cur == -* ]] && COMPREPLY=($(IFS=' ' compgen -W "--json --count --duration --changes
    --reconnect --view --console --script -e --xtra --help --version --" -- "$cur"))
}
complete -F _zamu_host zamu-host
