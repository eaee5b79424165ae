"""Each example and guide scene (and the keyed fixture) imported: at frames spread over each
scene, every vertebra's world matrix holds the runner's position, rotation and scaling."""

import glob
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
scenes = sorted(glob.glob(os.path.join(args.source, "examples", "*.json")) +
                glob.glob(os.path.join(args.source, "examples", "guide", "*.json")))
fixture = os.path.join(args.source, "tests", "blender", "fixtures", "keyed_interpolations.json")
assert len(scenes) >= 10, scenes
for path in scenes + [fixture]:
    bpy.ops.wm.read_homefile(use_empty=True)
    report = harness.runner_report(args, path)
    assert bpy.ops.zelvar.import_scene(filepath=path) == {"FINISHED"}
    record = harness.only_rig(addon)
    assert record["vertebrae"] == [v["name"] for v in report["frames"][0]["vertebrae"]]
    # Every frame of the keyed fixture: its keys are spaced unevenly, so that whole frames fall
    # all along each constant, linear and cubic segment.
    frames = report["frames"] if path == fixture else harness.spread(report["frames"])
    for frame_report in frames:
        bpy.context.scene.frame_set(frame_report["frame"])
        harness.check_frame(os.path.basename(path), harness.empty_matrices(record), frame_report)
print(f"{len(scenes) + 1} scenes match the runner")
