"""A scene's keyed values as Blender keyframes.

Constant and linear keys become keyframes of the same interpolation. A cubic segment of the host
is a Hermite cubic in the frame, with automatic slopes: at an inner key the slope of the line
through its two neighbours, at the first and last keys flat. Bezier handles a third of the way
along each span in time, on the tangent line, give exactly that cubic: the Bezier's time then runs
linearly with its parameter, and its value is the Hermite cubic of the same ends and slopes.
"""

from dataclasses import dataclass

import bpy

_BLENDER_INTERPOLATION = {"constant": "CONSTANT", "linear": "LINEAR", "cubic": "BEZIER"}


@dataclass
class Keys:
    """One keyed number: key frames and values in increasing frame order, and the interpolation
    of every segment ("constant", "linear" or "cubic")."""

    frames: list
    values: list
    interpolation: str


def is_keyed(value):
    return isinstance(value, dict) and "keys" in value


def keys_of(value, default_interpolation="linear"):
    """The Keys of a keyed number `{"keys": [[frame, value], ...], "interpolation": ...}`."""
    pairs = value["keys"]
    return Keys([float(frame) for frame, _ in pairs], [float(v) for _, v in pairs],
                value.get("interpolation", default_interpolation))


def components(value, count):
    """A scene's vector (translation, rotation, scaling, quaternion, point) as `count` items, each
    a number or Keys: `[a, b, c]` with each a number or keyed, or keys of whole vectors."""
    if is_keyed(value):
        pairs = value["keys"]
        interpolation = value.get("interpolation", "linear")
        return [Keys([float(frame) for frame, _ in pairs], [float(v[c]) for _, v in pairs],
                     interpolation) for c in range(count)]
    return [keys_of(item) if is_keyed(item) else float(item) for item in value]


def automatic_slopes(keys):
    """The host's automatic slopes of cubic keys, in value per frame."""
    count = len(keys.frames)
    slopes = [0.0] * count
    for i in range(1, count - 1):
        slopes[i] = (keys.values[i + 1] - keys.values[i - 1]) / \
            (keys.frames[i + 1] - keys.frames[i - 1])
    return slopes


def add_keyframes(fcurve, keys, scale=1.0):
    """Adds `keys` to an empty `fcurve`, each value times `scale` (degrees to radians)."""
    count = len(keys.frames)
    values = [v * scale for v in keys.values]
    slopes = [s * scale for s in automatic_slopes(keys)]
    points = fcurve.keyframe_points
    points.add(count)
    for i, point in enumerate(points):
        frame, value = keys.frames[i], values[i]
        point.co = (frame, value)
        point.interpolation = _BLENDER_INTERPOLATION[keys.interpolation]
        point.handle_left_type = point.handle_right_type = "FREE"
        before = (frame - keys.frames[i - 1]) / 3.0 if i > 0 else None
        after = (keys.frames[i + 1] - frame) / 3.0 if i + 1 < count else None
        before = before if before is not None else (after if after is not None else 1.0)
        after = after if after is not None else before
        point.handle_left = (frame - before, value - slopes[i] * before)
        point.handle_right = (frame + after, value + slopes[i] * after)
    fcurve.update()


def keyframe(id_data, data_path, index, keys, scale=1.0, integer=False):
    """Keys `id_data`'s `data_path`[`index`] with `keys` in its action (made when missing).

    An `integer` property is keyed through Blender's own keyframe insertion, which marks the
    F-curve as one of whole values: Blender then rounds its values to the nearest, as the host
    rounds keyed integers (a plain F-curve would be truncated when written).
    """
    if integer:
        id_data.keyframe_insert(data_path, frame=keys.frames[0])
        fcurve = id_data.animation_data.action.fcurves.find(data_path, index=index)
        fcurve.keyframe_points.clear()
    else:
        if id_data.animation_data is None:
            id_data.animation_data_create()
        if id_data.animation_data.action is None:
            id_data.animation_data.action = bpy.data.actions.new(id_data.name)
        fcurves = id_data.animation_data.action.fcurves
        fcurve = fcurves.find(data_path, index=index)
        if fcurve is not None:
            fcurves.remove(fcurve)
        fcurve = fcurves.new(data_path, index=index)
    add_keyframes(fcurve, keys, scale)
    return fcurve
