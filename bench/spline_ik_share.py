"""The share of Blender's Spline IK constraint in one depsgraph update, on the helix of
plugin_bench, run inside a headless Blender by bench/spline_ik_ratio.py:

  taskset -c 3 blender -b --factory-startup -t 1 --python bench/spline_ik_share.py -- \\
    --counts 32,128 --frames 200

The curve is plugin_bench's: a two-turn helix about +Y of radius 3 rising 12, eight control points
a turn, cubic on a clamped uniform knot vector, with the curve object's rotation, scaling and
place. It stays still. On it an armature of a chain of N bones with a Spline IK constraint on the
last; the first bone's location is keyed (to zero, so the pose does not change), so that every
frame change evaluates the pose again, as a host evaluates every operator. A frame change is timed
with the constraint on and with it muted, interleaved; the share is the difference of the medians.
Prints one line per count: "spline_ik N SECONDS".
"""

import argparse
import math
import os
import statistics
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blender_spline_ik import spline_ik_chain, timed  # noqa: E402  (beside this script)


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--counts", default="32,128", help="bone counts")
    parser.add_argument("--frames", type=int, default=200, help="frame changes per timing")
    parser.add_argument("--repeats", type=int, default=5, help="timings of each set-up")
    return parser.parse_args(sys.argv[sys.argv.index("--") + 1:])


def helix_curve(turns=2.0, radius=3.0, height=12.0):
    """plugin_bench's helix (tests/plugin/spine_rig.cpp) as a Blender NURBS curve object."""
    segments = round(turns * 8)
    data = bpy.data.curves.new("spine", "CURVE")
    data.dimensions = "3D"
    spline = data.splines.new("NURBS")
    spline.points.add(segments)  # segments + 1 points
    for i, point in enumerate(spline.points):
        share = i / segments
        angle = share * turns * 2.0 * math.pi
        point.co = (radius * math.cos(angle), share * height, radius * math.sin(angle), 1.0)
    spline.order_u, spline.use_endpoint_u = 4, True
    obj = bpy.data.objects.new("spine", data)
    obj.rotation_mode = "XYZ"
    obj.rotation_euler = (0.2, -0.35, 0.15)
    obj.scale = (1.25, 0.9, 1.1)
    obj.location = (1.0, 2.0, -3.0)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def share(count, args):
    bpy.ops.wm.read_homefile(use_empty=True)
    scene = bpy.context.scene
    scene.frame_start, scene.frame_end = 1, 100
    curve = helix_curve()
    constraint = spline_ik_chain(curve, count, 14.5, keyed_root=True)
    times = {True: [], False: []}
    for _ in range(args.repeats):
        for on in (True, False):
            constraint.mute = not on
            timed(scene, 5)  # settles the caches of this set-up
            times[on].append(timed(scene, args.frames))
    # The constraint does its work: the chain's tip lies near the curve's end.
    constraint.mute = False
    scene.frame_set(1)
    depsgraph = bpy.context.evaluated_depsgraph_get()
    armature = constraint.id_data.evaluated_get(depsgraph)
    tip = armature.matrix_world @ armature.pose.bones[f"ik{count - 1}"].tail
    end = curve.matrix_world @ curve.data.splines[0].points[-1].co.xyz
    assert (tip - end).length < 0.5, (tip, end)
    return statistics.median(times[True]) - statistics.median(times[False])


def main():
    args = arguments()
    for count in (int(c) for c in args.counts.split(",")):
        print(f"spline_ik {count} {share(count, args):.9e}", flush=True)


main()
