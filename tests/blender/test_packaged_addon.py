"""The add-on as a rigger gets it, with no path set: the zip installed by Blender's own "Install
add-on" (--zip), or the add-on of `cmake --install` (--addon <prefix>/share/zelvar/blender). It
finds its own zelvar package, imports a scene and places the vertebrae as the runner does."""

import os
import sys

import addon_utils
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
if args.zip:
    # BLENDER_USER_SCRIPTS points into the test's folder, so the zip is installed there.
    bpy.ops.preferences.addon_install(filepath=args.zip, overwrite=True)
    addon_utils.enable("zelvar_blender", default_set=True)
    expected_home = os.environ["BLENDER_USER_SCRIPTS"]
else:
    sys.path.insert(0, args.addon)
    addon_utils.enable("zelvar_blender", default_set=True)
    expected_home = os.path.dirname(os.path.dirname(os.path.dirname(args.addon)))
assert hasattr(bpy.ops.zelvar, "import_scene"), "the add-on did not register"
scene = os.path.join(args.source, "examples", "s_curve_stretch.json")
assert bpy.ops.zelvar.import_scene(filepath=scene) == {"FINISHED"}
zelvar = sys.modules["zelvar"]
assert os.path.realpath(zelvar.__file__).startswith(os.path.realpath(expected_home)), \
    f"zelvar came from {zelvar.__file__}, not from under {expected_home}"
import zelvar_blender  # noqa: E402

record = harness.only_rig(zelvar_blender)
harness.check_frame("packaged add-on", harness.empty_matrices(record),
                    harness.runner_report(args, scene)["frames"][0])
print("the packaged add-on found", zelvar.__file__)
