"""Builds the zelvar package with CMake, through scikit-build: the C library libzelvar, sicppsdk
and the plug-in libraries, installed into the package's folder by the CMake target
install-python beside the package's Python files.

The package is pure Python over the C library (ctypes): one wheel serves every CPython from 3.8
on, tagged py3-none-<platform> (the library is the platform's, the Python is any).
"""

import re
import sys
from pathlib import Path

from skbuild import setup
from skbuild.command.bdist_wheel import bdist_wheel


def project_version():
    """The version of the top-level CMakeLists.txt's project(), the project's one version."""
    text = (Path(__file__).parent / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Zelvar VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text).group(1)


class AnyPythonWheel(bdist_wheel):
    """A wheel for any CPython 3 on this platform: the package holds no Python extension."""

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform


setup(
    version=project_version(),
    packages=["zelvar"],
    package_dir={"zelvar": "python/zelvar"},
    cmdclass={"bdist_wheel": AnyPythonWheel},
    cmake_args=[
        "-DZELVAR_TESTS=OFF",
        "-DZELVAR_BENCH=OFF",
        # The package is installed at <prefix>/python/zelvar, where scikit-build looks for it.
        "-DZELVAR_PYTHON_INSTALL_DIR=python",
        f"-DZELVAR_PYTHON_EXECUTABLE={sys.executable}",
    ],
    cmake_install_target="install-python",
)
