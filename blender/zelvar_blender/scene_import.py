"""Building a rig's scene in Blender: the curves as NURBS curves, the other objects as empties,
the settings as custom properties of their owners, the keys as keyframes, and the vertebrae as
empties or as the bones of one armature.

Everything is checked before anything is made: a scene that the runner refuses, that the plug-in
cannot build, or that Blender cannot hold raises Refusal, and Blender's data stays as it was.
"""

import math

import bpy

from . import keys as scene_keys
from . import rig_record
from .transforms import record_matrix

# Blender's NURBS curves go up to order 6.
MAX_DEGREE = 5
# Blender's names hold at most 63 bytes.
MAX_NAME_BYTES = 63


class Refusal(Exception):
    """A scene or a Blender rig that the add-on cannot take, and why."""


def setting_property(set_name, parameter):
    """The custom property that holds a setting on its owner: "SpineProperties.ManualTwist"."""
    return f"{set_name}.{parameter}"


def property_path(prop):
    """The data path of a custom property, its name escaped (a name may hold quotes)."""
    return f'["{bpy.utils.escape_identifier(prop)}"]'


def parameter_type(value):
    """The type of a scene parameter value ("bool", "int", "double", "text"), or None for a
    profile (a function curve of the percentage, which stays in the rig's scene)."""
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "int"
    if isinstance(value, float):
        return "double"
    if isinstance(value, str):
        return "text"
    if "fcurve" in value or value.get("type") == "fcurve":
        return None
    if "type" in value:
        return value["type"]
    # Keys without a type: their values decide, as the runner reads them.
    found = "int"
    for _, key_value in value["keys"]:
        if isinstance(key_value, bool):
            return "bool"
        if isinstance(key_value, float):
            found = "double"
    return found


def _uniform_knots(count, degree):
    inner = count - degree - 1
    return [0.0] * (degree + 1) + [float(i) for i in range(1, inner + 1)] + \
        [float(inner + 1)] * (degree + 1)


def _knots_are_uniform(knots, count, degree):
    expected = _uniform_knots(count, degree)
    low, high = knots[0], knots[-1]
    if not high > low:
        return False
    scale = (high - low) / expected[-1]
    return all(abs((k - low) - e * scale) <= 1e-12 * (high - low) for k, e in zip(knots, expected))


def check_holdable(data, vertebrae):
    """Raises Refusal naming what of the scene `data` Blender cannot hold, and why."""
    frames = data.get("frames", 1)
    first = frames if isinstance(frames, int) else frames["first"]
    if first < 0:
        raise Refusal(f"the scene's frames start at {first}, and Blender's frame range starts at 0")
    for curve in data.get("curves", []):
        name, degree, count = curve["name"], curve.get("degree", 3), len(curve["points"])
        if degree > MAX_DEGREE:
            raise Refusal(f'curve "{name}" is of degree {degree}, and Blender\'s NURBS curves '
                          f"go up to degree {MAX_DEGREE}")
        if count < degree + 1:
            raise Refusal(f'curve "{name}" has {count} control points, fewer than Blender\'s '
                          f"NURBS curves need for degree {degree}")
        if "knots" in curve and not _knots_are_uniform(curve["knots"], count, degree):
            raise Refusal(f'curve "{name}" has non-uniform knots, and Blender\'s NURBS curves hold '
                          "only uniform knots clamped at the ends (Endpoint)")
    names = [o["name"] for o in data.get("objects", [])] + \
        [c["name"] for c in data.get("curves", [])] + list(vertebrae)
    for name in names:
        if len(name.encode("utf-8")) > MAX_NAME_BYTES:
            raise Refusal(f'the name "{name}" is longer than Blender\'s {MAX_NAME_BYTES} bytes')


