"""Setting the vertebrae to an evaluated frame, in bulk: the world matrices of all vertebrae are
made in one vectorised numpy step, and each written property is set for all of them in one
foreach_set, with one update tag per written object (Blender has no tag for many objects at
once).

- Empties that are all of one collection holding nothing else, held as quaternions, with no
  parent and no deltas (as the add-on makes them): their location, rotation_quaternion and scale.
- Bones that are all of one armature holding nothing else, with no parent (as the add-on makes
  them): their matrix_basis, from their rest matrices, the armature's world matrix and the
  vertebrae's world matrices.
- Any other (a vertebra the rigger parented, or a rig saved before its vertebrae had a collection
  of their own): each object's matrix_world, or each pose bone's matrix, one by one.

A vertebra its operator did not write, or with values that are not finite, keeps its transform.
"""

import numpy as np

import bpy


def rotation_matrices(quaternions):
    """The rotation matrices (column vectors) of (x, y, z, w) quaternions, normalised first, as
    an N x 3 x 3 array."""
    q = quaternions / np.linalg.norm(quaternions, axis=1, keepdims=True)
    x, y, z, w = q.T
    xx, yy, zz = x * x, y * y, z * z
    xy, xz, yz, xw, yw, zw = x * y, x * z, y * z, x * w, y * w, z * w
    rotation = np.empty((len(q), 3, 3))
    rotation[:, 0, 0], rotation[:, 0, 1], rotation[:, 0, 2] = 1 - 2 * (yy + zz), 2 * (xy - zw), \
        2 * (xz + yw)
    rotation[:, 1, 0], rotation[:, 1, 1], rotation[:, 1, 2] = 2 * (xy + zw), 1 - 2 * (xx + zz), \
        2 * (yz - xw)
    rotation[:, 2, 0], rotation[:, 2, 1], rotation[:, 2, 2] = 2 * (xz - yw), 2 * (yz + xw), \
        1 - 2 * (xx + yy)
    return rotation


def world_matrices(frame):
    """The vertebrae's world matrices in Blender's convention (column vectors, translation in
    the last column), as an N x 4 x 4 array, and which of them to set: those their operators
    wrote, with values that are all finite."""
    matrices = np.zeros((len(frame.positions), 4, 4))
    matrices[:, :3, :3] = rotation_matrices(frame.quaternions) * frame.scaling[:, np.newaxis, :]
    matrices[:, :3, 3] = frame.positions
    matrices[:, 3, 3] = 1.0
    usable = frame.written & np.isfinite(matrices).all(axis=(1, 2))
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


class EmptiesInBulk:
    """Vertebrae as empties of a collection of their own."""

    def __init__(self, collection, empties, order):
        self.collection, self.empties, self.order = collection, empties, order
        count = len(order)
        self.location = np.empty((count, 3), dtype=np.float32)
        self.rotation = np.empty((count, 4), dtype=np.float32)
        self.scale = np.empty((count, 3), dtype=np.float32)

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
        return EmptiesInBulk(collection, items, _order(items, [obj.name for obj in objects]))

    def write(self, frame):
        order = self.order
        objects = self.collection.objects
        q = frame.quaternions / np.linalg.norm(frame.quaternions, axis=1, keepdims=True)
        # As world_matrices has it, without making the matrices.
        usable = frame.written & np.isfinite(q).all(axis=1) & \
            np.isfinite(frame.positions).all(axis=1) & np.isfinite(frame.scaling).all(axis=1)
        set_rows = usable[order]
        if not set_rows.all():  # those not set keep their own values
            objects.foreach_get("location", self.location.ravel())
            objects.foreach_get("rotation_quaternion", self.rotation.ravel())
            objects.foreach_get("scale", self.scale.ravel())
        source = order[set_rows]
        self.location[set_rows] = frame.positions[source]
        self.rotation[set_rows] = q[source][:, (3, 0, 1, 2)]  # Blender's w, x, y, z
        self.scale[set_rows] = frame.scaling[source]
        objects.foreach_set("location", self.location.ravel())
        objects.foreach_set("rotation_quaternion", self.rotation.ravel())
        objects.foreach_set("scale", self.scale.ravel())
        for obj, tagged in zip(self.empties, set_rows.tolist()):
            if tagged:
                obj.update_tag(refresh={"OBJECT"})


class BonesInBulk:
    """Vertebrae as the bones of an armature of their own."""

    def __init__(self, armature, order, rest_order):
        self.armature, self.order, self.rest_order = armature, order, rest_order
        count = len(order)
        self.rest = np.empty((count, 4, 4), dtype=np.float32)
        self.rest_inverse = None  # of the rest matrices last read
        self.rest_read = np.empty_like(self.rest)
        self.basis = np.empty((count, 4, 4), dtype=np.float32)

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
        return BonesInBulk(armature, _order(pose_bones, names), rest_order)

    def write(self, frame):
        matrices, usable = world_matrices(frame)
        armature = self.armature
        # Blender's matrices are stored column by column: a flat read is each matrix transposed.
        armature.data.bones.foreach_get("matrix_local", self.rest_read.ravel())
        if self.rest_inverse is None or not np.array_equal(self.rest_read, self.rest):
            self.rest[...] = self.rest_read
            rest = self.rest[self.rest_order].transpose(0, 2, 1).astype(np.float64)
            self.rest_inverse = np.linalg.inv(rest)
        pose = np.linalg.inv(np.array(armature.matrix_world)) @ matrices[self.order]
        set_rows = usable[self.order]
        if not set_rows.all():  # those not set keep their own poses
            armature.pose.bones.foreach_get("matrix_basis", self.basis.ravel())
        basis = self.rest_inverse @ pose
        self.basis[set_rows] = basis[set_rows].transpose(0, 2, 1)
        armature.pose.bones.foreach_set("matrix_basis", self.basis.ravel())
        armature.update_tag(refresh={"DATA"})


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
