"""Transforms between the rig's records and Blender's matrices.

The rig's transforms are a translation, a quaternion (x, y, z, w) and a scaling, composed as
scaling, then rotation, then translation; a scene's Euler rotations are XYZ degrees, X applied
first. Blender's mathutils.Matrix takes column vectors (M @ v, translation in the last column);
Matrix.LocRotScale composes in the same order, so a record maps onto it without transposing.
"""

from mathutils import Matrix, Quaternion, Vector

from . import single_precision

# How far a matrix may be from an affine one without shear before it is refused: about a
# thousand times float precision, since Blender keeps its matrices in single precision.
AFFINE_TOLERANCE = 1e-4


def quaternion_xyzw(quaternion):
    """A mathutils Quaternion (w, x, y, z) as the rig's (x, y, z, w)."""
    return (quaternion.x, quaternion.y, quaternion.z, quaternion.w)


def blender_quaternion(xyzw):
    """The rig's (x, y, z, w) as a mathutils Quaternion."""
    x, y, z, w = xyzw
    return Quaternion((w, x, y, z))


def record_matrix(translation, quaternion_xyzw_, scaling):
    """The Blender world matrix of a translation, an (x, y, z, w) quaternion and a scaling."""
    rotation = blender_quaternion(quaternion_xyzw_).normalized()
    return Matrix.LocRotScale(Vector(translation), rotation, Vector(scaling))


def matrix_record(matrix):
    """(translation, quaternion x y z w, scaling) of a Blender world matrix, as tuples."""
    translation, rotation, scaling = matrix.decompose()
    return tuple(translation), quaternion_xyzw(rotation), tuple(scaling)


def object_transform(obj):
    """An object's world transform as the rig takes it: (translation, (kind, rotation), scaling),
    kind "rotation" for XYZ Euler degrees or "quaternion" for (x, y, z, w).

    An object whose world matrix is its own transform (no parent, constraint or delta) gives its
    rotation as it holds it: XYZ Euler angles as Euler angles and a quaternion with its sign,
    since the rig's automatic twist tells a quaternion from its negative. Any other gives the
    rotation of its world matrix.
    """
    return reading_transform(object_reading(obj))


def object_reading(obj):
    """What object_transform is made from, Blender's floats as they are: ("XYZ", location, Euler
    radians, scale), ("QUATERNION", location, w x y z, scale), or ("world", matrix rows). Two
    equal readings give one transform, so a reading is what tells that an object moved."""
    own = (obj.parent is None and len(obj.constraints) == 0 and
           obj.delta_location[:] == (0.0, 0.0, 0.0) and
           obj.delta_rotation_euler[:] == (0.0, 0.0, 0.0) and
           obj.delta_rotation_quaternion[:] == (1.0, 0.0, 0.0, 0.0) and
           obj.delta_scale[:] == (1.0, 1.0, 1.0))
    mode = obj.rotation_mode
    if own and mode == "XYZ":
        return mode, obj.location[:], obj.rotation_euler[:], obj.scale[:]
    if own and mode == "QUATERNION":
        return mode, obj.location[:], obj.rotation_quaternion[:], obj.scale[:]
    return "world", tuple(row[:] for row in obj.matrix_world)


def reading_transform(reading):
    """The transform (as object_transform gives it) of an object_reading."""
    if reading[0] == "world":
        translation, quaternion, scaling = matrix_record(Matrix(reading[1]))
        return translation, ("quaternion", quaternion), scaling
    mode, location, rotation, scale = reading
    if mode == "XYZ":
        rotation = ("rotation", tuple(single_precision.degrees(a) for a in rotation))
    else:
        w, x, y, z = rotation
        rotation = ("quaternion", _decimals((x, y, z, w)))
    return _decimals(location), rotation, _decimals(scale)


def _decimals(values):
    return tuple(single_precision.decimal(v) for v in values)


def why_not_a_transform(matrix):
    """Why a world matrix is not a translation, rotation and scaling, or None when it is one:
    "projective" when its bottom row is not (0, 0, 0, 1), "sheared" when its axes are not at right
    angles to each other."""
    bottom = matrix.row[3]
    size = max(1.0, max(abs(v) for row in matrix.row for v in row))
    if max(abs(bottom[0]), abs(bottom[1]), abs(bottom[2]), abs(bottom[3] - 1.0)) > \
            AFFINE_TOLERANCE * size:
        return "projective"
    axes = [matrix.col[c].to_3d() for c in range(3)]
    for a, b in ((0, 1), (0, 2), (1, 2)):
        lengths = axes[a].length * axes[b].length
        if lengths > 0.0 and abs(axes[a].dot(axes[b])) > AFFINE_TOLERANCE * lengths:
            return "sheared"
    return None
