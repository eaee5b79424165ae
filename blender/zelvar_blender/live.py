"""Live evaluation: on every frame change and every edit of a rig's inputs, Blender's current
values go to a kept zelvar.Rig, which is evaluated, and the vertebrae are set to what it gives.

A kept rig is made from the rig's record and kept while the record and the curves' make (point
count, order, weights) stay the same; only values that changed since the last evaluation are
passed to it, as a value set on a rig holds until it is set again.
"""

import json
import sys
from dataclasses import dataclass, field

import bpy
import numpy as np
from bpy.app.handlers import persistent

from . import rig_record
from .locate import zelvar_module
from .single_precision import decimal
from .transforms import object_transform

# At most this many warnings are kept to show for one rig.
MAX_WARNINGS = 50


@dataclass
class KeptRig:
    text: str  # the record the rig was made from
    make: tuple  # the curves' point counts, orders and weights it was made with
    rig: object
    sent: dict = field(default_factory=dict)  # name to the value last passed
    warnings: list = field(default_factory=list)  # of the last evaluation
    standing: list = field(default_factory=list)  # said once (settings, setup), kept
    failure: str = ""  # why the rig could not be evaluated, when it could not
    targets: tuple = None  # the armature (or None) and each vertebra's empty or pose bone
    target_names: list = None  # the vertebrae the targets are of


_kept = {}  # (Blender scene name, rig name) to KeptRig
_writing = False  # while vertebrae are being set, so that the edit is not taken for an input


def forget(scene_name=None):
    """Drops the kept rigs (of one Blender scene, or all): they are made again when needed."""
    for key in [k for k in _kept if scene_name is None or k[0] == scene_name]:
        del _kept[key]


def kept_rig(scene, name):
    return _kept.get((scene.name, name))


class MissingInput(Exception):
    pass


def _input_object(record, name):
    obj = bpy.data.objects.get(record["inputs"][name])
    if obj is None:
        raise MissingInput(f'the rig\'s object "{record["inputs"][name]}" ({name}) is gone')
    return obj


def curve_spline(obj, name):
    """The one NURBS spline of a rig's curve object."""
    splines = getattr(obj.data, "splines", None)
    if not splines or splines[0].type != "NURBS":
        raise MissingInput(f'the rig\'s curve "{obj.name}" ({name}) holds no NURBS spline')
    return splines[0]


def curves_make(record, depsgraph):
    """Per curve: its point count, order and weights, which a kept rig is made with."""
    make = []
    for name in record["curves"]:
        obj = _input_object(record, name).evaluated_get(depsgraph)
        spline = curve_spline(obj, name)
        make.append((len(spline.points), spline.order_u,
                     tuple(decimal(p.co[3]) for p in spline.points)))
    return tuple(make)


def _scene_with_make(record, make):
    """The record's scene with the curves made as Blender holds them now."""
    data = json.loads(json.dumps(record["scene"]))
    for curve, (count, order, weights) in zip(
            (c for c in data.get("curves", []) if c["name"] in record["curves"]), make):
        curve.pop("knots", None)
        curve["degree"] = order - 1
        # The points' values come from Blender at every evaluation; a count that changed is
        # given stand-in points here. Each point is keyed (with one key, which holds), so that the
        # host takes the points as moving ones, which it rebuilds the curve for more quickly.
        points = curve["points"]
        if len(points) != count:
            points = [[float(i), 0.0, 0.0] for i in range(count)]
        first = data.get("frames", 1)
        first = first if isinstance(first, int) else first["first"]
        curve["points"] = [p if _keyed(p) else {"keys": [[first, p]]} for p in points]
        curve["weights"] = list(weights)
    return data


def _keyed(point):
    return isinstance(point, dict) or any(isinstance(c, dict) for c in point)


