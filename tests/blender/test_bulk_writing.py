"""Vertebrae set in bulk (empties through location, rotation and scale; bones through
matrix_basis) hold the world matrices that setting them one by one gives, within 1e-6 of each
matrix's size, on every example and guide scene, as empties and as bones; a vertebra the rigger parents is set one by
one and still holds the runner's matrix."""

import glob
import json
import os
import sys

import bpy
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
from zelvar_blender import live, vertebra_writing  # noqa: E402

# Blender keeps single precision: its step at 10 is about 1e-6, and the two ways round differently
# (one by one, a bone's pose goes through its rest matrix inverted in single precision).
SAME = 1e-6
scenes = sorted(glob.glob(os.path.join(args.source, "examples", "*.json")) +
                glob.glob(os.path.join(args.source, "examples", "guide", "*.json")))
assert len(scenes) >= 10, scenes


def matrices(record):
    got = harness.bone_matrices(record) if record.get("armature") else \
        harness.empty_matrices(record)
    return {name: [v for row in matrix for v in row] for name, matrix in got.items()}


def one_by_one(record, names):
    if record.get("armature"):
        armature = bpy.data.objects[record["armature"]]
        return vertebra_writing.OneByOne(armature, [armature.pose.bones[n] for n in names])
    return vertebra_writing.OneByOne(None, [bpy.data.objects[record["outputs"][n]] for n in names])


compared = 0
for path in scenes:
    for as_bones in (False, True):
        bpy.ops.wm.read_homefile(use_empty=True)
        assert bpy.ops.zelvar.import_scene(filepath=path, as_bones=as_bones) == {"FINISHED"}
        record = harness.only_rig(addon)
        scene = bpy.context.scene
        kept = live.kept_rig(scene, record["name"])
        bulk = vertebra_writing.BonesInBulk if as_bones else vertebra_writing.EmptiesInBulk
        for frame in harness.spread(range(scene.frame_start, scene.frame_end + 1)):
            scene.frame_set(frame)
            assert isinstance(kept.writer, bulk), f"{path}: set by {type(kept.writer).__name__}"
            in_bulk = matrices(record)
            kept.writer = one_by_one(record, kept.writer_names)
            scene.frame_set(frame)  # the same frame again: every vertebra is set again
            single = matrices(record)
            kept.writer = None
            for name, values in in_bulk.items():
                size = max(1.0, max(abs(b) for b in single[name]))
                gap = max(abs(a - b) for a, b in zip(values, single[name])) / size
                assert gap <= SAME, f"{path}, frame {frame}, {name}: {gap} apart"
            compared += 1

# Vertebrae their operators do not write (the scene has no commands) keep their transforms.
with open(os.path.join(args.source, "examples", "straight_spine.json"), encoding="utf-8") as file:
    unrun = json.load(file)
unrun.pop("commands")
unrun_path = os.path.join(args.work, "unrun.json")
with open(unrun_path, "w", encoding="utf-8") as file:
    json.dump(unrun, file)
for as_bones in (False, True):
    bpy.ops.wm.read_homefile(use_empty=True)
    assert bpy.ops.zelvar.import_scene(filepath=unrun_path, as_bones=as_bones) == {"FINISHED"}
    record = harness.only_rig(addon)
    before = matrices(record)
    bpy.context.scene.frame_set(bpy.context.scene.frame_current)
    kept = live.kept_rig(bpy.context.scene, record["name"])
    assert isinstance(kept.writer, vertebra_writing.BonesInBulk if as_bones else
                      vertebra_writing.EmptiesInBulk), type(kept.writer).__name__
    assert matrices(record) == before, "a vertebra not written was moved"
    # As made: an empty at the origin, a bone at rest.
    held = [bone.matrix_basis for bone in bpy.data.objects[record["armature"]].pose.bones] \
        if as_bones else [bpy.data.objects[n].matrix_world for n in record["outputs"].values()]
    assert held and all(m == Matrix.Identity(4) for m in held), held

