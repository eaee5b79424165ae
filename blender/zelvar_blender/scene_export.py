"""Writing a Blender rig as a scene: the rig's scene with Blender's values in place of the
scene's, each value that changes over the Blender scene's frame range keyed at every frame
(linear keys: the runner evaluates whole frames, where they give Blender's values as they are),
each value that does not given once."""

import copy
import json
import math

from mathutils import Euler

from . import rig_inputs
from .single_precision import decimal
from .scene_import import Refusal
from .transforms import quaternion_xyzw, why_not_a_transform

# The runner's limit on one range of frames.
MAX_FRAMES = 10000


def _vector(values):
    return [decimal(v) for v in values]


def _animated_vector(frames, series):
    if all(s == series[0] for s in series):
        return _vector(series[0])
    return {"keys": [[f, _vector(s)] for f, s in zip(frames, series)], "interpolation": "linear"}


def _as_quaternion(rotation):
    kind, values = rotation
    if kind == "quaternion":
        return values
    return quaternion_xyzw(Euler([math.radians(a) for a in values], "XYZ").to_quaternion())


def _setting_value(kind, value):
    if kind == "bool":
        return bool(value)
    if kind == "int":
        return int(value)
    if kind == "double":
        return decimal(value)
    return value


def _animated_setting(kind, frames, series):
    if all(s == series[0] for s in series):
        return _setting_value(kind, series[0])
    keys = [[f, _setting_value(kind, s)] for f, s in zip(frames, series)]
    if kind == "text":
        return series[0]
    if kind == "double":
        return {"type": "double", "keys": keys, "interpolation": "linear"}
    interpolation = "constant" if kind == "bool" else "linear"
    return {"type": kind, "keys": keys, "interpolation": interpolation}


def _check_transforms(record, depsgraph):
    for name in record["inputs"]:
        obj = rig_inputs.input_object(record, name).evaluated_get(depsgraph)
        why = why_not_a_transform(obj.matrix_world)
        if why is not None:
            raise Refusal(f'the world matrix of "{obj.name}" is {why}: a scene holds only '
                          "translations, rotations and scalings")


def sample(context, record):
    """The rig's inputs at each frame of the Blender scene's range: (frames, [values])."""
    scene = context.scene
    first, last = scene.frame_start, scene.frame_end
    if last - first + 1 > MAX_FRAMES:
        raise Refusal(f"the frame range {first} to {last} is longer than a scene's "
                      f"{MAX_FRAMES} frames")
    current, subframe = scene.frame_current, scene.frame_subframe
    samples = []
    try:
        for frame in range(first, last + 1):
            scene.frame_set(frame)
            depsgraph = context.evaluated_depsgraph_get()
            _check_transforms(record, depsgraph)
            samples.append(rig_inputs.read_inputs(record, depsgraph))
        make = rig_inputs.curves_make(record, context.evaluated_depsgraph_get())
    except rig_inputs.MissingInput as error:
        raise Refusal(str(error)) from None
    finally:
        scene.frame_set(current, subframe=subframe)
    return list(range(first, last + 1)), samples, make


def scene_of(context, record):
    """The rig `record` of the Blender scene as a scene dict in the runner's format."""
    frames, samples, make = sample(context, record)

    def series(name):
        return [values[name] for values in samples]

    data = copy.deepcopy(record["scene"])
    data["frames"] = frames[0] if len(frames) == 1 else {"first": frames[0], "last": frames[-1]}
    curves = dict(zip(record["curves"], make))
    for entry in data.get("objects", []) + data.get("curves", []):
        name = entry["name"]
        if name not in record["inputs"]:
            continue
        transforms = series(name)
        for key in ("translation", "rotation", "quaternion", "scaling"):
            entry.pop(key, None)
        entry["translation"] = _animated_vector(frames, [t[0] for t in transforms])
        # Rotations as Blender holds them: Euler angles, or quaternions with their signs (the
        # automatic twist tells a quaternion from its negative).
        if {t[1][0] for t in transforms} == {"rotation"}:
            entry["rotation"] = _animated_vector(frames, [t[1][1] for t in transforms])
        else:
            entry["quaternion"] = _animated_vector(frames,
                                                   [_as_quaternion(t[1]) for t in transforms])
        entry["scaling"] = _animated_vector(frames, [t[2] for t in transforms])
        if name in curves:
            count, order, weights = curves[name]
            entry.pop("knots", None)
            entry["degree"] = order - 1
            entry["points"] = [_animated_vector(frames, series(f"{name}.points[{i}]"))
                               for i in range(count)]
            entry.pop("weights", None)
            if any(w != 1.0 for w in weights):
                entry["weights"] = _vector(weights)
    kinds = {(owner, set_name, parameter): kind
             for owner, set_name, parameter, kind, _ in record["settings"]}
    for entry in data.get("properties", []):
        for parameter in entry["parameters"]:
            kind = kinds.get((entry["owner"], entry["name"], parameter))
            name = f'{entry["owner"]}.{entry["name"]}.{parameter}'
            if kind is not None and name in samples[0]:
                entry["parameters"][parameter] = _animated_setting(kind, frames, series(name))
    return data


def write(path, data):
    with open(path, "w", encoding="utf-8") as file:
        json.dump(data, file, indent=2)
        file.write("\n")
