"""Where the zelvar package cannot be loaded, the add-on says why: a package built for another
Python, a compiled part that needs a newer C library than the system's, or no package at all;
the import operator reports it and makes nothing."""

import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
harness.enable_addon(args.addon)
from zelvar_blender import locate  # noqa: E402

assert "zelvar" not in sys.modules, "the package was loaded before the test"
running = f"{sys.version_info.major}.{sys.version_info.minor}"
other = "3.10" if running != "3.10" else "3.12"


def fake_package(name, files):
    """A folder holding a package zelvar of `files` (name to text)."""
    folder = os.path.join(args.work, name)
    os.makedirs(os.path.join(folder, "zelvar"), exist_ok=True)
    for file, text in files.items():
        with open(os.path.join(folder, "zelvar", file), "w", encoding="utf-8") as out:
            out.write(text)
    return folder


def why(folders):
    """The ImportError's message of loading the package from `folders`."""
    try:
        locate.zelvar_module(folders)
    except ImportError as error:
        return str(error)
    finally:
        sys.path[:] = [p for p in sys.path if not p.startswith(args.work)]
    raise AssertionError(f"the package of {folders} loaded")


cases = [
    ("no package", [os.path.join(args.work, "empty")],
     "found neither beside the add-on nor on Python's path"),
    ("built for another Python",
     [fake_package("other_python", {
         "__init__.py": "from . import _native\n",
         f"_native.cpython-{other.replace('.', '')}-x86_64-linux-gnu.so": ""})],
     f"it is built for Python {other}, this Blender runs Python {running}"),
    ("a newer C library",
     [fake_package("newer_glibc", {"__init__.py": (
         "raise OSError(\"libzelvar.so: /lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.99' "
         "not found (required by libzelvar.so)\")\n")})],
     "needs the C library (glibc) of version GLIBC_2.99, which this system lacks"),
]
for label, folders, expected in cases:
    message = why(folders)
    assert expected in message, f"{label}: {message}"

# The operator reports it, and makes nothing.
locate.package_folders = lambda: cases[1][1]
before = len(bpy.data.objects)
scene = os.path.join(args.source, "examples", "straight_spine.json")
try:
    bpy.ops.zelvar.import_scene(filepath=scene)
    raise AssertionError("the import ran without the package")
except RuntimeError as error:
    assert f"the zelvar Python package cannot be loaded: it is built for Python {other}" in \
        str(error), error
assert len(bpy.data.objects) == before
print("each package that cannot be loaded is said why")
