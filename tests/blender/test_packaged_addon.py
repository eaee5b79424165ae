"""The add-on as a rigger gets it, with no path set: the zip installed by Blender's own "Install
add-on" (--zip), or the add-on of `cmake --install` found by pointing Blender's script folder at
`<prefix>/share/zelvar/blender` (--scripts), also where a script folder of the rigger's own holds
a symbolic link to it (--link). It finds its own zelvar package and libraries, imports a scene
and places the vertebrae as the runner does; bl_info and the extension manifest carry the
package's version."""

import os
import sys
import tomllib

import addon_utils
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
if args.zip:
    # BLENDER_USER_SCRIPTS points into the test's folder, so the zip is installed there.
    bpy.ops.preferences.addon_install(filepath=args.zip, overwrite=True)
    expected_home = os.environ["BLENDER_USER_SCRIPTS"]
else:
    folder = args.scripts
    if args.link:
        folder = os.path.join(args.work, "own_scripts")
        os.makedirs(os.path.join(folder, "addons"), exist_ok=True)
        link = os.path.join(folder, "addons", "zelvar_blender")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.join(args.scripts, "addons", "zelvar_blender"), link)
    bpy.context.preferences.filepaths.script_directory = folder
    bpy.utils.refresh_script_paths()
    # <prefix>/share/zelvar/blender: the package is under the prefix.
    expected_home = os.path.dirname(os.path.dirname(os.path.dirname(args.scripts)))
module = addon_utils.enable("zelvar_blender", default_set=True)
assert module is not None, "the add-on did not enable"
assert hasattr(bpy.ops.zelvar, "import_scene"), "the add-on did not register"
scene = os.path.join(args.source, "examples", "s_curve_stretch.json")
assert bpy.ops.zelvar.import_scene(filepath=scene) == {"FINISHED"}
zelvar = sys.modules["zelvar"]
assert os.path.realpath(zelvar.__file__).startswith(os.path.realpath(expected_home)), \
    f"zelvar came from {zelvar.__file__}, not from under {expected_home}"
# Its C library, the host library and the plug-in are its own too: nothing else is needed.
with open("/proc/self/maps", encoding="utf-8") as maps:
    libraries = {line.split()[-1] for line in maps
                 if any(part in line for part in ("libzelvar", "libsicppsdk", "Zelvar"))}
assert len(libraries) == 3 and all(
    os.path.realpath(library).startswith(os.path.realpath(expected_home))
    for library in libraries), f"libraries loaded from elsewhere than {expected_home}: {libraries}"
import zelvar_blender  # noqa: E402

record = harness.only_rig(zelvar_blender)
harness.check_frame("packaged add-on", harness.empty_matrices(record),
                    harness.runner_report(args, scene)["frames"][0])

# One version for all: the package's, in bl_info and in the extension's manifest.
info = module.bl_info
assert ".".join(map(str, info["version"])) == zelvar.__version__, (info, zelvar.__version__)
assert info["doc_url"].startswith("https://") and info["tracker_url"].startswith("https://"), info
with open(os.path.join(os.path.dirname(module.__file__), "blender_manifest.toml"), "rb") as file:
    manifest = tomllib.load(file)
expected = {"id": "zelvar_blender", "version": zelvar.__version__, "type": "add-on",
            "license": ["SPDX:Apache-2.0"], "platforms": ["linux-x64"],
            "blender_version_min": "4.2.0"}
assert {key: manifest.get(key) for key in expected} == expected, manifest
print("the packaged add-on found", zelvar.__file__)
