"""What the Blender benchmarks share: a chain of bones with Spline IK on a curve, and the time of
a frame change. Imported by the scripts beside it, inside Blender."""

import time

import bpy


def spline_ik_chain(curve, count, length, keyed_root=False):
    """An armature of `count` bones in a chain along +Y, `length` long, the last with Spline IK on
    `curve`. With `keyed_root` the first bone's location is keyed (where it is), so that the pose
    is evaluated on every frame even where nothing else moves."""
    armature = bpy.data.armatures.new("ik")
    obj = bpy.data.objects.new("ik", armature)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    parent, step = None, length / count
    for i in range(count):
        bone = armature.edit_bones.new(f"ik{i}")
        bone.head, bone.tail = (0, i * step, 0), (0, (i + 1) * step, 0)
        bone.parent, bone.use_connect = parent, parent is not None
        parent = bone
    bpy.ops.object.mode_set(mode="OBJECT")
    if keyed_root:
        root = obj.pose.bones["ik0"]
        for frame in (1, 100):
            root.keyframe_insert("location", frame=frame)
    constraint = obj.pose.bones[f"ik{count - 1}"].constraints.new("SPLINE_IK")
    constraint.target, constraint.chain_count = curve, count
    return constraint


def timed(scene, frames):
    """Seconds per frame change over `frames` changes."""
    start = time.perf_counter()
    for i in range(frames):
        scene.frame_set(1 + (i % 99))
    return (time.perf_counter() - start) / frames
