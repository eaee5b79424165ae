#!/usr/bin/env python3
"""pip installs the checkout, copied to a folder whose path holds a space, into a fresh venv that
sees Debian's packages, offline, and the installed zelvar runs a rig as the build's zelvar-rig
does.

    pip_install.py <work folder> <zelvar-rig> <version> <node_modules of the build>
"""

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]
SCENE = "examples/tail_by_index.json"


def run(command, **options):
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          check=False, **options)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} exited with {done.returncode}:\n"
                 f"{done.stdout}\n{done.stderr}")
    return done.stdout


def main():
    work, rig, version, node_modules = Path(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    shutil.rmtree(work, ignore_errors=True)
    # The checkout as a fresh clone has it: no build folders, nothing a pip build left. Its path
    # holds a space, which every step of the build (the man page's included) must take.
    source = work / "checkout with a space"
    shutil.copytree(SOURCE_DIR, source, symlinks=True, ignore=shutil.ignore_patterns(
        ".git", "build", "build-*", "_skbuild", "dist", "*.egg-info", "node_modules",
        "__pycache__", ".mypy_cache"))
    venv = work / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", venv])
    python = venv / "bin" / "python"
    # Offline: the build backend and numpy are Debian's, the viewer's npm packages the build's
    # (named in the environment, not in CMAKE_ARGS, which is split at spaces).
    environment = {**os.environ, "ZELVAR_VIEWER_NODE_MODULES": node_modules,
                   "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
    run([python, "-m", "pip", "install", "--no-build-isolation", source], env=environment)

    # One wheel for every CPython: no Python extension in it, so its tag names no Python ABI.
    run([python, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "-w", work / "wheel",
         source], env=environment)
    wheels = [path.name for path in (work / "wheel").glob("zelvar-*.whl")]
    if len(wheels) != 1 or "-py3-none-linux_" not in wheels[0]:
        sys.exit(f"pip wheel made {wheels}, not one py3-none wheel")

    shown = run([python, "-m", "pip", "show", "zelvar"])
    if "Requires: numpy" not in shown or f"Version: {version}" not in shown:
        sys.exit(f"pip show zelvar:\n{shown}")

    # From a folder of its own, so that nothing of the checkout is on the path.
    script = ("import sys, zelvar\n"
              "print(zelvar.__file__)\n"
              "print(zelvar.__version__)\n"
              f"rig = zelvar.Rig(sys.argv[1])\n"
              "rig.write_json(sys.argv[2])\n")
    installed_json, built_json = work / "installed.json", work / "built.json"
    scene = SOURCE_DIR / SCENE
    module, module_version = run([python, "-c", script, scene, installed_json],
                                 cwd=work).splitlines()
    if not Path(module).is_relative_to(venv):
        sys.exit(f"zelvar was imported from {module}, not from the venv")
    if module_version != version:
        sys.exit(f"zelvar.__version__ is {module_version}, not {version}")
    run([rig, scene, "--quiet", "--json", built_json], cwd=work)
    installed, built = (json.loads(path.read_text()) for path in (installed_json, built_json))
    if installed != built:
        sys.exit(f"the installed package's report {installed_json} differs from zelvar-rig's "
                 f"{built_json}")

    # The installed package's annotations and py.typed give mypy its types.
    run(["mypy", "--python-executable", python, "--config-file", SOURCE_DIR / "pyproject.toml",
         "--cache-dir", work / "mypy_cache", SOURCE_DIR / "examples" / "python"], cwd=work)
    shutil.rmtree(source)


if __name__ == "__main__":
    main()
