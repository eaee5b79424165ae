#!/usr/bin/env bash
# The Debian package that `cpack -G DEB` makes, unpacked into a folder (dpkg-deb -x) as it would
# be installed under /usr. Skipped (exit 77) where dpkg-deb or lintian is missing.
#   debian_package_test.sh make <cpack> <build folder> <folder>   makes the package, unpacks it
#   debian_package_test.sh rig <folder> <built zelvar-rig> <source folder>
#   debian_package_test.sh python <folder> <python3> <source folder>
#   debian_package_test.sh control <folder> <ON: the Python package is in it>
#   debian_package_test.sh lintian <folder>
set -euo pipefail
step="$1"
folder="$2"
[ "${step}" != make ] || folder="$4"
for tool in dpkg-deb lintian; do
  if ! command -v "${tool}" >/dev/null; then
    echo "skipped: ${tool} is not installed (tools/install-packages installs it)"
    exit 77
  fi
done
root="${folder}/root"
fail() { echo "$*" >&2; exit 1; }

case "${step}" in
  make)
    cpack="$2"
    build="$3"
    rm -rf "${folder}" && mkdir -p "${folder}"
    "${cpack}" -G DEB -B "${folder}" --config "${build}/CPackConfig.cmake" \
      >"${folder}/cpack.log" 2>&1 || { cat "${folder}/cpack.log"; fail "cpack -G DEB failed"; }
    packages=("${folder}"/zelvar_*_*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] ||
      fail "cpack made no single zelvar_<version>_<architecture>.deb: ${packages[*]}"
    name="$(basename "${packages[0]}")"
    version="$(dpkg-deb -f "${packages[0]}" Version)"
    architecture="$(dpkg-deb -f "${packages[0]}" Architecture)"
    [ "${name}" = "zelvar_${version}_${architecture}.deb" ] || fail "the package is named ${name}"
    ln -sf "${name}" "${folder}/zelvar.deb"
    dpkg-deb -x "${packages[0]}" "${root}"
    [ -z "$(find "${root}" -mindepth 1 -maxdepth 1 ! -name usr)" ] ||
      fail "the package installs outside /usr: $(ls "${root}")"
    ;;
  rig)
    # The unpacked zelvar-rig runs an example with its default plug-in and with each by name,
    # from the package's own libraries, and reports what the build's does.
    built_rig="$3"
    source="$4"
    rig="${root}/usr/bin/zelvar-rig"
    for plugin in "" ZelvarSpline Zelvar; do
      options=()
      [ -z "${plugin}" ] || options=(--plugin "${plugin}")
      "${rig}" "${source}/examples/tail_by_index.json" "${options[@]}" -q --json - |
        sed '/"file":/d' >"${folder}/packaged.json"
      "${built_rig}" "${source}/examples/tail_by_index.json" "${options[@]}" -q --json - |
        sed '/"file":/d' >"${folder}/built.json"
      cmp -s "${folder}/packaged.json" "${folder}/built.json" ||
        fail "the packaged zelvar-rig ${options[*]} reports otherwise than the build's"
    done
    libraries="$(ldd "${rig}" | grep sicppsdk)"
    [[ "${libraries}" == *"${root}/usr/bin/../lib/libsicppsdk.so.0 "* ]] ||
      fail "the packaged zelvar-rig loads another sicppsdk: ${libraries}"
    ;;
  python)
    # With PYTHONPATH into the unpacked tree, Debian's python3 imports the package from it and
    # runs a rig, with the package's links to the plug-ins and to sicppsdk.
    python="$3"
    source="$4"
    site="${root}/usr/lib/python3/dist-packages"
    PYTHONPATH="${site}" PYTHONDONTWRITEBYTECODE=1 "${python}" - "${source}" "${site}" <<'PYTHON'
import os, sys
import zelvar
source, site = sys.argv[1], os.path.realpath(sys.argv[2])
assert os.path.realpath(zelvar.__file__).startswith(site), zelvar.__file__
for plugin in ("ZelvarSpline", "Zelvar"):
    rig = zelvar.Rig(os.path.join(source, "examples", "straight_spine.json"), plugin=plugin)
    assert rig.evaluate(1).quaternions.shape[0] > 0
# One sicppsdk is loaded: the package's link leads to the one in /usr/lib.
maps = {line.split()[-1] for line in open("/proc/self/maps") if "libsicppsdk" in line}
usr_lib = os.path.dirname(os.path.dirname(site))
assert maps == {os.path.realpath(os.path.join(usr_lib, "libsicppsdk.so.0"))}, maps
print("imported", zelvar.__file__, zelvar.__version__)
PYTHON
    ;;
  control)
    # The dependencies: dpkg-shlibdeps' (the C and C++ runtimes) and, with the Python package
    # (a third argument ON), python3 and python3-numpy, Blender suggested for the add-on.
    with_python="${3:-OFF}"
    info="$(dpkg-deb -I "${folder}/zelvar.deb")"
    depends="$(dpkg-deb -f "${folder}/zelvar.deb" Depends)"
    needed=("libc6 (>=" "libstdc++6 (>=")
    [ "${with_python}" != ON ] || needed+=("python3 (>=" "python3-numpy")
    for one in "${needed[@]}"; do
      [[ "${depends}" == *"${one}"* ]] || fail "Depends lacks ${one}: ${depends}"
    done
    if [ "${with_python}" = ON ]; then
      [ "$(dpkg-deb -f "${folder}/zelvar.deb" Suggests)" = blender ] ||
        fail "blender is not suggested:\n${info}"
    fi
    ;;
  lintian)
    # No error; warnings are printed for whoever reads the log.
    report="$(lintian "${folder}/zelvar.deb" 2>&1 || true)"
    echo "${report}"
    ! grep -q '^E: ' <<<"${report}" || fail "lintian reports errors"
    ;;
esac
