"""Blender's single-precision values as the numbers they were typed as.

Blender keeps a value as the nearest single-precision float: 0.1 as 0.100000001490116, 360
degrees as 6.28318548 radians (360.000005 degrees). Of the numbers Blender would keep as the same
float, the add-on passes the one of fewest significant digits, which is the value a scene or an
animator gave whenever it fits in a float: the rig then sees what the runner sees for the same
scene, also where its result turns on an exact value (a full turn of the target).
"""

import math
import struct

_cache = {}
_CACHE_LIMIT = 1 << 16


def _as_float(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def _shortest(value, to_stored):
    stored = _as_float(to_stored(value))
    for digits in range(1, 10):
        candidate = float(f"{value:.{digits}g}")
        if _as_float(to_stored(candidate)) == stored:
            return candidate
    return value


def decimal(value):
    """The number of fewest significant digits that Blender keeps as the float `value`; a value
    that is no single-precision float (a double custom property) is kept as it is."""
    found = _cache.get(value)
    if found is None:
        if len(_cache) >= _CACHE_LIMIT:
            _cache.clear()
        single = math.isfinite(value) and _as_float(value) == value
        found = _cache[value] = _shortest(value, float) if single else value
    return found


def degrees(radians):
    """The angle in degrees, of fewest significant digits, that Blender keeps as the float
    `radians`."""
    key = ("degrees", radians)
    found = _cache.get(key)
    if found is None:
        if len(_cache) >= _CACHE_LIMIT:
            _cache.clear()
        found = _cache[key] = (_shortest(math.degrees(radians), math.radians)
                               if math.isfinite(radians) else radians)
    return found