def read_inputs(record, depsgraph):
    """Name to value of everything Blender drives in the rig: each object's world transform (see
    object_transform), each control point (in its curve object's space) and each setting."""
    values = {}
    for name in record["inputs"]:
        obj = _input_object(record, name).evaluated_get(depsgraph)
        values[name] = object_transform(obj)
    for name in record["curves"]:
        obj = _input_object(record, name).evaluated_get(depsgraph)
        points = curve_spline(obj, name).points
        flat = [0.0] * (4 * len(points))
        points.foreach_get("co", flat)
        for i in range(len(points)):
            values[f"{name}.points[{i}]"] = (decimal(flat[4 * i]), decimal(flat[4 * i + 1]),
                                              decimal(flat[4 * i + 2]))
    for owner, set_name, parameter, kind, prop in record["settings"]:
        # The original object's: a custom property set from a script reaches the evaluated copy
        # only at the object's next update, and Blender writes keyed values to the original too.
        value = _input_object(record, owner).get(prop)
        if value is None:
            continue
        try:
            value = {"bool": bool, "int": int, "double": float, "text": str}[kind](value)
        except (TypeError, ValueError):
            continue
        if kind == "double":
            value = decimal(value)
        values[f"{owner}.{set_name}.{parameter}"] = value
    return values


def _send(kept, values):
    for name, value in values.items():
        if kept.sent.get(name) == value:
            continue
        if isinstance(value, tuple) and len(value) == 3 and isinstance(value[1], tuple):
            translation, (kind, rotation), scaling = value
            kept.rig.set(name, translation=translation, scaling=scaling, **{kind: rotation})
        else:
            kept.rig.set(name, value)
        kept.sent[name] = value


def world_matrices(frame):
    """The vertebrae's world matrices in Blender's convention (column vectors, translation in
    the last column), as an N x 4 x 4 array, and which of them to set: those their operators
    wrote, with values that are all finite."""
    q = frame.quaternions / np.linalg.norm(frame.quaternions, axis=1, keepdims=True)
    x, y, z, w = q[:, 0], q[:, 1], q[:, 2], q[:, 3]
    rotation = np.stack([
        np.stack([1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)], axis=1),
        np.stack([2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)], axis=1),
        np.stack([2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)], axis=1),
    ], axis=1)
    matrices = np.zeros((len(q), 4, 4))
    matrices[:, :3, :3] = rotation * frame.scaling[:, np.newaxis, :]
    matrices[:, :3, 3] = frame.positions
    matrices[:, 3, 3] = 1.0
    usable = frame.written & np.isfinite(matrices).all(axis=(1, 2))
    return matrices, usable


def _targets(record, names):
    """What each vertebra sets: its empty, or its pose bone and the armature (None where gone)."""
    if record.get("armature"):
        armature = bpy.data.objects.get(record["armature"])
        bones = armature.pose.bones if armature is not None else {}
        return armature, [bones.get(name) for name in names]
    outputs = record.get("outputs", {})
    return None, [bpy.data.objects.get(outputs.get(name, "")) for name in names]


def write_vertebrae(record, frame, kept=None):
    """Sets each vertebra's world matrix (empties) or pose (bones) to the frame's; a vertebra
    its operator did not write, or with values that are not finite, keeps its matrix. The
    objects are looked up once per kept rig, and again when one has gone."""
    global _writing
    matrices, usable = world_matrices(frame)
    names = list(frame.names)
    if kept is None or kept.targets is None or kept.target_names != names:
        targets = _targets(record, names)
        if kept is not None:
            kept.targets, kept.target_names = targets, names
    else:
        targets = kept.targets
    armature, items = targets
    if armature is not None:
        matrices = np.asarray(armature.matrix_world.inverted_safe()) @ matrices
    # Blender takes a matrix property from nested sequences column by column.
    rows = matrices.transpose(0, 2, 1).tolist()
    _writing = True
    try:
        for item, matrix, use in zip(items, rows, usable.tolist()):
            if item is None or not use:
                continue
            if armature is not None:
                item.matrix = matrix
            else:
                item.matrix_world = matrix
    except ReferenceError:  # an object removed since it was looked up: look up again next time
        if kept is not None:
            kept.targets = None
    finally:
        _writing = False


