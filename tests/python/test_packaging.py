"""The package installs where Debian's python3 finds it, and works from there."""

import os
import subprocess
import sys

import pytest

INSTALL_DIR = f"lib/python3.{sys.version_info.minor}/dist-packages"


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    cmake, build = os.environ.get("ZELVAR_CMAKE"), os.environ.get("ZELVAR_BUILD_DIR")
    if not cmake or not build:
        pytest.skip("ZELVAR_CMAKE and ZELVAR_BUILD_DIR do not name the build")
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run([cmake, "--install", build, "--prefix", prefix, "--component", "python"],
                   check=True, capture_output=True)
    return prefix


def test_the_default_prefix_installs_on_pythons_own_path():
    # cmake --install with the default prefix /usr/local puts the package here.
    assert os.path.join("/usr/local", INSTALL_DIR) in sys.path


def test_the_installed_library_is_one_file_that_finds_sicppsdk_beside_it(installed):
    # A zip or a wheel keeps no symbolic link; the run path keeps the package whole when moved.
    library = installed / INSTALL_DIR / "zelvar" / "libzelvar.so.0"
    assert library.is_file() and not library.is_symlink()
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True,
                             check=True).stdout
    assert "Library runpath: [$ORIGIN]" in dynamic, dynamic
    assert (installed / INSTALL_DIR / "zelvar" / "libsicppsdk.so").is_file()


def test_the_installed_package_runs_a_rig_as_the_build_trees(installed, source_dir, tmp_path):
    script = ("import sys, zelvar\n"
              f"rig = zelvar.Rig({str(source_dir / 'examples' / 'straight_spine.json')!r},"
              " plugin=sys.argv[1])\n"
              "print(zelvar.__file__, rig.plugin, rig.evaluate(1).quaternions.tobytes().hex())\n")
    import zelvar
    for plugin in ("ZelvarSpline", "Zelvar"):
        done = subprocess.run(
            [sys.executable, "-c", script, plugin], cwd=tmp_path, capture_output=True, text=True,
            env={**os.environ, "PYTHONPATH": str(installed / INSTALL_DIR)}, check=False)
        assert done.returncode == 0, done.stderr
        module, library, quaternions = done.stdout.split()
        assert module.startswith(str(installed / INSTALL_DIR / "zelvar"))
        assert library.startswith(str(installed / INSTALL_DIR / "zelvar" / "plugins"))
        expected = zelvar.Rig(source_dir / "examples" / "straight_spine.json", plugin=plugin)
        assert quaternions == expected.evaluate(1).quaternions.tobytes().hex()
