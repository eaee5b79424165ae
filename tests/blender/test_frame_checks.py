"""Scrubbing is no flip: the frame-to-frame checks compare a frame only with the frame before it,
when that was the frame evaluated just before; a flip between consecutive frames is still
warned of."""

import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
from zelvar_blender import live  # noqa: E402


def warnings_at(scene_file, frames):
    """The rig's warnings after each frame change to `frames`, in a fresh Blender scene."""
    bpy.ops.wm.read_homefile(use_empty=True)
    assert bpy.ops.zelvar.import_scene(filepath=scene_file) == {"FINISHED"}
    name = harness.only_rig(addon)["name"]
    found = []
    for frame in frames:
        bpy.context.scene.frame_set(frame)
        kept = live.kept_rig(bpy.context.scene, name)
        assert not kept.failure, kept.failure
        found.append([w for w in kept.warnings if w.startswith("flip")])
    return found


# ManualTwist keyed from 0 to 360 degrees over 48 frames: from frame 20 back to 5 the tip twists
# by about 110 degrees, which between consecutive frames would be a flip.
twist = os.path.join(args.source, "examples", "guide", "twist_keyed.json")
scrubbed = warnings_at(twist, (10, 20, 5, 6))
assert scrubbed == [[], [], [], []], scrubbed

# The target turns on by 20 degrees from frame 1 (where the import leaves the rig) to 2 but the
# automatic twist swings round; back from 2 to 1 is a jump.
flipping = os.path.join(args.source, "tests", "runner", "fixtures", "flipping_target.json")
played = warnings_at(flipping, (2, 1))
assert any("vertebra2, frame 2" in w and "since frame 1" in w for w in played[0]), played
assert played[1] == [], played
print("frame checks: a scrub warns of no flip, a flip between frames 1 and 2 is warned of")
