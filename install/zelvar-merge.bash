# bash completion of zelvar-merge: its options and chunk files (*.json, *.csv).
_zelvar_merge() {
  local current="${COMP_WORDS[COMP_CWORD]}"
  local previous="${COMP_WORDS[COMP_CWORD - 1]}"
  local options="-h --help -V --version -o --output -q --quiet"
  case "${previous}" in
    -o | --output)
      COMPREPLY=($(compgen -f -- "${current}"))
      return ;;
  esac
  if [[ "${current}" == -* ]]; then
    COMPREPLY=($(compgen -W "${options}" -- "${current}"))
  else
    COMPREPLY=($(compgen -f -X '!*.@(json|csv)' -- "${current}") $(compgen -d -- "${current}"))
  fi
}
complete -o filenames -F _zelvar_merge zelvar-merge
