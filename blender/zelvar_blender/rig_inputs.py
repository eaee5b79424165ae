"""Blender's values of what drives a rig: each input object's world transform, each curve's
control points (in its curve object's space) and each setting held as a custom property.

`read_inputs` reads them all, by name, as the rig takes them; `InputReader` reads them on every
frame change and gives only those that changed since it last read them, reading each curve's
points in one call and turning Blender's floats into the rig's numbers only where they changed.
"""

import numpy as np

import bpy

from .single_precision import decimal
from .transforms import object_reading, reading_transform


class MissingInput(Exception):
    pass


def input_object(record, name):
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


def curve_points(obj, name):
    """A curve object's control points as rows of (x, y, z, w) float32, read in one call, and the
    spline's order."""
    spline = curve_spline(obj, name)
    points = spline.points
    flat = np.empty(4 * len(points), dtype=np.float32)
    points.foreach_get("co", flat)
    return flat.reshape(-1, 4), spline.order_u


def points_make(points, order):
    """A curve's make, which a rig is made with: its point count, order and weights."""
    return len(points), order, tuple(decimal(w) for w in points[:, 3].tolist())


def curves_make(record, depsgraph):
    """Per curve: its point count, order and weights, which a kept rig is made with."""
    return tuple(points_make(*curve_points(input_object(record, name).evaluated_get(depsgraph),
                                           name))
                 for name in record["curves"])


def setting_value(owner, kind, prop):
    """A setting as the rig takes it, from its owner's custom property; None when it is not
    there or not of its kind. The original object's: a custom property set from a script reaches
    the evaluated copy only at the object's next update, and Blender writes keyed values to the
    original too."""
    value = owner.get(prop)
    if value is None:
        return None
    try:
        value = {"bool": bool, "int": int, "double": float, "text": str}[kind](value)
    except (TypeError, ValueError):
        return None
    return decimal(value) if kind == "double" else value


def _decimals(values):
    return tuple(decimal(v) for v in values)


def point_value(row):
    """A control point, a row of curve_points, as the rig takes it."""
    return _decimals(row[:3].tolist())


def read_inputs(record, depsgraph):
    """Name to value of everything Blender drives in the rig: each object's world transform (see
    transforms.object_transform), each control point and each setting."""
    values = {}
    for name in record["inputs"]:
        obj = input_object(record, name).evaluated_get(depsgraph)
        values[name] = reading_transform(object_reading(obj))
    for name in record["curves"]:
        points, _ = curve_points(input_object(record, name).evaluated_get(depsgraph), name)
        for i, row in enumerate(points):
            values[f"{name}.points[{i}]"] = point_value(row)
    for owner, set_name, parameter, kind, prop in record["settings"]:
        value = setting_value(input_object(record, owner), kind, prop)
        if value is not None:
            values[f"{owner}.{set_name}.{parameter}"] = value
    return values


def curve_form(points, order):
    """What of a curve's points makes a new rig when it changes: their count, order and weights
    (as Blender holds them, for a quick comparison)."""
    return len(points), order, points[:, 3].tobytes()


class InputReader:
    """Reads a rig's inputs frame after frame and gives those that changed since the last read
    (all of them at the first): each a name and its value, as read_inputs names them."""

    def __init__(self, record):
        self.record = record
        self._objects = {}  # scene name to the Blender object, looked up again once gone
        self._read = {}  # per input, what was last read of Blender, to tell what changed
        self._points = {}  # per curve, its points as last read: their bytes, and rows of x y z
        self._settings = [(f"{owner}.{set_name}.{parameter}", owner, kind, prop)
                          for owner, set_name, parameter, kind, prop in record["settings"]]

    def forget(self, name):
        """Reads `name` afresh next time (its value could not be passed)."""
        self._read.pop(name, None)
        self._points.pop(name.partition(".points[")[0], None)

    def _object(self, name):
        obj = self._objects.get(name)
        try:
            if obj is not None and obj.name == self.record["inputs"][name]:
                return obj
        except ReferenceError:
            pass
        obj = self._objects[name] = input_object(self.record, name)
        return obj

    def curve_points(self, depsgraph):
        """Per curve, its points and order, read once per frame; the make is found from them."""
        return [curve_points(self._object(name).evaluated_get(depsgraph), name)
                for name in self.record["curves"]]

    def changed(self, depsgraph, points):
        """(name, value) of each input that changed; `points` as curve_points gave them."""
        changed = []
        read = self._read
        objects = {}
        for name in self.record["inputs"]:
            obj = objects[name] = self._object(name)
            reading = object_reading(obj.evaluated_get(depsgraph))
            if read.get(name) != reading:
                read[name] = reading
                changed.append((name, reading_transform(reading)))
        for name, (now, _) in zip(self.record["curves"], points):
            before = self._points.get(name)
            if before is not None and before[0] == now.tobytes():
                continue
            rows = now[:, :3].tolist()
            self._points[name] = (now.tobytes(), rows)
            if before is not None and len(before[1]) == len(rows):
                # A NaN differs from itself, so a point that holds one is passed every time.
                changed += [(f"{name}.points[{i}]", _decimals(row))
                            for i, (row, old) in enumerate(zip(rows, before[1])) if row != old]
            else:
                changed += [(f"{name}.points[{i}]", _decimals(row)) for i, row in enumerate(rows)]
        for name, owner, kind, prop in self._settings:
            obj = objects.get(owner) or self._object(owner)
            raw = obj.get(prop)
            if name in read and read[name] == raw:
                continue
            read[name] = raw
            value = setting_value(obj, kind, prop)
            if value is not None:
                changed.append((name, value))
        return changed
