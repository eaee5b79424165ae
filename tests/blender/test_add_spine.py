"""add_spine on a NURBS curve made here (turned, moved and scaled, one weight raised): the
vertebrae lie on the curve at their percentages of its length, the base at its start points
along it, and its export runs as Blender shows it. With as_bones=True each bone's head and axes
are the empty vertebra's, at every frame of a keyed scene too, also with the armature moved."""

import os
import sys

import bpy
from mathutils import Euler, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
addon = harness.enable_addon(args.addon)
from zelvar_blender import live, rig_record  # noqa: E402


def drawn_curve(name):
    data = bpy.data.curves.new(name, "CURVE")
    data.dimensions = "3D"
    data.resolution_u = 64  # a fine tessellation, to measure the curve's length along
    spline = data.splines.new("NURBS")
    points = [(0, 0, 0), (1, 2, 0), (3, 3, 1), (4, 6, -1), (2, 8, 0)]
    spline.points.add(len(points) - 1)
    for point, co in zip(spline.points, points):
        point.co = (*co, 1.0)
    spline.points[2].co[3] = 2.0
    spline.order_u, spline.use_endpoint_u = 4, True
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    obj.location, obj.rotation_euler, obj.scale = (1, -2, 0.5), Euler((0.3, 0, 0.8)), (1.5,) * 3
    bpy.context.view_layer.objects.active = obj
    return obj


def polyline(obj):
    """The curve's tessellation in world space, and its running lengths."""
    mesh = obj.evaluated_get(bpy.context.evaluated_depsgraph_get()).to_mesh()
    points = [obj.matrix_world @ v.co for v in mesh.vertices]
    lengths = [0.0]
    for a, b in zip(points, points[1:]):
        lengths.append(lengths[-1] + (b - a).length)
    return points, lengths


def point_at(points, lengths, fraction):
    at = fraction * lengths[-1]
    i = max(k for k in range(len(lengths) - 1) if lengths[k] <= at) if at > 0 else 0
    i = min(i, len(points) - 2)
    t = (at - lengths[i]) / (lengths[i + 1] - lengths[i])
    return points[i].lerp(points[i + 1], t)


count = 7
curve = drawn_curve("neck")
points, lengths = polyline(curve)
assert bpy.ops.zelvar.add_spine(count=count) == {"FINISHED"}
record = rig_record.load(bpy.context.scene, "neck")
assert record["vertebrae"] == [f"neck{i}" for i in range(count)], record["vertebrae"]
for i, name in enumerate(record["vertebrae"]):
    at = bpy.data.objects[record["outputs"][name]].matrix_world.translation
    expected = point_at(points, lengths, i / (count - 1))
    # The tessellation's chords cut the corners by about 1e-4 of the length here.
    assert (at - expected).length < 1e-3 * lengths[-1], (name, at, expected)
base = bpy.data.objects[record["inputs"]["neck_base"]]
start_direction = (points[1] - points[0]).normalized()
assert (base.matrix_world.to_3x3().normalized() @ Vector((0, 1, 0))).dot(start_direction) > 0.9999
kept = live.kept_rig(bpy.context.scene, "neck")
assert not kept.failure and not kept.warnings and not kept.standing, kept
# Exported, the spine runs in the runner as Blender shows it.
exported = os.path.join(args.work, "neck.json")
assert bpy.ops.zelvar.export_scene(filepath=exported, rig="neck") == {"FINISHED"}
harness.check_frame("exported neck", harness.empty_matrices(record),
                    harness.runner_report(args, exported)["frames"][0])

# The same spine as bones, on another curve like it.
bones_curve = drawn_curve("tail")
assert bpy.ops.zelvar.add_spine(count=count, as_bones=True) == {"FINISHED"}
bones = rig_record.load(bpy.context.scene, "tail")
empties = harness.empty_matrices(record)
for i, (name, matrix) in enumerate(harness.bone_matrices(bones).items()):
    gaps = harness.differences(matrix, {"position": empties[f"neck{i}"].translation,
                                        "quaternion": [*empties[f"neck{i}"].to_quaternion()[1:],
                                                       empties[f"neck{i}"].to_quaternion()[0]],
                                        "scaling": empties[f"neck{i}"].to_scale()})
    assert max(gaps) < harness.TOLERANCE, (name, gaps)

# A keyed, stretching scene imported both ways, the armature moved away from the origin.
bpy.ops.wm.read_homefile(use_empty=True)
fixture = os.path.join(args.source, "tests", "blender", "fixtures", "keyed_interpolations.json")
assert bpy.ops.zelvar.import_scene(filepath=fixture) == {"FINISHED"}
assert bpy.ops.zelvar.import_scene(filepath=fixture, as_bones=True) == {"FINISHED"}
records = [rig_record.load(bpy.context.scene, name)
           for name in rig_record.record_texts(bpy.context.scene)]
as_empties, as_bones = sorted(records, key=lambda r: "armature" in r)
armature = bpy.data.objects[as_bones["armature"]]
armature.location, armature.rotation_euler = (3, -1, 2), Euler((0, 0.5, 0.2))
for frame in (0, 9, 20, 32):
    bpy.context.scene.frame_set(frame)
    empties = harness.empty_matrices(as_empties)
    for name, matrix in harness.bone_matrices(as_bones).items():
        gap = max(abs(a - b) for row, other in zip(matrix, empties[name])
                  for a, b in zip(row, other))
        assert gap < harness.TOLERANCE, (frame, name, gap)
print("spines added on drawn curves lie on them; bones match the empties")
