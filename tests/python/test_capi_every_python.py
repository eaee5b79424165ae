"""The loading layer (zelvar._capi) needs nothing but the standard library: from every CPython
the machine has, 3.8 on (pyenv's, where present), it opens a rig, evaluates it and gives the
runner's numbers bit for bit; so does the package that the Blender add-on's zip carries, out of
the zip's folder, with its own libraries alone."""

import json
import os
import struct
import subprocess
import zipfile
from pathlib import Path

import pytest

from conftest import SOURCE_DIR

PYENV_VERSIONS = Path(os.environ.get("PYENV_ROOT", Path.home() / ".pyenv")) / "versions"
MINORS = range(8, 14)
SCENE = "examples/tail_by_index.json"

# Run by the other Python: imports the layer alone (the package's __init__ needs numpy), fills
# ctypes arrays frame by frame and prints each frame's numbers as hexadecimal doubles.
CHILD = r"""
import ctypes, json, sys, types
package = types.ModuleType("zelvar")
package.__path__ = [sys.argv[1]]
sys.modules["zelvar"] = package
from zelvar import _capi
scene = _capi.Scene.read_file(sys.argv[2])
rig = _capi.Rig(scene, "ZelvarSpline")
frames = []
for frame in range(rig.first_frame, rig.last_frame + 1):
    capacity = 64
    numbers = (ctypes.c_double * (14 * capacity))()
    written = (ctypes.c_ubyte * capacity)()
    at = ctypes.addressof(numbers)
    info = rig.evaluate(frame, capacity, at, at + 24 * capacity, at + 56 * capacity,
                        at + 80 * capacity, at + 104 * capacity, ctypes.addressof(written))
    n = info.vertebra_count
    rows = lambda start, width: [numbers[start * capacity + i].hex() for i in range(width * n)]
    frames.append({"frame": frame, "names": rig.frame_names(), "position": rows(0, 3),
                   "quaternion": rows(3, 4), "scaling": rows(10, 3), "percentage": rows(13, 1),
                   "written": [bool(w) for w in written[:n]],
                   "warnings": rig.frame_warnings(info.warning_count)})
with open("/proc/self/maps") as maps:
    libraries = sorted({line.split()[-1] for line in maps
                        if "libzelvar" in line or "libsicppsdk" in line or "Zelvar" in line})
print(json.dumps({"numpy": "numpy" in sys.modules, "version": sys.version_info[:2],
                  "plugin": rig.plugin_version, "frames": frames, "libraries": libraries}))
"""


def bits(values):
    return [struct.pack("<d", float("nan") if v is None else v) for v in values]


def pyenv_python(minor):
    found = sorted(PYENV_VERSIONS.glob(f"3.{minor}.*/bin/python3"))
    if not found:
        pytest.skip(f"no CPython 3.{minor} in {PYENV_VERSIONS}")
    return found[-1]


@pytest.mark.parametrize("minor", MINORS, ids=lambda minor: f"3.{minor}")
def test_the_loading_layer_gives_the_runners_numbers(minor, runner_json):
    import zelvar
    assert_the_runners_numbers(pyenv_python(minor), minor, Path(zelvar.__file__).parent,
                               runner_json)


@pytest.mark.parametrize("minor", [8, 13], ids=lambda minor: f"3.{minor}")
def test_the_addon_zips_package_loads_from_its_folder(minor, runner_json, tmp_path):
    # The zip as the build makes it, unpacked as Blender's "Install add-on" unpacks it.
    build = os.environ.get("ZELVAR_BUILD_DIR")
    archive = Path(build or ".") / "blender" / "zelvar_blender.zip"
    if not archive.is_file():
        pytest.skip(f"no add-on zip at {archive}: ZELVAR_BUILD_DIR names the build")
    python = pyenv_python(minor)
    with zipfile.ZipFile(archive) as unpacked:
        unpacked.extractall(tmp_path)
    package = tmp_path / "zelvar_blender" / "zelvar"
    libraries = assert_the_runners_numbers(python, minor, package, runner_json)
    # Its C library, the host library and the plug-in: the zip's own, none from the build.
    assert {Path(library).name for library in libraries} == \
        {"libzelvar.so.0", "libsicppsdk.so", "ZelvarSpline.so"}, libraries
    assert all(Path(library).is_relative_to(package) for library in libraries), libraries


def assert_the_runners_numbers(python, minor, package, runner_json):
    """Runs CHILD with the package folder `package` and checks its frames against the runner's;
    returns the zelvar libraries the child loaded."""
    done = subprocess.run([python, "-I", "-c", CHILD, package, SCENE], cwd=SOURCE_DIR,
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    given = json.loads(done.stdout)
    assert given["version"] == [3, minor]
    assert not given["numpy"], "the loading layer imported numpy"
    assert given["plugin"] == "1.7"
    report = json.loads(runner_json(SCENE))
    assert [frame["frame"] for frame in given["frames"]] == \
        [frame["frame"] for frame in report["frames"]]
    assert [w for frame in given["frames"] for w in frame["warnings"]] == report["warnings"]
    for frame, expected in zip(given["frames"], report["frames"]):
        vertebrae = expected["vertebrae"]
        assert frame["names"] == [v["name"] for v in vertebrae]
        assert frame["written"] == [v["written"] for v in vertebrae]
        for key in ("position", "quaternion", "scaling"):
            assert bits(float.fromhex(h) for h in frame[key]) == \
                bits(c for v in vertebrae for c in v[key]), (frame["frame"], key)
        assert bits(float.fromhex(h) for h in frame["percentage"]) == \
            bits(v["percentage"] for v in vertebrae)
    return given["libraries"]


def test_a_library_that_cannot_be_used_is_named_with_the_reason(tmp_path):
    from zelvar import _capi, _library
    not_elf = tmp_path / "libzelvar.so.0"
    not_elf.write_text("not a library")
    sicppsdk = Path(_library.LIBRARY).parent.parent / "host" / "libsicppsdk.so"
    cases = [
        ("/nonexistent/libzelvar.so.0", _library.VERSION,
         ["/nonexistent/libzelvar.so.0", "No such file"]),
        (str(not_elf), _library.VERSION, [str(not_elf), "cannot be loaded"]),
        (str(sicppsdk), _library.VERSION, ["has no function zelvar_"]),
        (_library.LIBRARY, "9.9.9", [f"version {_library.VERSION}", "the package 9.9.9"]),
    ]
    assert sicppsdk.is_file(), "the build tree's sicppsdk, a library without the C interface"
    for path, version, parts in cases:
        with pytest.raises(ImportError) as raised:
            _capi.load(path, version)
        for part in parts:
            assert part in str(raised.value), (path, str(raised.value))


def test_a_handle_of_the_library_is_never_copied():
    # Two owners of one handle would free it twice.
    import copy
    import pickle
    from zelvar import _capi
    scene = _capi.Scene.read_file(str(SOURCE_DIR / SCENE))
    rig = _capi.Rig(scene, None)
    for handle in (scene, rig):
        for duplicate in (copy.copy, copy.deepcopy, pickle.dumps):
            with pytest.raises(TypeError, match="cannot be copied"):
                duplicate(handle)
