"""A spine for a curve the rigger drew: the rig's scene around a Blender NURBS curve object,
with a base at the curve's start and a target at its end, each turned so that its Y axis runs
along the curve, default settings, and vertebrae spread by percentage from 0 to 100 %."""

from mathutils import Vector

from .rig_inputs import curve_spline, MissingInput
from .scene_import import Refusal
from .transforms import matrix_record, quaternion_xyzw, why_not_a_transform

MAX_VERTEBRAE = 1000


def scene_name(blender_name):
    """A Blender name as a scene name, which holds no dots: "Curve.001" as "Curve_001"."""
    return blender_name.replace(".", "_")


def default_settings(count):
    flat = {"fcurve": [[0, 1], [100, 1]]}
    # Chosen: no twist and no stretch until the rigger asks for them.
    return {"Scale": False, "Y_Weight": 1.0, "XZ_Weight": 1.0, "ScaleY": dict(flat),
            "ScaleXZ": dict(flat), "AutomaticTwist": False, "ManualTwist": 0.0,
            "IDControled": False, "DoScaleAlongCurve": False, "VertebraScale": 1.0,
            "VertebraCount": count, "ScaleAlongCurve": dict(flat)}


def check_curve(obj):
    """The one NURBS spline of `obj`; Refusal when the curve is not one the rig takes."""
    if obj is None or obj.type != "CURVE":
        raise Refusal("the active object is not a curve")
    if len(obj.data.splines) != 1:
        raise Refusal(f'curve "{obj.name}" holds {len(obj.data.splines)} splines; a spine '
                      "follows one NURBS spline")
    try:
        spline = curve_spline(obj, obj.name)
    except MissingInput:
        raise Refusal(f'curve "{obj.name}" is not a NURBS curve') from None
    if spline.use_cyclic_u:
        raise Refusal(f'curve "{obj.name}" is cyclic; a spine follows an open curve')
    if spline.use_bezier_u or not spline.use_endpoint_u:
        raise Refusal(f'curve "{obj.name}" has knots that are not clamped at the ends: turn on '
                      "Endpoint and off Bezier")
    if len(spline.points) < spline.order_u:
        raise Refusal(f'curve "{obj.name}" has fewer control points than its order')
    why = why_not_a_transform(obj.matrix_world)
    if why is not None:
        raise Refusal(f'the world matrix of curve "{obj.name}" is {why}: a scene holds only '
                      "translations, rotations and scalings")
    return spline


def _end_frame(matrix, points, at_start):
    """Translation and quaternion (x, y, z, w) of an end of the curve, Y along the curve."""
    ordered = points if at_start else points[::-1]
    end = ordered[0]
    inner = next((p for p in ordered[1:] if (p - end).length > 0.0), None)
    if inner is None:
        raise Refusal("the curve's control points all lie at one place")
    direction = (matrix.to_3x3() @ (inner - end if at_start else end - inner)).normalized()
    rotation = Vector((0.0, 1.0, 0.0)).rotation_difference(direction)
    return list(matrix @ end), list(quaternion_xyzw(rotation))


def curve_length(obj, depsgraph):
    """The curve's length in its own space, along Blender's tessellation of it."""
    evaluated = obj.evaluated_get(depsgraph)
    mesh = evaluated.to_mesh()
    try:
        vertices = [v.co.copy() for v in mesh.vertices]
    finally:
        evaluated.to_mesh_clear()
    return sum((b - a).length for a, b in zip(vertices, vertices[1:]))


def spine_scene(obj, count, depsgraph):
    """The rig's scene for the NURBS curve object `obj` with `count` vertebrae."""
    if not 1 <= count <= MAX_VERTEBRAE:
        raise Refusal(f"a spine has 1 to {MAX_VERTEBRAE} vertebrae, not {count}")
    spline = check_curve(obj)
    curve = scene_name(obj.name)
    points = [Vector(p.co[:3]) for p in spline.points]
    matrix = obj.matrix_world
    translation, quaternion, scaling = matrix_record(matrix)
    base, target = f"{curve}_base", f"{curve}_target"
    base_at, base_turn = _end_frame(matrix, points, True)
    target_at, target_turn = _end_frame(matrix, points, False)
    # Chosen: the rest length is the curve's own length as drawn, so that it starts unstretched.
    rest_length = min(max(curve_length(obj, depsgraph), 0.001), 400.0)
    data = {
        "description": f"A spine of {count} vertebrae along the curve {curve}.",
        "frames": 1,
        "objects": [{"name": base, "translation": base_at, "quaternion": base_turn},
                    {"name": target, "translation": target_at, "quaternion": target_turn}],
        "curves": [{"name": curve, "degree": spline.order_u - 1,
                    "points": [list(p) for p in points],
                    "weights": [p.co[3] for p in spline.points],
                    "translation": list(translation), "quaternion": list(quaternion),
                    "scaling": list(scaling)}],
        "properties": [{"owner": curve, "name": "SpineProperties",
                        "parameters": default_settings(count)}],
        "blobs": [{"owner": curve, "name": "SplineBlob"}],
        "commands": [{"command": "ApplyZelvarSpline",
                      "arguments": [f"{curve}.SplineBlob", f"{curve}.crvlist",
                                    f"{curve}.kine.global", f"{base}.kine.global",
                                    f"{target}.kine.global", f"{curve}.SpineProperties"],
                      "parameters": {"InitLength": rest_length}}],
        "vertebrae": {"count": count, "prefix": curve, "curve": curve,
                      "blob": f"{curve}.SplineBlob", "properties": f"{curve}.SpineProperties",
                      "placement": "percentage", "from": 0, "to": 100},
    }
    return data, {curve: obj}