# A mesh skinned to a vertebra bone follows the bones set in bulk: its vertex at the bone's head
# is where the runner puts the vertebra.
path = os.path.join(args.source, "examples", "tail_by_index.json")
frames = {f["frame"]: f for f in harness.runner_report(args, path, "tail")["frames"]}
bpy.ops.wm.read_homefile(use_empty=True)
assert bpy.ops.zelvar.import_scene(filepath=path, as_bones=True) == {"FINISHED"}
record = harness.only_rig(addon)
armature = bpy.data.objects[record["armature"]]
bone = record["vertebrae"][-1]
mesh = bpy.data.meshes.new("skin")
mesh.from_pydata([armature.matrix_world @ armature.data.bones[bone].head_local], [], [])
skin = bpy.data.objects.new("skin", mesh)
bpy.context.scene.collection.objects.link(skin)
skin.vertex_groups.new(name=bone).add([0], 1.0, "REPLACE")
skin.modifiers.new("bones", "ARMATURE").object = armature
for frame in (12, 40, 12):
    bpy.context.scene.frame_set(frame)
    depsgraph = bpy.context.evaluated_depsgraph_get()
    vertex = skin.evaluated_get(depsgraph).data.vertices[0].co
    expected = next(v["position"] for v in frames[frame]["vertebrae"] if v["name"] == bone)
    assert (vertex - Vector(expected)).length < harness.TOLERANCE, (frame, vertex, expected)
kept = live.kept_rig(bpy.context.scene, record["name"])
assert isinstance(kept.writer, vertebra_writing.BonesInBulk), type(kept.writer).__name__

# An object of the rigger's put among the vertebrae's: they are set one by one, it is left alone.
path = os.path.join(args.source, "examples", "straight_spine.json")
bpy.ops.wm.read_homefile(use_empty=True)
report = harness.runner_report(args, path, "straight")
assert bpy.ops.zelvar.import_scene(filepath=path) == {"FINISHED"}
record = harness.only_rig(addon)
bpy.context.scene.frame_set(report["frames"][0]["frame"])
kept = live.kept_rig(bpy.context.scene, record["name"])
assert isinstance(kept.writer, vertebra_writing.EmptiesInBulk), type(kept.writer).__name__
stranger = bpy.data.objects.new("stranger", None)
stranger.location = (5.0, 6.0, 7.0)
bpy.data.objects[record["outputs"][record["vertebrae"][0]]].users_collection[0].objects.link(
    stranger)
for frame in (report["frames"][-1], report["frames"][0]):
    bpy.context.scene.frame_set(frame["frame"])
    harness.check_frame("beside another object", harness.empty_matrices(record), frame)
assert isinstance(kept.writer, vertebra_writing.OneByOne), type(kept.writer).__name__
assert tuple(stranger.location) == (5.0, 6.0, 7.0), tuple(stranger.location)

# A vertebra parented by the rigger is set through its world matrix, one by one.
path = os.path.join(args.source, "examples", "s_curve_stretch.json")
bpy.ops.wm.read_homefile(use_empty=True)
report = harness.runner_report(args, path)
assert bpy.ops.zelvar.import_scene(filepath=path) == {"FINISHED"}
record = harness.only_rig(addon)
holder = bpy.data.objects.new("holder", None)
bpy.context.scene.collection.objects.link(holder)
holder.location = (1.0, 2.0, 3.0)
bpy.data.objects[record["outputs"][record["vertebrae"][1]]].parent = holder
bpy.context.view_layer.update()
bpy.context.scene.frame_set(report["frames"][0]["frame"])
kept = live.kept_rig(bpy.context.scene, record["name"])
assert isinstance(kept.writer, vertebra_writing.OneByOne), type(kept.writer).__name__
harness.check_frame("parented", harness.empty_matrices(record), report["frames"][0])
print(f"{compared} frames set in bulk as one by one")