def start_rig(zelvar, data, name):
    """The scene's rig, started, and its first frame; Refusal with the runner's message when the
    scene is malformed, its plug-in does not load or a command fails."""
    try:
        rig = zelvar.Rig(zelvar.Scene.from_dict(data, name=name))
        return rig, rig.evaluate(rig.frames.start)
    except (zelvar.SceneError, zelvar.PluginError, zelvar.CommandError) as error:
        raise Refusal(str(error)) from None


class _Made:
    """Blender's data before a build, so that what a build that fails half-way made is removed."""

    KINDS = ("objects", "curves", "armatures", "actions", "collections")

    def __init__(self):
        self.before = {kind: set(getattr(bpy.data, kind)) for kind in self.KINDS}

    def remove(self):
        for kind in self.KINDS:
            blocks = getattr(bpy.data, kind)
            for block in [b for b in blocks if b not in self.before[kind]]:
                blocks.remove(block)


def _key_components(id_data, data_path, items, scale=1.0, index_of=lambda c: c):
    """Sets or keys each component of `data_path`: numbers are set, Keys become keyframes."""
    for c, item in enumerate(items):
        if isinstance(item, scene_keys.Keys):
            scene_keys.keyframe(id_data, data_path, index_of(c), item, scale)
        else:
            getattr(id_data, data_path)[index_of(c)] = item * scale


def _apply_transform(obj, entry):
    if "translation" in entry:
        _key_components(obj, "location", scene_keys.components(entry["translation"], 3))
    if "quaternion" in entry:
        obj.rotation_mode = "QUATERNION"
        # The scene's x, y, z, w to Blender's w, x, y, z.
        _key_components(obj, "rotation_quaternion", scene_keys.components(entry["quaternion"], 4),
                        index_of=lambda c: (c + 1) % 4)
    elif "rotation" in entry:
        obj.rotation_mode = "XYZ"
        _key_components(obj, "rotation_euler", scene_keys.components(entry["rotation"], 3),
                        scale=math.pi / 180.0)
    if "scaling" in entry:
        _key_components(obj, "scale", scene_keys.components(entry["scaling"], 3))


def _make_curve(entry, collection):
    data = bpy.data.curves.new(entry["name"], "CURVE")
    data.dimensions = "3D"
    spline = data.splines.new("NURBS")
    points = entry["points"]
    weights = entry.get("weights", [1.0] * len(points))
    spline.points.add(len(points) - 1)
    keyed = []
    for i, (point, weight) in enumerate(zip(points, weights)):
        items = scene_keys.components(point, 3)
        spline.points[i].co = [0.0 if isinstance(v, scene_keys.Keys) else v for v in items] + \
            [float(weight)]
        keyed += [(i, c, v) for c, v in enumerate(items) if isinstance(v, scene_keys.Keys)]
    spline.order_u = entry.get("degree", 3) + 1
    spline.use_endpoint_u = True
    spline.use_bezier_u = False
    spline.resolution_u = 24
    for i, c, item in keyed:
        scene_keys.keyframe(data, f"splines[0].points[{i}].co", c, item)
    obj = bpy.data.objects.new(entry["name"], data)
    collection.objects.link(obj)
    _apply_transform(obj, entry)
    return obj


def _make_empty(name, collection, display="PLAIN_AXES", size=1.0):
    obj = bpy.data.objects.new(name, None)
    collection.objects.link(obj)
    obj.empty_display_type = display
    obj.empty_display_size = size
    return obj


def _add_settings(data, objects):
    settings = []
    for entry in data.get("properties", []):
        owner = objects.get(entry["owner"])
        if owner is None:
            continue
        for parameter, value in entry["parameters"].items():
            kind = parameter_type(value)
            if kind is None:
                continue
            prop = setting_property(entry["name"], parameter)
            keyed = isinstance(value, dict) and "keys" in value
            if isinstance(value, dict):
                value = value["keys"][0][1] if keyed else value["value"]
            owner[prop] = {"bool": int, "int": int, "double": float, "text": str}[kind](value)
            if kind == "bool":
                owner.id_properties_ui(prop).update(min=0, max=1)
            if keyed:
                interpolation = "constant" if kind == "bool" else "linear"
                scene_keys.keyframe(owner, property_path(prop), 0, scene_keys.keys_of(
                    entry["parameters"][parameter], interpolation),
                    integer=kind in ("bool", "int"))
            settings.append([entry["owner"], entry["name"], parameter, kind, prop])
    return settings


