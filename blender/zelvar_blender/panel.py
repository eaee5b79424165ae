"""The spine's panel in the 3D view's sidebar: its settings, vertebrae count and warnings, and
the add-on's buttons."""

import textwrap

import bpy

from . import live, rig_record
from .operators import chosen_rig
from .scene_import import property_path


def _wrapped(layout, text, icon):
    for i, line in enumerate(textwrap.wrap(text, 48)):
        layout.label(text=line, icon=icon if i == 0 else "BLANK1")


class VIEW3D_PT_zelvar_spine(bpy.types.Panel):
    bl_label = "Zelvar Spine"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "Zelvar"

    def draw(self, context):
        layout = self.layout
        row = layout.row(align=True)
        row.operator("zelvar.import_scene", text="Import", icon="IMPORT")
        row.operator("zelvar.export_scene", text="Export", icon="EXPORT")
        layout.operator("zelvar.add_spine", text="Add Spine to Curve", icon="CURVE_NCURVE")
        name = chosen_rig(context)
        record = rig_record.load(context.scene, name) if name else None
        if record is None:
            layout.label(text="No spine rig selected")
            return
        box = layout.box()
        box.label(text=f"{name}: {len(record['vertebrae'])} vertebrae", icon="BONE_DATA")
        for owner, _, parameter, _, prop in record["settings"]:
            obj = bpy.data.objects.get(record["inputs"].get(owner, ""))
            if obj is not None and prop in obj:
                box.prop(obj, property_path(prop), text=parameter)
        kept = live.kept_rig(context.scene, name)
        if kept is None:
            return
        warnings = layout.box()
        if kept.failure:
            _wrapped(warnings, kept.failure, "ERROR")
        messages = list(dict.fromkeys(kept.standing + kept.warnings))
        if not messages and not kept.failure:
            warnings.label(text="No warnings", icon="CHECKMARK")
        for message in messages:
            _wrapped(warnings, message, "ERROR")


CLASSES = (VIEW3D_PT_zelvar_spine,)
