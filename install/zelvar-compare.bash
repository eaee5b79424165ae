# bash completion of zelvar-compare: its options, and the two reports (*.json) it compares.
_zelvar_compare() {
  local current="${COMP_WORDS[COMP_CWORD]}"
  local previous="${COMP_WORDS[COMP_CWORD - 1]}"
  local options="-h --help -V --version --tolerance --frames"
  case "${previous}" in
    --tolerance | --frames)
      COMPREPLY=()
      return ;;
  esac
  if [[ "${current}" == -* ]]; then
    COMPREPLY=($(compgen -W "${options}" -- "${current}"))
  else
    COMPREPLY=($(compgen -f -X '!*.json' -- "${current}") $(compgen -d -- "${current}"))
  fi
}
complete -o filenames -F _zelvar_compare zelvar-compare
