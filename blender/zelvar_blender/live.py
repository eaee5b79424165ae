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
from bpy.app.handlers import persistent

from . import rig_record
from .locate import zelvar_module
from .rig_inputs import InputReader, curve_form, points_make
from .vertebra_writing import Stale, vertebra_writer

# At most this many warnings are kept to show for one rig.
MAX_WARNINGS = 50


@dataclass
class KeptRig:
    text: str  # the record the rig was made from
    make: tuple  # the curves' point counts, orders and weights it was made with
    rig: object
    record: dict = None  # the record, read from text
    reader: InputReader = None  # reads what changed of the rig's inputs since it last passed them
    warnings: list = field(default_factory=list)  # of the last evaluation
    standing: list = field(default_factory=list)  # said once (settings, setup), kept
    failure: str = ""  # why the rig could not be evaluated, when it could not
    writer: object = None  # sets the vertebrae (see vertebra_writing), found when first needed
    writer_names: list = None  # the vertebrae the writer sets
    forms: list = None  # per curve, its curve_form when last read, to tell when its make changed
    buffers: object = None  # the zelvar.FrameBuffers the rig evaluates every frame into


_kept = {}  # (Blender scene name, rig name) to KeptRig
_writing = False  # while vertebrae are being set, so that the edit is not taken for an input


def forget(scene_name=None):
    """Drops the kept rigs (of one Blender scene, or all): they are made again when needed."""
    for key in [k for k in _kept if scene_name is None or k[0] == scene_name]:
        del _kept[key]


def kept_rig(scene, name):
    return _kept.get((scene.name, name))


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


def _send(kept, changed):
    """Passes the changed inputs to the rig in one call, all or none: when it fails, they are all
    read afresh next time."""
    if not changed:
        return
    settings = []
    for name, value in changed:
        if isinstance(value, tuple) and len(value) == 3 and isinstance(value[1], tuple):
            translation, (kind, rotation), scaling = value
            value = {"translation": translation, kind: rotation, "scaling": scaling}
        settings.append((name, value))
    try:
        kept.rig.set_many(settings)
    except Exception:
        for name, _ in changed:
            kept.reader.forget(name)
        raise


def write_vertebrae(kept, frame):
    """Sets the vertebrae to the frame's. How is found once per kept rig, and again when the
    vertebrae's names change or one of their objects has gone."""
    global _writing
    names = frame.names
    if kept.writer is None or kept.writer_names != names:
        kept.writer, kept.writer_names = vertebra_writer(kept.record, names), names
    _writing = True
    try:
        try:
            kept.writer.write(frame)
        except Stale:  # an object added to or removed from the vertebrae's: found again, then set
            kept.writer = vertebra_writer(kept.record, names)
            kept.writer.write(frame)
    except ReferenceError:  # an object removed since it was looked up: look up again next time
        kept.writer = None
    finally:
        _writing = False


def _kept_for(scene, name, text, depsgraph):
    """The kept rig of `name`, made again when its record or its curves' make changed; with the
    curves' points read for this frame."""
    kept = _kept.get((scene.name, name))
    if kept is not None and kept.text == text and kept.rig is not None:
        points = kept.reader.curve_points(depsgraph)
        forms = [curve_form(*curve) for curve in points]
        if forms == kept.forms or tuple(points_make(*curve) for curve in points) == kept.make:
            kept.forms = forms
            return kept, points
        record = kept.record
    else:
        record = json.loads(text)
    reader = InputReader(record)
    points = reader.curve_points(depsgraph)
    make = tuple(points_make(*curve) for curve in points)
    zelvar = zelvar_module()
    rig = zelvar.Rig(zelvar.Scene.from_dict(_scene_with_make(record, make), name=name))
    # Bones are set from the rig's world matrices in single precision, empties from its arrays.
    buffers = zelvar.FrameBuffers(len(record["vertebrae"]),
                                  matrices_float=bool(record.get("armature")))
    kept = KeptRig(text, make, rig, record, reader, forms=[curve_form(*c) for c in points],
                   buffers=buffers)
    kept.standing = [message for severity, message in rig.setup_log if severity <= 2]
    _kept[(scene.name, name)] = kept
    return kept, points


def evaluate_rig(scene, depsgraph, name, text=None):
    """Evaluates the rig `name` of `scene` at its current frame and sets its vertebrae; returns
    the kept rig (its warnings, or why it failed)."""
    text = text if text is not None else rig_record.record_texts(scene)[name]
    try:
        kept, points = _kept_for(scene, name, text, depsgraph)
        _send(kept, kept.reader.changed(depsgraph, points))
        frame = kept.rig.evaluate(scene.frame_current, out=kept.buffers)
    except Exception as error:  # a rig that fails must not break Blender's frame change
        kept = _kept.get((scene.name, name))
        if kept is None or kept.text != text:
            kept = _kept[(scene.name, name)] = KeptRig(text, (), None)
        kept.failure = str(error)
        return kept
    kept.failure = ""
    kept.warnings = list(frame.warnings)
    for message in kept.warnings:
        if message not in kept.standing and len(kept.standing) < MAX_WARNINGS:
            kept.standing.append(message)
            print(f"zelvar: {name}: {message}", file=sys.stderr)
    write_vertebrae(kept, frame)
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


def _outputs_edited(record, objects, data):
    if objects & rig_record.output_names(record):
        return True
    armature = bpy.data.objects.get(record.get("armature") or "")
    return armature is not None and armature.data is not None and armature.data.name in data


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
        if kept is not None and kept.writer is not None and _outputs_edited(kept.record, objects,
                                                                           data):
            kept.writer = None  # a vertebra edited (parented, say): how to set them is found anew
        if scene_changed and (kept is None or kept.text != text):
            changed.append(name)
            continue
        record = kept.record if kept is not None and kept.text == text and kept.record else \
            json.loads(text)
        driven_objects, driven_data = _driven_ids(record)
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
