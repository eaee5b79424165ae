"""What the add-on's tests share, run inside headless Blender: the arguments ctest gives, loading
the add-on of the build tree, the runner's --json report and comparing vertebrae with it.

ctest runs `blender -b --factory-startup --python-exit-code 1 --python <test> -- --addon DIR
--rig RUNNER --source DIR --work DIR`; a test fails by raising, which makes Blender exit with 1.
"""

import argparse
import json
import os
import subprocess
import sys

import bpy
from mathutils import Matrix, Quaternion, Vector

# Blender keeps single precision.
TOLERANCE = 1e-5


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--addon", help="the folder holding zelvar_blender")
    parser.add_argument("--rig", required=True, help="the built zelvar-rig")
    parser.add_argument("--source", required=True, help="the source folder")
    parser.add_argument("--work", required=True, help="a folder for the test's files")
    parser.add_argument("--zip", help="the add-on's zip")
    parser.add_argument("--scripts", help="a script folder for Blender, holding addons/")
    parser.add_argument("--link", action="store_true",
                        help="reach the add-on of --scripts through a symbolic link")
    given = parser.parse_args(sys.argv[sys.argv.index("--") + 1:])
    os.makedirs(given.work, exist_ok=True)
    return given


def enable_addon(folder):
    sys.path.insert(0, folder)
    import zelvar_blender

    zelvar_blender.register()
    return zelvar_blender


def runner_report(args, scene_path, name="report"):
    """The runner's --json report of a scene file, as a dict."""
    out = os.path.join(args.work, f"{name}.json")
    subprocess.run([args.rig, scene_path, "--json", out, "--quiet"], check=True,
                   capture_output=True)
    with open(out, encoding="utf-8") as file:
        return json.load(file)


def report_matrix(vertebra):
    x, y, z, w = vertebra["quaternion"]
    return Matrix.LocRotScale(Vector(vertebra["position"]), Quaternion((w, x, y, z)),
                              Vector(vertebra["scaling"]))


def differences(matrix, vertebra):
    """How far a Blender world matrix is from a reported vertebra: (position, rotation, scaling),
    the rotation as the distance of the unit quaternions of either sign."""
    translation, rotation, scaling = matrix.decompose()
    x, y, z, w = vertebra["quaternion"]
    expected = Quaternion((w, x, y, z)).normalized()
    rotation_gap = min((Vector(rotation) - Vector(expected)).length,
                       (Vector(rotation) + Vector(expected)).length)
    return ((translation - Vector(vertebra["position"])).length, rotation_gap,
            (scaling - Vector(vertebra["scaling"])).length)


def check_frame(label, matrices, frame_report):
    """Raises naming the first vertebra whose matrix is not the report's within TOLERANCE;
    `matrices` maps each vertebra's name to its Blender world matrix."""
    for vertebra in frame_report["vertebrae"]:
        gaps = differences(matrices[vertebra["name"]], vertebra)
        if max(gaps) > TOLERANCE:
            raise AssertionError(f'{label}, frame {frame_report["frame"]}, {vertebra["name"]}: '
                                 f"position, rotation, scaling off by {gaps}")


def empty_matrices(record):
    return {name: bpy.data.objects[blender].matrix_world.copy()
            for name, blender in record["outputs"].items()}


def bone_matrices(record):
    armature = bpy.data.objects[record["armature"]]
    return {bone.name: armature.matrix_world @ bone.matrix for bone in armature.pose.bones}


def only_rig(zelvar_blender):
    from zelvar_blender import rig_record

    texts = rig_record.record_texts(bpy.context.scene)
    assert len(texts) == 1, f"expected one rig, found {list(texts)}"
    return json.loads(next(iter(texts.values())))


def spread(frames, count=4):
    """`count` frames of a report spread over it, the first and last among them."""
    if len(frames) <= count:
        return list(frames)
    step = (len(frames) - 1) / (count - 1)
    return [frames[round(i * step)] for i in range(count)]
