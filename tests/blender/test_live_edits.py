"""The rig follows edits without a frame change (depsgraph updates), survives saving and
reopening the .blend file, and shows its settings and warnings in the sidebar panel."""

import copy
import json
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
from zelvar_blender import live, panel  # noqa: E402

source = os.path.join(args.source, "examples", "s_curve_stretch.json")
assert bpy.ops.zelvar.import_scene(filepath=source) == {"FINISHED"}
record = harness.only_rig(addon)
original = harness.empty_matrices(record)

# Edits, then only a depsgraph update: the vertebrae follow at once.
bpy.data.objects[record["inputs"]["spine"]].data.splines[0].points[3].co = (-3, 8, 1.5, 1)
bpy.data.objects[record["inputs"]["target"]].rotation_euler.y = math.radians(60)
bpy.data.objects[record["inputs"]["rig"]]["SpineProperties.XZ_Weight"] = 0.3
bpy.context.view_layer.update()
followed = harness.empty_matrices(record)
assert max(max(abs(a - b) for row, other in zip(followed[n], original[n])
               for a, b in zip(row, other)) for n in followed) > 0.05, "the vertebrae did not move"
exported = os.path.join(args.work, "edited.json")
assert bpy.ops.zelvar.export_scene(filepath=exported) == {"FINISHED"}
report = harness.runner_report(args, exported)
harness.check_frame("after edits", followed, report["frames"][0])

# Saved and opened again, the rig is made afresh from the file and evaluates as before.
saved = os.path.join(args.work, "rig.blend")
bpy.ops.wm.save_as_mainfile(filepath=saved)
bpy.ops.wm.open_mainfile(filepath=saved)
for obj in bpy.data.objects:
    if obj.name in record["outputs"].values():
        obj.matrix_world.identity()
bpy.context.scene.frame_set(1)
harness.check_frame("reopened", harness.empty_matrices(record), report["frames"][0])


class Layout:
    """Stands in for a panel's layout, keeping the texts and properties it is given."""

    def __init__(self, shown):
        self.shown = shown

    def label(self, text="", icon="NONE"):
        self.shown.append(text)

    def prop(self, data, path, text=""):
        self.shown.append(f"{text}={data.path_resolve(path)}")

    def operator(self, idname, text="", icon="NONE"):
        self.shown.append(idname)

    def row(self, align=False):
        return self

    def box(self):
        return self


def panel_texts():
    shown = []
    panel.VIEW3D_PT_zelvar_spine.draw(type("Panel", (), {"layout": Layout(shown)})(), bpy.context)
    return " ".join(shown)  # the wrapped lines of a message join up again


# A rig with a misaligned base and a misspelt setting: both warnings are shown.
bpy.ops.wm.read_homefile(use_empty=True)
with open(os.path.join(args.source, "examples", "guide", "base_misaligned.json"),
          encoding="utf-8") as file:
    data = json.load(file)
misspelt = copy.deepcopy(data)
misspelt["properties"][0]["parameters"]["ManualTwst"] = \
    misspelt["properties"][0]["parameters"].pop("ManualTwist")
path = os.path.join(args.work, "misspelt.json")
with open(path, "w", encoding="utf-8") as file:
    json.dump(misspelt, file)
assert bpy.ops.zelvar.import_scene(filepath=path) == {"FINISHED"}
bpy.context.scene.frame_set(1)
bpy.context.scene.frame_set(1)
texts = panel_texts()
for expected in ("6 vertebrae", "ManualTwst=0.0", "VertebraCount=6", "zelvar.import_scene",
                 "the base's Y axis must point", "did you mean"):
    assert expected in texts, f"{expected!r} not shown: {texts}"
kept = live.kept_rig(bpy.context.scene, "misspelt")
assert any("did you mean" in message for message in kept.standing), kept.standing
print("edits followed, the reopened file evaluates, the panel shows settings and warnings")

# Disabled, the add-on leaves no handler behind and the vertebrae stay; enabled again, it plays.
addon.unregister()
assert live.on_frame_change not in bpy.app.handlers.frame_change_post
assert live.on_depsgraph_update not in bpy.app.handlers.depsgraph_update_post
vertebra = bpy.data.objects["vertebra3"]
held = vertebra.matrix_world.copy()
bpy.data.curves["spine"].splines[0].points[2].co = (7, 2, 1, 1)
bpy.context.scene.frame_set(1)
assert vertebra.matrix_world == held
addon.register()
bpy.context.scene.frame_set(1)
assert vertebra.matrix_world != held
print("disabled, the add-on leaves the rig alone; enabled again, it plays")
