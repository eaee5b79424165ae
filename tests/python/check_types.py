#!/usr/bin/env python3
"""The package's types: mypy (strict) passes on the package and on examples/python.

    check_types.py <the build's python folder> <work folder>
"""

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


if __name__ == "__main__":
    main()
