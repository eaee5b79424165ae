"""Builds the zelvar package with CMake, through scikit-build: the module _native, sicppsdk and the
plug-in libraries, installed into the package's folder by the CMake target install-python."""

import re
import sys
from pathlib import Path

from skbuild import setup


def project_version():
    """The version of the top-level CMakeLists.txt's project(), the project's one version."""
    text = (Path(__file__).parent / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Zelvar VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text).group(1)


setup(
    version=project_version(),
    packages=["zelvar"],
    package_dir={"zelvar": "python/zelvar"},
    cmake_args=[
        "-DZELVAR_TESTS=OFF",
        "-DZELVAR_BENCH=OFF",
        "-DZELVAR_DOCS=OFF",
        # The package is installed at <prefix>/python/zelvar, where scikit-build looks for it.
        "-DZELVAR_PYTHON_INSTALL_DIR=python",
        f"-DZELVAR_PYTHON_EXECUTABLE={sys.executable}",
    ],
    cmake_install_target="install-python",
)
