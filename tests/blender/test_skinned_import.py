"""A scene imported by the add-on as bones, and the runner's skinned asset of it (--gltf-skin
--gltf-mesh tube, Z up so that Blender's axes are the scene's) imported by Blender's own glTF
importer, agree: at several frames each imported bone stands where the add-on's bone of that
vertebra stands, turned and scaled the same way (the importer's own constant bone axes aside),
and Blender's armature moves the imported tube as the add-on's bones would move it from the rest
frame. That last is exact where the vertebrae are unscaled at the rest frame (the guide's turning
target). Blender's rest bones hold no scaling: where the vertebrae's scalings differ along the
chain at the rest frame (the tail's taper), the tube moves a little off (about 0.06 % of the
tail's length), which is printed, not asserted. Debian's Blender 3.4.1 imports glTF only with the
README's numpy alias, which is set here.
"""

import os
import subprocess
import sys

import numpy

numpy.bool = bool  # Debian's Blender 3.4.1 imports glTF only with this alias of numpy's
import bpy  # noqa: E402
from mathutils import Vector  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

args = harness.arguments()
harness.enable_addon(args.addon)
from zelvar_blender import rig_record  # noqa: E402


def bone_worlds(armature):
    return {b.name: armature.matrix_world @ b.matrix for b in armature.pose.bones}


def tube_vertices(tube):
    mesh = tube.evaluated_get(bpy.context.evaluated_depsgraph_get()).to_mesh()
    vertices = [tube.matrix_world @ v.co for v in mesh.vertices]
    tube.to_mesh_clear()
    return vertices


def compare(scene_file, rest, frames, mesh_exact):
    scene_path = os.path.join(args.source, "examples", scene_file)
    asset = os.path.join(args.work, os.path.basename(scene_file).replace(".json", ".glb"))
    subprocess.run([args.rig, scene_path, "--quiet", "--gltf", asset, "--gltf-skin",
                    "--gltf-mesh", "tube", "--gltf-rest-frame", str(rest), "--gltf-up", "Z",
                    "--gltf-no-gizmos", "--gltf-no-curve"], check=True)
    bpy.ops.wm.read_homefile(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = 24  # the asset's rate: Blender's frame F is the rig's frame F
    assert bpy.ops.zelvar.import_scene(filepath=scene_path, as_bones=True) == {"FINISHED"}
    record = rig_record.load(scene, next(iter(rig_record.record_texts(scene))))
    addon_armature = bpy.data.objects[record["armature"]]
    assert bpy.ops.import_scene.gltf(filepath=asset) == {"FINISHED"}
    imported = next(o for o in scene.objects if o.type == "ARMATURE" and o != addon_armature)
    tube = next(o for o in scene.objects if o.type == "MESH" and o.name.startswith("tube of"))

    scene.frame_set(rest)
    rest_addon = bone_worlds(addon_armature)
    rest_imported = bone_worlds(imported)
    names = sorted(rest_addon)
    assert sorted(rest_imported) == names, (sorted(rest_imported), names)
    # The importer's bones keep constant axes of their own: the change from the add-on's bone to
    # the imported one at the rest frame must hold at every frame.
    corrections = {n: rest_addon[n].inverted() @ rest_imported[n] for n in names}
    bind = tube_vertices(tube)  # at the rest frame the skinned tube is its bind shape
    groups = {g.index: g.name for g in tube.vertex_groups}
    weights = [[(groups[g.group], g.weight) for g in v.groups if g.weight > 0]
               for v in tube.data.vertices]
    assert len(weights) == len(bind) and all(weights), "a vertex of the tube has no weight"
    worst_place = worst_matrix = worst_vertex = 0.0
    for frame in frames:
        scene.frame_set(frame)
        addon, got = bone_worlds(addon_armature), bone_worlds(imported)
        for n in names:
            worst_place = max(worst_place, (addon[n].translation - got[n].translation).length)
            want = addon[n] @ corrections[n]
            worst_matrix = max(worst_matrix, *(abs(a - b) for row, other in zip(want, got[n])
                                               for a, b in zip(row, other)))
        # The tube as the add-on's bones move it from the rest frame, weight by weight.
        moved = {n: addon[n] @ rest_addon[n].inverted() for n in names}
        shown = tube_vertices(tube)
        for i, blend in enumerate(weights):
            expected = sum((w * (moved[n] @ bind[i]) for n, w in blend), Vector((0, 0, 0)))
            worst_vertex = max(worst_vertex, (shown[i] - expected).length)
    print(f"{scene_file}: {len(names)} bones over frames {frames}: the imported bones stand "
          f"{worst_place:.2g} from the add-on's, their matrices {worst_matrix:.2g} off (the "
          f"importer's bone axes aside); the tube's {len(bind)} vertices are {worst_vertex:.2g} from "
          f"where the add-on's bones put them")
    # Single precision, rigs about 10 units long.
    assert worst_place < 1e-4 and worst_matrix < 1e-4, (scene_file, worst_place, worst_matrix)
    if mesh_exact:
        assert worst_vertex < 1e-4, (scene_file, worst_vertex)


compare("guide/target_turning_euler.json", 20, (1, 20, 35, 49), mesh_exact=True)
compare("tail_by_index.json", 12, (1, 12, 30, 48), mesh_exact=False)