def _kept_for(scene, name, text, record, depsgraph):
    make = curves_make(record, depsgraph)
    kept = _kept.get((scene.name, name))
    if kept is not None and kept.text == text and kept.make == make:
        return kept
    zelvar = zelvar_module()
    rig = zelvar.Rig(zelvar.Scene.from_dict(_scene_with_make(record, make), name=name))
    kept = KeptRig(text, make, rig)
    kept.standing = [message for severity, message in rig.setup_log if severity <= 2]
    _kept[(scene.name, name)] = kept
    return kept


def evaluate_rig(scene, depsgraph, name, text=None):
    """Evaluates the rig `name` of `scene` at its current frame and sets its vertebrae; returns
    the kept rig (its warnings, or why it failed)."""
    text = text if text is not None else rig_record.record_texts(scene)[name]
    record = json.loads(text)
    try:
        kept = _kept_for(scene, name, text, record, depsgraph)
        _send(kept, read_inputs(record, depsgraph))
        frame = kept.rig.evaluate(scene.frame_current)
    except Exception as error:  # a rig that fails must not break Blender's frame change
        kept = _kept.setdefault((scene.name, name), KeptRig(text, (), None))
        kept.failure = str(error)
        return kept
    kept.failure = ""
    kept.warnings = list(frame.warnings)
    for message in kept.warnings:
        if message not in kept.standing and len(kept.standing) < MAX_WARNINGS:
            kept.standing.append(message)
            print(f"zelvar: {name}: {message}", file=sys.stderr)
    write_vertebrae(record, frame, kept)
    return kept


def evaluate_scene(scene, depsgraph, only=None):
    """Evaluates the rigs of `scene` (those in `only`, when given)."""
    for name, text in rig_record.record_texts(scene).items():
        if only is None or name in only:
            evaluate_rig(scene, depsgraph, name, text)


def _driven_ids(record):
    # The armature too: its bones' poses are its vertebrae's world matrices in its space.
    names = set(record["inputs"].values()) | {record.get("armature") or ""}
    data = set()
    for blender_name in names:
        obj = bpy.data.objects.get(blender_name)
        if obj is not None and obj.data is not None:
            data.add(obj.data.name)
    return names, data


@persistent
def on_frame_change(scene, depsgraph):
    evaluate_scene(scene, depsgraph)


@persistent
def on_depsgraph_update(scene, depsgraph):
    if _writing:
        return
    objects, data = set(), set()
    scene_changed = False
    for update in depsgraph.updates:
        block = update.id.original
        if isinstance(block, bpy.types.Object):
            objects.add(block.name)
        elif isinstance(block, bpy.types.Scene):
            scene_changed = True
        else:
            data.add(block.name)
    changed = []
    for name, text in rig_record.record_texts(scene).items():
        kept = kept_rig(scene, name)
        if scene_changed and (kept is None or kept.text != text):
            changed.append(name)
            continue
        driven_objects, driven_data = _driven_ids(json.loads(text))
        if objects & driven_objects or data & driven_data:
            changed.append(name)
    if changed:
        evaluate_scene(scene, depsgraph, only=changed)


@persistent
def on_load(*_):
    forget()


HANDLERS = ((bpy.app.handlers.frame_change_post, on_frame_change),
            (bpy.app.handlers.depsgraph_update_post, on_depsgraph_update),
            (bpy.app.handlers.load_post, on_load))


def register():
    for handlers, handler in HANDLERS:
        if handler not in handlers:
            handlers.append(handler)


def unregister():
    for handlers, handler in HANDLERS:
        if handler in handlers:
            handlers.remove(handler)
    forget()
