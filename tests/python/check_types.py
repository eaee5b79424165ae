#!/usr/bin/env python3
"""The package's types: mypy (strict) passes on the package and on examples/python, the stub of
_native matches the built module (stubtest), and stubgen's own stub of it is valid Python.

    check_types.py <the build's python folder> <work folder>
"""

import ast
import os
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parents[2]


def run(command, **options):
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          check=False, **options)
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} exited with {done.returncode}:\n"
                 f"{done.stdout}\n{done.stderr}")


def main():
    package_root, work = Path(sys.argv[1]), Path(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    environment = {**os.environ, "MYPYPATH": str(package_root), "PYTHONPATH": str(package_root)}
    mypy = ["mypy", "--config-file", SOURCE_DIR / "pyproject.toml", "--cache-dir", work / "cache"]
    run([*mypy, "-p", "zelvar"], env=environment, cwd=work)
    run([*mypy, SOURCE_DIR / "examples" / "python"], env=environment, cwd=work)
    run(["stubtest", "--mypy-config-file", SOURCE_DIR / "pyproject.toml", "--allowlist",
         SOURCE_DIR / "python" / "stubtest_allowlist.txt", "zelvar._native"],
        env=environment, cwd=work)
    run(["stubgen", "-p", "zelvar._native", "-o", work / "stubgen"], env=environment, cwd=work)
    generated = work / "stubgen" / "zelvar" / "_native.pyi"
    try:
        ast.parse(generated.read_text(), str(generated))
    except SyntaxError as error:
        sys.exit(f"stubgen's stub of the module is not valid Python: {error}")


if __name__ == "__main__":
    main()
