# bash completion of zelvar-rig: its options, scene files (*.json) and the values some options take.
_zelvar_rig() {
  local current="${COMP_WORDS[COMP_CWORD]}"
  local previous="${COMP_WORDS[COMP_CWORD - 1]}"
  local options="--help --version --plugin --frame --frames --json --csv --svg --svg-rows --svg-overlay
    --plot --plot-vertebra --gltf --html --fps --gltf-up --metres-per-unit --warnings-as-errors
    --quiet --jobs --serve --port --gltf-skin --gltf-rest-frame --gltf-mesh --gltf-tube-radius
    --gltf-tube-sides --gltf-no-gizmos --gltf-no-curve"
  case "${previous}" in
    --plugin)
      # A plug-in by its name, or a library's path.
      COMPREPLY=($(compgen -W "ZelvarSpline Zelvar" -- "${current}") $(compgen -f -X '!*.so' -- "${current}")
                 $(compgen -d -- "${current}"))
      return ;;
    --gltf-up)
      COMPREPLY=($(compgen -W "Y Z" -- "${current}"))
      return ;;
    --gltf-mesh)
      # A tube, or a mesh file.
      COMPREPLY=($(compgen -W "tube" -- "${current}") $(compgen -f -X '!*.obj' -- "${current}")
                 $(compgen -d -- "${current}"))
      return ;;
    --frame | --frames | --svg-rows | --plot-vertebra | --fps | --metres-per-unit | --port | \
    --gltf-rest-frame | --gltf-tube-radius | --gltf-tube-sides | --jobs)
      COMPREPLY=()
      return ;;
    --json | --csv | --svg | --plot | --gltf | --html)
      COMPREPLY=($(compgen -f -- "${current}"))
      return ;;
  esac
  if [[ "${current}" == -* ]]; then
    COMPREPLY=($(compgen -W "${options}" -- "${current}"))
  else
    COMPREPLY=($(compgen -f -X '!*.json' -- "${current}") $(compgen -d -- "${current}"))
  fi
}
complete -o filenames -F _zelvar_rig zelvar-rig
