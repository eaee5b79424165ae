#!/usr/bin/env bash
# The bash completion of zelvar-merge offers exactly the options its --help lists, short and long.
#   merge_completion_matches_help.sh <zelvar-merge> <completion script>
set -euo pipefail
shopt -s extglob
merge="$1"
source "$2"

COMP_WORDS=(zelvar-merge -)
COMP_CWORD=1
COMPREPLY=()
_zelvar_merge
from_completion="$(printf '%s\n' "${COMPREPLY[@]}" | sort)"
from_help="$("${merge}" --help | grep -oE '^  (-[a-zA-Z],)?--[a-z-]+' | sed -e 's/^ *//' |
  tr ',' '\n' | sort)"
if [ "${from_help}" != "${from_completion}" ]; then
  echo "the completion's options differ from --help's:"
  diff <(echo "${from_help}") <(echo "${from_completion}") || true
  exit 1
fi
