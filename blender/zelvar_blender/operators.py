"""The add-on's operators: import a scene as a live rig, add a spine to a drawn curve, export a
rig as a scene. A scene or a curve the add-on cannot take is refused with an error report and
CANCELLED, Blender's data left as it was."""

import os

import bpy
from bpy.props import BoolProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import live, rig_record, scene_export, spine_setup
from .locate import zelvar_module
from .scene_import import Refusal, build_rig


def _report_rig(operator, context, name):
    kept = live.evaluate_rig(context.scene, context.evaluated_depsgraph_get(), name)
    if kept.failure:
        operator.report({"WARNING"}, f"{name}: {kept.failure}")
    for message in dict.fromkeys(kept.standing + kept.warnings):
        operator.report({"WARNING"}, f"{name}: {message}")


def _zelvar(operator):
    """The zelvar package, or None with why it cannot be loaded reported."""
    try:
        return zelvar_module()
    except ImportError as error:
        operator.report({"ERROR"}, f"the zelvar Python package cannot be loaded: {error}")
        return None


def _start(operator, context, data, wanted_name, as_bones, existing=None):
    """Builds the rig and plays its first frame; False, with the error reported, if refused."""
    zelvar = _zelvar(operator)
    if zelvar is None:
        return False
    name = rig_record.unused_name(context.scene, wanted_name)
    try:
        record, rig = build_rig(context, zelvar, data, name, as_bones, existing)
    except Refusal as refusal:
        operator.report({"ERROR"}, str(refusal))
        return False
    except Exception as error:  # what was made is removed; the failure is reported as one
        operator.report({"ERROR"}, f"the rig could not be made in Blender: {error}")
        return False
    frames = rig.frames
    scene = context.scene
    scene.frame_start, scene.frame_end = frames.start, frames.stop - 1
    live.forget(scene.name)
    scene.frame_set(frames.start)
    _report_rig(operator, context, record["name"])
    return True


class ZELVAR_OT_import_scene(bpy.types.Operator, ImportHelper):
    """Import a rig scene file as a live spine rig"""

    bl_idname = "zelvar.import_scene"
    bl_label = "Import Zelvar Scene"
    bl_options = {"REGISTER", "UNDO"}

    filename_ext = ".json"
    filter_glob: StringProperty(default="*.json", options={"HIDDEN"})
    as_bones: BoolProperty(name="As Bones",
                           description="Make the vertebrae the bones of one armature")

    def execute(self, context):
        zelvar = _zelvar(self)
        if zelvar is None:
            return {"CANCELLED"}
        try:
            data = zelvar.Scene.load(self.filepath).to_dict()
        except (zelvar.SceneError, OSError) as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        stem = os.path.splitext(os.path.basename(self.filepath))[0]
        return {"FINISHED"} if _start(self, context, data, stem, self.as_bones) else {"CANCELLED"}


class ZELVAR_OT_add_spine(bpy.types.Operator):
    """Add a spine rig to the active NURBS curve: a base, a target, settings and vertebrae"""

    bl_idname = "zelvar.add_spine"
    bl_label = "Add Zelvar Spine"
    bl_options = {"REGISTER", "UNDO"}

    count: IntProperty(name="Vertebrae", default=8, min=1, max=spine_setup.MAX_VERTEBRAE)
    as_bones: BoolProperty(name="As Bones",
                           description="Make the vertebrae the bones of one armature")

    def execute(self, context):
        curve = context.active_object
        try:
            data, existing = spine_setup.spine_scene(curve, self.count,
                                                     context.evaluated_depsgraph_get())
        except Refusal as refusal:
            self.report({"ERROR"}, str(refusal))
            return {"CANCELLED"}
        name = spine_setup.scene_name(curve.name)
        done = _start(self, context, data, name, self.as_bones, existing)
        return {"FINISHED"} if done else {"CANCELLED"}


class ZELVAR_OT_export_scene(bpy.types.Operator, ExportHelper):
    """Export a spine rig as a rig scene file, its keyframes as keys over the frame range"""

    bl_idname = "zelvar.export_scene"
    bl_label = "Export Zelvar Scene"

    filename_ext = ".json"
    filter_glob: StringProperty(default="*.json", options={"HIDDEN"})
    rig: StringProperty(name="Rig", description="The rig to export (default: the active "
                        "object's, or the scene's only rig)")

    def execute(self, context):
        name = self.rig or chosen_rig(context)
        record = rig_record.load(context.scene, name) if name else None
        if record is None:
            self.report({"ERROR"}, f'no rig "{name}" in this scene' if name else
                        "no rig to export: select an object of one")
            return {"CANCELLED"}
        try:
            scene_export.write(self.filepath, scene_export.scene_of(context, record))
        except (Refusal, OSError) as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        return {"FINISHED"}


def chosen_rig(context):
    """The rig of the active object, else the scene's only rig, else None."""
    name = rig_record.rig_of_object(context.scene, context.active_object)
    if name is None:
        names = list(rig_record.record_texts(context.scene))
        name = names[0] if len(names) == 1 else None
    return name


CLASSES = (ZELVAR_OT_import_scene, ZELVAR_OT_add_spine, ZELVAR_OT_export_scene)
