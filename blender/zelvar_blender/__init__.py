"""The Zelvar spine as a live rig in Blender: a NURBS curve, a base and a target drive any
number of vertebrae (empties, or the bones of one armature), evaluated by the Zelvar plug-in
through the zelvar Python package on every frame change and every edit."""

bl_info = {
    "name": "Zelvar Spine",
    "author": "Zelvar Rigging Team",
    "version": (1, 7, 0),
    "blender": (3, 4, 0),
    "location": "View3D > Sidebar > Zelvar; File > Import/Export > Zelvar Scene (.json)",
    "description": "A quaternion-based spine rig: a curve, a base and a target drive vertebrae",
    "category": "Rigging",
}

import bpy  # noqa: E402

from . import live, operators, panel  # noqa: E402

_CLASSES = operators.CLASSES + panel.CLASSES


def _import_menu(self, _context):
    self.layout.operator(operators.ZELVAR_OT_import_scene.bl_idname, text="Zelvar Scene (.json)")


def _export_menu(self, _context):
    self.layout.operator(operators.ZELVAR_OT_export_scene.bl_idname, text="Zelvar Scene (.json)")


def register():
    for cls in _CLASSES:
        bpy.utils.register_class(cls)
    bpy.types.TOPBAR_MT_file_import.append(_import_menu)
    bpy.types.TOPBAR_MT_file_export.append(_export_menu)
    live.register()


def unregister():
    live.unregister()
    bpy.types.TOPBAR_MT_file_export.remove(_export_menu)
    bpy.types.TOPBAR_MT_file_import.remove(_import_menu)
    for cls in reversed(_CLASSES):
        bpy.utils.unregister_class(cls)
