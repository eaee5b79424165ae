"""Import, edit in Blender (a control point moved, the target turned), export: the runner's
report of the exported scene holds Blender's vertebrae at every frame."""

import json
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
source = os.path.join(args.source, "examples", "tail_by_index.json")
before = harness.runner_report(args, source, "before")
assert bpy.ops.zelvar.import_scene(filepath=source) == {"FINISHED"}
record = harness.only_rig(addon)

curve = bpy.data.objects[record["inputs"]["tail"]]
curve.data.splines[0].points[1].co = (3.0, 0.6, -0.4, 1.0)
target = bpy.data.objects[record["inputs"]["target"]]
target.rotation_euler.x += math.radians(35.0)

exported = os.path.join(args.work, "tail_edited.json")
assert bpy.ops.zelvar.export_scene(filepath=exported) == {"FINISHED"}
after = harness.runner_report(args, exported, "after")
assert [f["frame"] for f in after["frames"]] == list(range(1, 49))
moved = 0.0
for frame_report, original in zip(after["frames"], before["frames"]):
    bpy.context.scene.frame_set(frame_report["frame"])
    harness.check_frame("exported tail", harness.empty_matrices(record), frame_report)
    moved = max(moved, max(max(harness.differences(harness.report_matrix(v), w))
                           for v, w in zip(frame_report["vertebrae"], original["vertebrae"])))
# The edits reach the export: the vertebrae are not where the original scene puts them.
assert moved > 0.05, moved
with open(exported, encoding="utf-8") as file:
    written = json.load(file)
assert written["curves"][0]["points"][1] == [3, 0.6, -0.4], written["curves"][0]["points"][1]
print("the exported scene runs as Blender shows it; the edits moved the vertebrae by", moved)
