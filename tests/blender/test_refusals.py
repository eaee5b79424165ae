"""Scenes and curves the add-on cannot take are refused: the operator raises with a message
saying what and why, and Blender's data is as it was."""

import copy
import json
import os
import sys

import bpy
from mathutils import Matrix

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
with open(os.path.join(args.source, "examples", "s_curve_stretch.json"), encoding="utf-8") as f:
    good = json.load(f)


def scene_with(change):
    data = copy.deepcopy(good)
    change(data)
    return data


def set_curve(**keys):
    return lambda data: data["curves"][0].update(keys)


def snapshot():
    kinds = ("objects", "curves", "meshes", "armatures", "actions", "collections")
    scene = bpy.context.scene
    return ({kind: sorted(b.name for b in getattr(bpy.data, kind)) for kind in kinds},
            {key: repr(scene[key].to_dict() if hasattr(scene[key], "to_dict") else scene[key])
             for key in scene.keys()},
            (scene.frame_start, scene.frame_end, scene.frame_current))


def refused(operator, word, **options):
    before = snapshot()
    try:
        operator(**options)
    except RuntimeError as error:
        assert word in str(error), f"{word!r} not in {error}"
    else:
        raise AssertionError(f"{operator} with {options} was not refused ({word})")
    assert snapshot() == before, "a refused operator changed Blender's data"


# A rig already in the file, so that a refusal is seen to leave made rigs alone too.
assert bpy.ops.zelvar.import_scene(
    filepath=os.path.join(args.source, "examples", "straight_spine.json")) == {"FINISHED"}

# (what is wrong, the word the message holds, the scene)
scenes = [
    ("non-uniform knots", "knots",
     set_curve(knots=[0, 0, 0, 0, 0.5, 2, 3, 3, 3, 3])),
    ("degree beyond Blender's", "degree", set_curve(
        degree=6, points=[[0, i, 0] for i in range(7)] + [[0, 14, 0]])),
    ("frames before 0", "frame", lambda data: data.update(frames={"first": -3, "last": 2})),
    ("a name longer than Blender's", "longer",
     lambda data: data["vertebrae"].update(prefix="v" * 70)),
    ("a command the plug-in lacks", "ApplyZelvarSpine",
     lambda data: data["commands"][0].update(command="ApplyZelvarSpine")),
    ("an unknown key", "rotaton", lambda data: data["objects"][2].update(rotaton=[0, 0, 0])),
]
for what, word, change in scenes:
    path = os.path.join(args.work, "refused.json")
    with open(path, "w", encoding="utf-8") as file:
        json.dump(scene_with(change), file)
    print("refusing:", what)
    refused(bpy.ops.zelvar.import_scene, word, filepath=path)
refused(bpy.ops.zelvar.import_scene, "refused", filepath=os.path.join(args.work, "refused"))

# A setting whose name holds quotes and brackets is keyed and read like any other.
path = os.path.join(args.work, "quoted.json")
quoted = 'Twist "of" [the] tail'
with open(path, "w", encoding="utf-8") as file:
    json.dump(scene_with(lambda data: data["properties"][0]["parameters"].update(
        {quoted: {"keys": [[1, 0.0], [2, 1.0]]}})), file)
assert bpy.ops.zelvar.import_scene(filepath=path) == {"FINISHED"}
rig_object = [o for o in bpy.data.objects if f"SpineProperties.{quoted}" in o][0]
assert rig_object.animation_data.action.fcurves[-1].evaluate(2) == 1.0

# Uniform knots of another range are Blender's own knots, and taken.
path = os.path.join(args.work, "uniform_knots.json")
with open(path, "w", encoding="utf-8") as file:
    json.dump(scene_with(set_curve(knots=[2, 2, 2, 2, 4, 6, 8, 8, 8, 8])), file)
assert bpy.ops.zelvar.import_scene(filepath=path) == {"FINISHED"}


def curve_object(name, kind="NURBS"):
    data = bpy.data.curves.new(name, "CURVE")
    data.dimensions = "3D"
    spline = data.splines.new(kind)
    if kind == "NURBS":
        spline.points.add(3)
        for i, point in enumerate(spline.points):
            point.co = (0, i, 0, 1)
        spline.order_u, spline.use_endpoint_u = 4, True
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    return obj


projective = curve_object("projective")
parent = bpy.data.objects.new("holder", None)
bpy.context.scene.collection.objects.link(parent)
projective.parent = parent
projective.matrix_parent_inverse = Matrix(((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0),
                                           (0.1, 0, 0, 1)))
bpy.context.view_layer.update()
refused(bpy.ops.zelvar.add_spine, "projective", count=4)
sheared = curve_object("sheared")
sheared.parent = parent
sheared.matrix_parent_inverse = Matrix(((1, 0.5, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0),
                                        (0, 0, 0, 1)))
bpy.context.view_layer.update()
refused(bpy.ops.zelvar.add_spine, "sheared", count=4)
no_endpoint = curve_object("no_endpoint")
no_endpoint.data.splines[0].use_endpoint_u = False
refused(bpy.ops.zelvar.add_spine, "knots", count=4)
curve_object("bezier", "BEZIER")
refused(bpy.ops.zelvar.add_spine, "NURBS", count=4)
print("every refusal named its reason and left Blender's data as it was")
