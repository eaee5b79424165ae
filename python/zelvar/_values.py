"""Python values given to ``Rig.set`` as the C interface's settings (zelvar_setting).

Any sequence is read item by item into plain floats before the library sees it (numpy arrays,
ranges, objects whose items are made as they are read), so that nothing borrowed outlives the
read; an item of the wrong kind raises TypeError naming what was given.
"""

from __future__ import annotations

import ctypes
import math
import numbers
from typing import Any, List, Optional, Sequence, Tuple, cast

from . import _capi

_LONG_LONG_MIN, _LONG_LONG_MAX = -2**63, 2**63 - 1


def _is_number(value: Any) -> bool:
    # numpy registers its integers and floats as numbers.Real; bool (and numpy's) is no number.
    return isinstance(value, numbers.Real) and not isinstance(value, bool) and \
        type(value).__name__ != "bool_"


def _items(value: Any) -> Optional[List[Any]]:
    """The items of a sequence (not text, not a mapping), read once each; None for others."""
    if isinstance(value, (str, bytes, bytearray, dict)) or not hasattr(value, "__getitem__") or \
            not hasattr(value, "__len__"):
        return None
    try:
        count = len(value)
        return [value[index] for index in range(count)]
    except (TypeError, KeyError):
        return None


def _plain_finite(value: Any, count: int) -> bool:
    """Whether ``value`` is a tuple of ``count`` finite floats (of type float itself): what a
    script or an add-on gives most, taken without the checks of any other sequence."""
    if type(value) is not tuple or len(value) != count:
        return False
    for item in value:
        if type(item) is not float or not math.isfinite(item):
            return False
    return True


def _finite(value: Any, what: str) -> float:
    if not _is_number(value):
        raise TypeError(f"{what} must be numbers, got {value!r}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"{what} must be finite, got {value!r}")
    return number


def components(value: Any, count: int, what: str) -> Optional[Tuple[float, ...]]:
    """``count`` finite numbers of a transform component, or None when it is not given."""
    if value is None:
        return None
    if _plain_finite(value, count):
        return cast(Tuple[float, ...], value)
    items = _items(value)
    if items is None or len(items) != count:
        raise TypeError(f"{what} takes {count} numbers, got {value!r}")
    return tuple(_finite(item, f"the components of {what}") for item in items)


def transform_setting(name: str, translation: Any, rotation: Any, quaternion: Any,
                      scaling: Any) -> _capi.Setting:
    """The setting of an object's transform components; those left None keep their values."""
    setting = _capi.Setting(name=_capi.encode(name), type=_capi.VALUE_TRANSFORM)
    transform = setting.transform
    for part, field, value, count, what in (
            (_capi.TRANSLATION, "translation", translation, 3, "translation"),
            (_capi.ROTATION, "rotation", rotation, 3, "rotation"),
            (_capi.QUATERNION, "quaternion", quaternion, 4, "quaternion"),
            (_capi.SCALING, "scaling", scaling, 3, "scaling")):
        numbers_given = components(value, count, what)
        if numbers_given is not None:
            transform.parts |= part
            getattr(transform, field)[:] = numbers_given
    if quaternion is not None and all(c == 0.0 for c in transform.quaternion):
        raise ValueError("a quaternion of length 0 is no rotation")
    return setting


def value_setting(name: str, value: Any) -> Tuple[_capi.Setting, Any]:
    """The setting of a parameter value, a control point or a profile's keys; with what must
    stay alive while the setting is used (the keys' array)."""
    written = repr(value)
    setting = _capi.Setting(name=_capi.encode(name), written=_capi.encode(written))
    if type(value) is float:
        setting.type, setting.number = _capi.VALUE_DOUBLE, value
        return setting, None
    if _plain_finite(value, 3):
        setting.type = _capi.VALUE_POINT
        setting.point[:] = value
        return setting, None
    quoted = f'"{name}"'
    keep: Any = None
    if isinstance(value, bool) or type(value).__name__ == "bool_":
        setting.type, setting.boolean = _capi.VALUE_BOOL, int(bool(value))
    elif isinstance(value, numbers.Integral):
        integer = int(value)
        if not _LONG_LONG_MIN <= integer <= _LONG_LONG_MAX:
            raise ValueError(f"{quoted}: {written} is beyond the integer range")
        setting.type, setting.integer = _capi.VALUE_INT, integer
    elif isinstance(value, numbers.Real):
        setting.type, setting.number = _capi.VALUE_DOUBLE, float(value)
    elif isinstance(value, str):
        setting.type, setting.text = _capi.VALUE_TEXT, _capi.encode(value)
    else:
        items = _items(value)
        if items is None:
            raise TypeError(f"cannot set {quoted} to {written}, a value of type "
                            f"{type(value).__name__}")
        if len(items) == 3 and all(_is_number(item) for item in items):
            setting.type = _capi.VALUE_POINT
            setting.point[:] = [_finite(item, "the components of a point") for item in items]
        elif is_control_point(name):
            raise TypeError(f"{quoted} takes a point (x, y, z), got {written}")
        else:
            keys = _keys(quoted, written, items)
            keep = (ctypes.c_double * len(keys))(*keys)
            setting.type = _capi.VALUE_KEYS
            setting.keys = ctypes.cast(keep, ctypes.POINTER(ctypes.c_double))
            setting.key_count = len(keys) // 2
    return setting, keep


def _keys(quoted: str, written: str, items: Sequence[Any]) -> List[float]:
    """[percentage, value, percentage, value, ...] of [percentage, value] pairs."""
    flat: List[float] = []
    for item in items:
        pair = _items(item)
        if pair is None or len(pair) != 2:
            raise TypeError(f"{quoted}: keys are [percentage, value] pairs, got {item!r} in "
                            f"{written}")
        what = f"{quoted}: the keys of {written}"
        key = (_finite(pair[0], what), _finite(pair[1], what))
        if flat and not key[0] > flat[-2]:
            raise ValueError(f"{quoted}: keys must be in strictly increasing percentage order, "
                             f"got {written}")
        flat += key
    if not flat:
        raise ValueError(f"{quoted}: expected at least one key, got {written}")
    return flat


def is_control_point(name: str) -> bool:
    """Whether ``name`` names a control point: "<curve>.points[<index>]"."""
    head, _, index = name.rpartition(".points[")
    digits = index[:-1]
    return bool(head) and index.endswith("]") and 0 < len(digits) <= 9 and \
        all(digit in "0123456789" for digit in digits)
