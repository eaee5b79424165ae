#!/usr/bin/env bash
# The bash completion of zelvar-rig offers exactly the options its --help lists, and the values of
# --plugin and --gltf-up.  completion_matches_help.sh <zelvar-rig> <completion script>
set -euo pipefail
rig="$1"
source "$2"

complete_words() {
  COMP_WORDS=(zelvar-rig "$@")
  COMP_CWORD=$(($# ))
  COMPREPLY=()
  _zelvar_rig
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

from_help="$("${rig}" --help | grep -oE '^  (-h,)?--[a-z-]+' | sed -e 's/^ *//' -e 's/^-h,/-h\n/' |
  grep -v '^-h$' | sort)"
from_completion="$(complete_words --)"
if [ "${from_help}" != "${from_completion}" ]; then
  echo "the completion's options differ from --help's:"
  diff <(echo "${from_help}") <(echo "${from_completion}") || true
  exit 1
fi
[ "$(complete_words --plugin Zel | tr '\n' ' ')" = "Zelvar ZelvarSpline " ] || {
  echo "--plugin Zel completes to: $(complete_words --plugin Zel)"; exit 1; }
[ "$(complete_words --gltf-up '' | tr '\n' ' ')" = "Y Z " ] || {
  echo "--gltf-up completes to: $(complete_words --gltf-up '')"; exit 1; }
