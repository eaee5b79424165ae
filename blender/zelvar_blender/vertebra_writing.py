"""Setting the vertebrae to an evaluated frame, in bulk: each written property is set for all of
them in one foreach_set from the frame's arrays, turned into Blender's in one vectorised numpy
step, with one update tag per written object (Blender has no tag for many objects at once).

- Empties that are all of one collection holding nothing else, held as quaternions, with no
  parent and no deltas (as the add-on makes them): their location, rotation_quaternion and scale,
  from the frame's positions, quaternions and scalings.
- Bones that are all of one armature holding nothing else, with no parent (as the add-on makes
  them): their matrix_basis, from the frame's world matrices in single precision (which the rig
  gives in the flat order Blender stores its matrices in), their rest matrices and the armature's
  world matrix, in one matrix product per bone.
- Any other (a vertebra the rigger parented, or a rig saved before its vertebrae had a collection
  of their own): each object's matrix_world, or each pose bone's matrix, one by one.

A vertebra its operator did not write, or with values that are not finite, keeps its transform.
"""

import math

import numpy as np

import bpy


class Stale(Exception):
    """The vertebrae's objects are no longer as the writer found them: it is to be made again."""


# The tag that makes Blender evaluate a written object's transform again, and what follows from it.
_TRANSFORM = {"OBJECT"}


def _rotation_of_products():
    """The 16 x 9 matrix that takes the products q_i q_j of a unit quaternion (x, y, z, w), i and
    j in 0..3 row by row, to its rotation matrix (column vectors), row by row."""
    x, y, z, w = range(4)
    terms = [  # each entry of the rotation as (sign, i, j) of its products
        [(1, w, w), (1, x, x), (-1, y, y), (-1, z, z)], [(2, x, y), (-2, z, w)],
        [(2, x, z), (2, y, w)],
        [(2, x, y), (2, z, w)], [(1, w, w), (-1, x, x), (1, y, y), (-1, z, z)],
        [(2, y, z), (-2, x, w)],
        [(2, x, z), (-2, y, w)], [(2, y, z), (2, x, w)],
        [(1, w, w), (-1, x, x), (-1, y, y), (1, z, z)]]
    matrix = np.zeros((16, 9))
    for entry, products in enumerate(terms):
        for sign, i, j in products:
            matrix[4 * i + j, entry] += sign
    return matrix


_ROTATION_OF_PRODUCTS = _rotation_of_products()
# Per entry of a 3 x 3 matrix row by row, its column: a scaling multiplies each column.
_COLUMN = np.array([0, 1, 2, 0, 1, 2, 0, 1, 2])


def rotation_matrices(quaternions):
    """The rotation matrices (column vectors) of (x, y, z, w) quaternions, each taken as the
    unit quaternion along it, as an N x 3 x 3 array: two products in all, whatever N."""
    q = quaternions
    products = (q[:, :, np.newaxis] * q[:, np.newaxis, :]).reshape(-1, 16)
    norms = products[:, (0, 5, 10, 15)].sum(axis=1)
    return ((products @ _ROTATION_OF_PRODUCTS) / norms[:, np.newaxis]).reshape(-1, 3, 3)


def unit_quaternions(frame):
    """The frame's quaternions normalised, and which vertebrae to set: those their operators
    wrote, with a position, rotation and scaling that are all finite."""
    quaternions, positions, scaling = frame.quaternions, frame.positions, frame.scaling
    q = quaternions / np.sqrt((quaternions * quaternions).sum(axis=1))[:, np.newaxis]
    # A NaN or an infinity anywhere in a row makes its sum one too.
    usable = frame.written & np.isfinite(q.sum(axis=1) + positions.sum(axis=1) +
                                         scaling.sum(axis=1))
    return q, usable


def world_matrices(frame, matrices=None):
    """The vertebrae's world matrices in Blender's convention (column vectors, translation in
    the last column), as an N x 4 x 4 array (into `matrices`, when given, whose last rows must
    be 0 0 0 1), and which of them to set: those their operators wrote, with values that are all
    finite."""
    count = len(frame.positions)
    if matrices is None:
        matrices = np.zeros((count, 4, 4))
        matrices[:, 3, 3] = 1.0
    rotation = rotation_matrices(frame.quaternions).reshape(-1, 9)
    matrices[:, :3, :3] = (rotation * frame.scaling[:, _COLUMN]).reshape(-1, 3, 3)
    matrices[:, :3, 3] = frame.positions
    usable = frame.written & np.isfinite(matrices.reshape(-1, 16).sum(axis=1))
    return matrices, usable


def _collection_of(objects):
    """The collection that holds exactly `objects`, or None."""
    wanted = {obj.name for obj in objects}
    for collection in objects[0].users_collection if objects else ():
        if len(collection.objects) == len(objects) and \
                {obj.name for obj in collection.objects} == wanted:
            return collection
    return None


