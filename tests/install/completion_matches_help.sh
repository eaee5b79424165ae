#!/usr/bin/env bash
# A command's bash completion offers exactly the options its --help lists, short and long, and the
# values of the options that take a few.
#   completion_matches_help.sh <program> <completion script> <completion function>
set -euo pipefail
# Completions may match files by extended patterns (zelvar-merge's "!*.@(json|csv)"), as
# bash-completion's shell has them.
shopt -s extglob
program="$1"
source "$2"
function="$3"
name="$(basename "${program}")"

complete_words() {
  COMP_WORDS=("${name}" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  "${function}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# Option lines of --help begin with "  -x,--name" or "  --name".
from_help="$("${program}" --help | grep -oE '^  (-[A-Za-z],)?--[a-z-]+' | sed -e 's/^ *//' |
  tr ',' '\n' | sort)"
from_completion="$(complete_words -)"
if [ -z "${from_help}" ] || [ "${from_help}" != "${from_completion}" ]; then
  echo "the completion of ${name}'s options differs from --help's:"
  diff <(echo "${from_help}") <(echo "${from_completion}") || true
  exit 1
fi

# The values offered after an option: "<option> <word being typed>|<expected, sorted>".
case "${name}" in
  zelvar-rig) values=("--plugin Zel|Zelvar ZelvarSpline" "--gltf-up |Y Z") ;;
  *) values=() ;;
esac
for row in "${values[@]}"; do
  words="${row%%|*}"
  expected="${row#*|}"
  read -r option typed <<<"${words}"
  offered="$(complete_words "${option}" "${typed:-}" | tr '\n' ' ')"
  if [ "${offered}" != "${expected} " ]; then
    echo "${name} ${option} '${typed:-}' completes to: ${offered}"
    exit 1
  fi
done