def _spacing(frame):
    """About the distance between neighbouring vertebrae, to size what draws them."""
    positions = frame.positions
    if len(positions) < 2:
        return 1.0
    total = sum(math.dist(positions[i], positions[i + 1]) for i in range(len(positions) - 1))
    return max(total / (len(positions) - 1), 1e-3)


def _make_bones(context, name, frame, collection):
    armature = bpy.data.armatures.new(name)
    obj = bpy.data.objects.new(name, armature)
    collection.objects.link(obj)
    length = _spacing(frame) * 0.8
    # The bones' rest pose is the first frame's, without its scaling; each bone stands alone (no
    # parent), so that its pose is the vertebra's world matrix alone.
    previous = context.view_layer.objects.active
    if context.object is not None and context.object.mode != "OBJECT":
        bpy.ops.object.mode_set(mode="OBJECT")
    context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    for i, bone_name in enumerate(frame.names):
        bone = armature.edit_bones.new(bone_name)
        bone.head, bone.tail = (0.0, 0.0, 0.0), (0.0, length, 0.0)
        bone.matrix = record_matrix(frame.positions[i], frame.quaternions[i], (1.0, 1.0, 1.0))
    bpy.ops.object.mode_set(mode="OBJECT")
    context.view_layer.objects.active = previous
    for bone in obj.pose.bones:
        bone.rotation_mode = "QUATERNION"
    return obj


def build_rig(context, zelvar, data, rig_name, as_bones, existing=None):
    """Makes the scene `data` in Blender as the rig `rig_name` and returns its record.

    `existing` gives scene names already made in Blender (the curve a rigger drew), which are
    used as they are. Raises Refusal, having made nothing, when the scene cannot be a rig here.
    """
    existing = existing or {}
    rig, frame = start_rig(zelvar, data, rig_name)
    vertebrae = list(frame.names)
    check_holdable(data, vertebrae)
    made = _Made()
    try:
        collection = bpy.data.collections.new(rig_name)
        context.scene.collection.children.link(collection)
        objects = dict(existing)
        for entry in data.get("curves", []):
            if entry["name"] not in objects:
                objects[entry["name"]] = _make_curve(entry, collection)
        for entry in data.get("objects", []):
            if entry["name"] in objects or entry["name"] in vertebrae:
                continue
            obj = _make_empty(entry["name"], collection, "ARROWS", _spacing(frame))
            _apply_transform(obj, entry)
            objects[entry["name"]] = obj
        settings = _add_settings(data, objects)
        record = {"name": rig_name, "scene": data,
                  "inputs": {name: obj.name for name, obj in objects.items()},
                  "curves": [c["name"] for c in data.get("curves", [])],
                  "settings": settings, "vertebrae": vertebrae}
        if as_bones:
            record["armature"] = _make_bones(context, f"{rig_name}_bones", frame, collection).name
        else:
            size = _spacing(frame) * 0.4
            outputs = {}
            # The vertebrae have a collection of their own, which the add-on sets them through
            # all at once.
            own = bpy.data.collections.new(f"{rig_name} vertebrae")
            collection.children.link(own)
            for name in vertebrae:
                obj = _make_empty(name, own, "ARROWS", size)
                obj.rotation_mode = "QUATERNION"
                outputs[name] = obj.name
            record["outputs"] = outputs
        rig_record.store(context.scene, record)
    except Exception:
        made.remove()
        raise
    return record, rig
