#!/usr/bin/env bash
# Rewrites tests/runner/expected/<library>/<example>.txt: the table zelvar-rig prints for each
# example with each plug-in library. Run from the repository root, through the build target
# regenerate-runner-expected; review the difference before committing it.
set -euo pipefail
rig="$1"
IFS=',' read -r -a plugins <<< "$2"
for entry in "${plugins[@]}"; do
  library="${entry%%=*}"
  path="${entry#*=}"
  mkdir -p "tests/runner/expected/${library}"
  for example in examples/*.json; do
    name="$(basename "${example}" .json)"
    "${rig}" "${example}" --plugin "${path}" > "tests/runner/expected/${library}/${name}.txt"
    echo "wrote tests/runner/expected/${library}/${name}.txt"
  done
done
