"""The Blender add-on's work per frame change, against an older add-on and Blender's own Spline
IK, in one headless Blender process.

One NURBS curve whose middle control point is keyed, so that it moves on every frame. On it a
spine of N vertebrae added by the add-on (empties, then in a second file bones), and an armature
of a chain of N bones with a Spline IK constraint on the same curve. The set-ups are timed by
scene.frame_set, interleaved round by round: nothing (the add-ons' handlers off, the constraint
muted), the add-on alone, the older add-on alone (with --baseline), Spline IK alone, the add-on
and Spline IK. Each one's share of a frame change is its median time less the median of nothing.
Run it pinned to one core:

  taskset -c 3 blender -b --factory-startup --python bench/blender_frame_bench.py -- \\
    --addon build/default/blender --baseline <older build>/blender --rounds 9

The older add-on (a build's blender folder, or its zelvar_blender.zip) is loaded under another
module name; only its frame handlers are used (the spines are made by the add-on under test, in
the same form for both), with the zelvar package of the add-on under test.
"""

import argparse
import os
import statistics
import sys
import tempfile
import types
import zipfile

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from blender_spline_ik import spline_ik_chain, timed  # noqa: E402  (beside this script)


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--addon", required=True, help="the folder holding zelvar_blender")
    parser.add_argument("--baseline",
                        help="an older add-on to compare: a folder holding zelvar_blender, or its zip")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--frames", type=int, default=40, help="frame changes per timing")
    parser.add_argument("--counts", default="32,128", help="vertebrae counts")
    return parser.parse_args(sys.argv[sys.argv.index("--") + 1:])


def moving_curve(name):
    data = bpy.data.curves.new(name, "CURVE")
    data.dimensions = "3D"
    spline = data.splines.new("NURBS")
    points = [(0, 0, 0), (0, 3, 0), (2, 5, 1), (-2, 9, -1), (0, 11, 0), (0, 14, 0)]
    spline.points.add(len(points) - 1)
    for point, co in zip(spline.points, points):
        point.co = (*co, 1.0)
    spline.order_u, spline.use_endpoint_u = 4, True
    for frame, x in ((1, 2.0), (50, -3.0), (100, 2.0)):
        spline.points[2].co[0] = x
        data.keyframe_insert("splines[0].points[2].co", index=0, frame=frame)
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def load_baseline(folder):
    """The older add-on's live module (of a folder holding zelvar_blender, or of its zip),
    imported as a package of another name."""
    if folder.endswith(".zip"):
        unzipped = tempfile.mkdtemp(prefix="zelvar_baseline_")
        with zipfile.ZipFile(folder) as archive:
            archive.extractall(unzipped)
        folder = unzipped
    init = os.path.join(folder, "zelvar_blender", "__init__.py")
    name = "zelvar_blender_baseline"
    package = types.ModuleType(name)
    package.__file__ = init
    package.__package__ = name
    package.__path__ = [os.path.dirname(init)]  # its submodules are found in its own folder
    sys.modules[name] = package
    with open(init, encoding="utf-8") as source:
        exec(compile(source.read(), init, "exec"), package.__dict__)
    return package.live


def measure(args, count, lives, as_bones):
    """Median seconds per frame change of each set-up; `lives` maps a name to an add-on's live
    module."""
    bpy.ops.wm.read_homefile(use_empty=True)
    scene = bpy.context.scene
    scene.frame_start, scene.frame_end = 1, 100
    curve = moving_curve("spine")
    bpy.context.view_layer.objects.active = curve
    assert bpy.ops.zelvar.add_spine(count=count, as_bones=as_bones) == {"FINISHED"}
    constraint = spline_ik_chain(curve, count, 14.0)

    def set_up(live_on, ik_on):
        for live in lives.values():
            live.unregister()
        if live_on:
            lives[live_on].register()
        constraint.mute = not ik_on

    setups = {"nothing": (None, False), "Spline IK": (None, True)}
    for name in lives:
        setups[name] = (name, False)
    setups["add-on and Spline IK"] = ("add-on", True)
    times = {name: [] for name in setups}
    for _ in range(args.rounds):
        for name, (live_on, ik_on) in setups.items():
            set_up(live_on, ik_on)
            timed(scene, 5)  # settles the caches of this set-up
            times[name].append(timed(scene, args.frames))
    # Each follows the moving curve: their middle vertebra and bone move between frames.
    for live_on in lives:
        set_up(live_on, True)
        armature = constraint.id_data
        middle = f"spine{count // 2}"
        tips = []
        for frame in (1, 50):
            scene.frame_set(frame)
            depsgraph = bpy.context.evaluated_depsgraph_get()
            ik_head = armature.evaluated_get(depsgraph).pose.bones[f"ik{count // 2}"].head.copy()
            if as_bones:
                spine = bpy.data.objects["spine_bones"].evaluated_get(depsgraph)
                head = spine.matrix_world @ spine.pose.bones[middle].head
            else:
                head = bpy.data.objects[middle].matrix_world.translation.copy()
            tips.append((ik_head, head))
        assert (tips[0][0] - tips[1][0]).length > 0.1 and (tips[0][1] - tips[1][1]).length > 0.1
    set_up(None, False)
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    args = arguments()
    sys.path.insert(0, args.addon)
    import zelvar_blender

    zelvar_blender.register()
    lives = {"add-on": zelvar_blender.live}
    if args.baseline:
        lives["older add-on"] = load_baseline(args.baseline)
    print(f"median time per frame change, {args.rounds} rounds of {args.frames} changes")
    for count in (int(c) for c in args.counts.split(",")):
        for as_bones in (False, True):
            medians = measure(args, count, lives, as_bones)
            base = medians["nothing"]
            share = {name: medians[name] - base for name in medians}
            ik = share["Spline IK"]
            line = (f"{count:4d} vertebrae as {'bones  ' if as_bones else 'empties'}: frame change "
                    f"alone {base * 1e3:.3f} ms; Spline IK's share {ik * 1e3:.3f} ms; add-on's "
                    f"share {share['add-on'] * 1e3:.3f} ms ({share['add-on'] / ik:.1f}x Spline "
                    f"IK's)")
            if "older add-on" in share:
                old = share["older add-on"]
                line += (f"; older add-on's {old * 1e3:.3f} ms ({old / ik:.1f}x Spline IK's); "
                         f"add-on / older {share['add-on'] / old:.2f}")
            line += f"; add-on and Spline IK {share['add-on and Spline IK'] * 1e3:.3f} ms"
            print(line)


main()