def _order(items, names):
    """For each item of a collection, the index of the vertebra it is; `names` are the
    vertebrae's Blender names, in the rig's order."""
    index = {name: i for i, name in enumerate(names)}
    return np.array([index[item.name] for item in items], dtype=np.intp)


def _order_or_none(items, names):
    """As _order, or None where the items are in the rig's order."""
    order = _order(items, names)
    return None if (order == np.arange(len(order))).all() else order


class EmptiesInBulk:
    """Vertebrae as empties of a collection of their own."""

    def __init__(self, collection, empties, order):
        self.collection, self.order = collection, order  # order None: the rig's order
        self.tags = [empty.update_tag for empty in empties]
        count = len(empties)
        # Location, rotation and scale one after another in one block, each in one piece for its
        # foreach_set, so that one sum tells whether all are finite.
        self.values = np.empty(10 * count, dtype=np.float32)
        self.location = self.values[:3 * count].reshape(count, 3)
        self.rotation = self.values[3 * count:7 * count].reshape(count, 4)
        self.scale = self.values[7 * count:].reshape(count, 3)

    @staticmethod
    def make(objects):
        if not objects or any(obj is None for obj in objects):
            return None
        for obj in objects:
            if obj.parent is not None or obj.rotation_mode != "QUATERNION" or \
                    obj.delta_location[:] != (0.0, 0.0, 0.0) or \
                    obj.delta_rotation_quaternion[:] != (1.0, 0.0, 0.0, 0.0) or \
                    obj.delta_scale[:] != (1.0, 1.0, 1.0):
                return None
        collection = _collection_of(objects)
        if collection is None:
            return None
        items = list(collection.objects)
        return EmptiesInBulk(collection, items,
                             _order_or_none(items, [obj.name for obj in objects]))

    def _in_rig_order(self, frame):
        """Whether the frame's values, put as they are into location, rotation and scale, are all
        to be set: every vertebra written, every value finite in single precision."""
        if self.order is not None or len(frame) != len(self.tags) or not frame.written.all():
            return False
        quaternions = frame.quaternions
        np.copyto(self.location, frame.positions)
        # Blender's w x y z. Chosen: the rig's unit quaternions as they are, since Blender
        # normalises a quaternion where it makes the object's matrix.
        self.rotation[:, 0] = quaternions[:, 3]
        self.rotation[:, 1:] = quaternions[:, :3]
        np.copyto(self.scale, frame.scaling)
        # A NaN or an infinity anywhere makes the sum one too (a sum too large for a float is
        # taken row by row).
        return math.isfinite(self.values.sum())

    def write(self, frame):
        objects = self.collection.objects
        if len(objects) != len(self.tags):
            raise Stale("the vertebrae's collection gained or lost an object")
        if self._in_rig_order(frame):
            set_rows = None
        else:
            q, usable = unit_quaternions(frame)
            order = np.arange(len(self.tags)) if self.order is None else self.order
            set_rows = usable[order]
            # Those not set keep their own values.
            objects.foreach_get("location", self.location.ravel())
            objects.foreach_get("rotation_quaternion", self.rotation.ravel())
            objects.foreach_get("scale", self.scale.ravel())
            source = order[set_rows]
            self.location[set_rows] = frame.positions[source]
            self.rotation[set_rows] = q[source][:, (3, 0, 1, 2)]
            self.scale[set_rows] = frame.scaling[source]
        objects.foreach_set("location", self.location.ravel())
        objects.foreach_set("rotation_quaternion", self.rotation.ravel())
        objects.foreach_set("scale", self.scale.ravel())
        if set_rows is None:
            for tag in self.tags:
                tag(refresh=_TRANSFORM)
        else:
            for tag, tagged in zip(self.tags, set_rows.tolist()):
                if tagged:
                    tag(refresh=_TRANSFORM)


