"""The spine rigs of a Blender scene, each kept in the scene as a record (JSON text in the custom
property "zelvar_rigs", saved with the .blend file):

- "scene": the rig's scene in the runner's format, as imported or made: the commands, blobs,
  profiles and operator parameters come from it; Blender's values replace the rest;
- "inputs": scene name to Blender object name, of the objects and curves Blender drives;
- "curves": the scene names of the curves among them;
- "settings": [owner, set, parameter, type, custom property] of each setting held as a custom
  property of its owner ("bool", "int", "double" or "text");
- "vertebrae": the vertebrae's names in the rig's order;
- "outputs": vertebra name to Blender empty, or "armature": the armature whose bones (named as
  the vertebrae) they are.
"""

import json

PROPERTY = "zelvar_rigs"


def record_texts(scene):
    """Rig name to record text, of the rigs of a Blender scene."""
    kept = scene.get(PROPERTY)
    return {} if kept is None else {name: kept[name] for name in kept.keys()}


def load(scene, name):
    text = record_texts(scene).get(name)
    return None if text is None else json.loads(text)


def store(scene, record):
    if scene.get(PROPERTY) is None:
        scene[PROPERTY] = {}
    scene[PROPERTY][record["name"]] = json.dumps(record)


def unused_name(scene, wanted):
    """`wanted`, or with a number appended where a rig of the scene has that name."""
    taken = record_texts(scene)
    name, number = wanted, 1
    while name in taken:
        name, number = f"{wanted}_{number}", number + 1
    return name


def output_names(record):
    """The Blender objects the rig sets: its vertebrae's empties, or its armature."""
    names = set(record.get("outputs", {}).values())
    if record.get("armature"):
        names.add(record["armature"])
    return names


def blender_names(record):
    """Every Blender object the rig makes or reads."""
    return set(record["inputs"].values()) | output_names(record)


def rig_of_object(scene, obj):
    """The name of the rig `obj` belongs to, else None."""
    if obj is None:
        return None
    for name, text in record_texts(scene).items():
        if obj.name in blender_names(json.loads(text)):
            return name
    return None
