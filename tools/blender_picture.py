"""Renders the Blender chapter's picture of the rigger's guide in headless Blender, with Cycles on
the CPU (no display or OpenGL needed): a scene imported through the add-on, its vertebrae as bones,
from an orthographic camera. The build target blender-picture writes it.

blender -b --factory-startup --python tools/blender_picture.py -- --addon <build>/blender
        --scene examples/s_curve_stretch.json --out docs/guide/blender_s_curve_stretch.png
"""

import argparse
import math
import os
import sys

import bpy
from mathutils import Matrix, Vector

args = argparse.ArgumentParser()
args.add_argument("--addon", required=True)
args.add_argument("--scene", required=True)
args.add_argument("--out", required=True)
given = args.parse_args(sys.argv[sys.argv.index("--") + 1:])

sys.path.insert(0, given.addon)
import zelvar_blender  # noqa: E402

zelvar_blender.register()
for thing in list(bpy.data.objects):
    bpy.data.objects.remove(thing)

bpy.ops.zelvar.import_scene(filepath=given.scene, as_bones=True)
scene = bpy.context.scene
scene.frame_set(scene.frame_start)

# What a render shows of the rig: the curve as a tube, each vertebra (a bone) as a disc across
# the curve, coloured by its place along it, the base and the target as small cubes.
points = [obj.matrix_world @ Vector(corner) for obj in scene.objects for corner in obj.bound_box]
low = Vector(min(p[i] for p in points) for i in range(3))
high = Vector(max(p[i] for p in points) for i in range(3))
centre = (low + high) / 2
size = max((high - low).length, 1.0)


def material(name, colour):
    made = bpy.data.materials.new(name)
    made.diffuse_color = (*colour, 1.0)
    made.use_nodes = True
    made.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (*colour, 1.0)
    return made


def show(mesh_object, matrix, colour):
    mesh_object.matrix_world = matrix
    mesh_object.data.materials.append(material(mesh_object.name, colour))


for obj in list(scene.objects):
    if obj.type == "CURVE":
        obj.data.bevel_depth = size * 0.005
        obj.data.materials.append(material("curve", (0.8, 0.8, 0.8)))
    elif obj.type == "ARMATURE":
        bones = list(obj.pose.bones)
        for index, bone in enumerate(bones):
            bpy.ops.mesh.primitive_cylinder_add(radius=size * 0.035, depth=size * 0.008)
            disc = bpy.context.active_object
            # The cylinder's axis (Z) along the bone's Y, the curve's direction.
            turn = Matrix.Rotation(math.radians(-90), 4, "X")
            place = index / max(len(bones) - 1, 1)
            show(disc, obj.matrix_world @ bone.matrix @ turn, (0.9 * place + 0.1, 0.3, 1.0 - place))
    elif obj.type == "EMPTY" and obj.name in ("base", "target"):
        bpy.ops.mesh.primitive_cube_add(size=size * 0.03)
        show(bpy.context.active_object, obj.matrix_world, (0.2, 0.7, 0.2))

# An orthographic camera looks across the rig's flattest extent, from a little aside.
extent = high - low
flat = min(range(3), key=lambda axis: extent[axis])
towards = Vector((0.25, -0.35, 0.25))
towards[flat] = 1.0
camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
camera.data.type = "ORTHO"
camera.data.ortho_scale = size * 1.05
scene.collection.objects.link(camera)
camera.location = centre + towards.normalized() * size * 1.55
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
scene.camera = camera
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
sun.data.energy = 4.0
sun.rotation_euler = camera.rotation_euler
scene.collection.objects.link(sun)
scene.world = bpy.data.worlds.new("world")
scene.world.color = (0.45, 0.45, 0.45)

scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 16
scene.cycles.seed = 1
scene.cycles.use_denoising = False
scene.render.resolution_x = 640
scene.render.resolution_y = 640
scene.render.filepath = given.out
if os.path.exists(given.out):
    os.remove(given.out)
bpy.ops.render.render(write_still=True)
# A render that wrote nothing fails the run (exit code 1 with --python-exit-code 1).
if not os.path.isfile(given.out) or os.path.getsize(given.out) < 10000:
    raise RuntimeError(f"the render wrote no picture to {given.out}")