class BonesInBulk:
    """Vertebrae as the bones of an armature of their own."""

    def __init__(self, armature, order, rest_order):
        self.armature, self.order, self.rest_order = armature, order, rest_order
        count = len(rest_order)
        self.rest = np.empty((count, 4, 4), dtype=np.float32)
        self.rest_bytes = None  # the rest matrices that `to_basis` was made from
        self.armature_world = None  # and the armature's world matrix
        self.to_basis = None  # per bone, from a world matrix to its matrix_basis
        self.flat_to_basis = None  # the same for both read flat: to_basis transposed
        self.basis = np.empty((count, 4, 4), dtype=np.float32)
        self.world = np.zeros((count, 4, 4))
        self.world[:, 3, 3] = 1.0

    @staticmethod
    def make(armature, names):
        if armature is None:
            return None
        bones = armature.data.bones
        if len(bones) != len(names) or any(bone.parent is not None for bone in bones):
            return None
        pose_bones = list(armature.pose.bones)
        if {bone.name for bone in pose_bones} != set(names):
            return None
        # The rest matrices are read in the armature's order of bones, the poses in its order of
        # pose bones; both are put in the pose bones' order.
        position = {bone.name: i for i, bone in enumerate(bones)}
        rest_order = np.array([position[bone.name] for bone in pose_bones], dtype=np.intp)
        return BonesInBulk(armature, _order_or_none(pose_bones, names), rest_order)

    def _world_to_basis(self):
        """Per bone, the matrix that takes its world matrix to its matrix_basis: its rest matrix
        (in the armature's space) and the armature's world matrix, both inverted. Made again
        when either changed."""
        armature = self.armature
        # Blender's matrices are stored column by column: a flat read is each matrix transposed.
        armature.data.bones.foreach_get("matrix_local", self.rest.ravel())
        rest_bytes = self.rest.tobytes()
        world = armature.matrix_world
        if self.to_basis is None or rest_bytes != self.rest_bytes or world != self.armature_world:
            rest = self.rest[self.rest_order].transpose(0, 2, 1).astype(np.float64)
            self.to_basis = np.linalg.inv(rest) @ np.linalg.inv(np.array(world, dtype=np.float64))
            self.flat_to_basis = np.ascontiguousarray(self.to_basis.transpose(0, 2, 1))
            self.rest_bytes, self.armature_world = rest_bytes, world.copy()
        return self.to_basis

    def _from_rig_matrices(self, frame):
        """Whether every bone's matrix_basis was made from the frame's single-precision world
        matrices: every vertebra written, in the rig's order, and all finite."""
        world = frame.matrices_float
        if world is None or self.order is not None or len(world) != len(self.basis) or \
                not frame.written.all():
            return False
        # The rig's matrices for row vectors, flat, are Blender's stored column by column (each
        # transposed): the flat matrix_basis is the flat world matrix times the flat to_basis.
        np.matmul(world, self.flat_to_basis, out=self.basis)
        return math.isfinite(self.basis.sum())

    def write(self, frame):
        poses = self.armature.pose.bones
        if len(poses) != len(self.rest_order):
            raise Stale("the armature gained or lost a bone")
        to_basis = self._world_to_basis()
        if not self._from_rig_matrices(frame):
            self._from_poses(frame, poses, to_basis)
        poses.foreach_set("matrix_basis", self.basis.ravel())
        # Chosen: the transform tag, which re-evaluates the pose and what is skinned to it at less
        # cost than the geometry tag Blender's own pose edits give.
        self.armature.update_tag(refresh=_TRANSFORM)

    def _from_poses(self, frame, poses, to_basis):
        """matrix_basis of the bones from the frame's positions, quaternions and scalings, those
        not to be set keeping their own poses."""
        matrices, usable = world_matrices(frame, self.world if len(frame.positions) ==
                                          len(self.world) else None)
        if self.order is None:
            basis = to_basis @ matrices
            set_rows = usable
        else:
            basis = to_basis @ matrices[self.order]
            set_rows = usable[self.order]
        if set_rows.all():
            self.basis[...] = basis.transpose(0, 2, 1)
        else:
            poses.foreach_get("matrix_basis", self.basis.ravel())
            self.basis[set_rows] = basis[set_rows].transpose(0, 2, 1)


class OneByOne:
    """Vertebrae set one at a time through their world matrices (empties) or poses (bones)."""

    def __init__(self, armature, items):
        self.armature, self.items = armature, items

    def write(self, frame):
        matrices, usable = world_matrices(frame)
        if self.armature is not None:
            matrices = np.asarray(self.armature.matrix_world.inverted_safe()) @ matrices
        # Blender takes a matrix property from nested sequences column by column.
        rows = matrices.transpose(0, 2, 1).tolist()
        for item, matrix, use in zip(self.items, rows, usable.tolist()):
            if item is None or not use:
                continue
            if self.armature is not None:
                item.matrix = matrix
            else:
                item.matrix_world = matrix


def vertebra_writer(record, names):
    """How the vertebrae `names` of the rig `record` are set: in bulk where they allow it."""
    if record.get("armature"):
        armature = bpy.data.objects.get(record["armature"])
        bulk = BonesInBulk.make(armature, names)
        if bulk is not None:
            return bulk
        bones = armature.pose.bones if armature is not None else {}
        return OneByOne(armature, [bones.get(name) for name in names])
    outputs = record.get("outputs", {})
    empties = [bpy.data.objects.get(outputs.get(name, "")) for name in names]
    return EmptiesInBulk.make(empties) or OneByOne(None, empties)
