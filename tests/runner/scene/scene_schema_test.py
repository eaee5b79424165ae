"""The scene schema against the reader: every scene the project keeps validates, the forms of
the first table are taken by both, each wrong scene of the second is refused by the schema and
by zelvar-rig's reader (exit 2, naming a line and column), and each of the third is flagged by
the schema where the reader warns (exit 6 with --warnings-as-errors, naming the parameter).

Usage: scene_schema_test.py SCHEMA ZELVAR_RIG SOURCE_DIR
"""

import copy
import json
import pathlib
import re
import subprocess
import sys
import tempfile

import jsonschema


def rename(path, old, new):
    """Renames the key `old` of the object at `path` (a list of keys and indexes)."""
    def change(scene):
        record = at(scene, path)
        record[new] = record.pop(old)
    return change


def put(path, key, value):
    def change(scene):
        at(scene, path)[key] = value
    return change


def drop(path, key):
    def change(scene):
        del at(scene, path)[key]
    return change


def add_set(name, parameters):
    """Adds a property set of the rig's own, which the plug-in is not given."""
    def change(scene):
        scene["properties"].append({"owner": "rig", "name": name, "parameters": parameters})
    return change


def each(*changes):
    def change(scene):
        for one in changes:
            one(scene)
    return change


def at(scene, path):
    for step in path:
        scene = scene[step]
    return scene


PARAMETERS = ["properties", 0, "parameters"]
CHAIN = ["vertebrae"]
COMMAND = ["commands", 0]

# Each row breaks the straight-spine example in one way.
WRONG_SCENES = {
    # Misspelt keys.
    "top-level key": rename([], "frames", "frame"),
    "object key": put(["objects", 2], "translaton", [0, 1, 0]),
    "curve key": rename(["curves", 0], "degree", "degre"),
    "keyed number": put(["objects", 2], "translation", [0, {"kyes": [[1, 0]]}, 0]),
    "keyed vector": put(["objects", 2], "rotation",
                        {"keys": [[1, [0, 0, 0]]], "interpolaton": "linear"}),
    "function curve": put(PARAMETERS, "ScaleY", {"fcurv": [[0, 1], [100, 1]]}),
    "typed value": put(PARAMETERS, "Y_Weight", {"type": "double", "valeu": 1.0}),
    "blob key": put(["blobs", 0], "byte", ""),
    "command key": rename(COMMAND, "arguments", "argumnets"),
    "chain key": rename(CHAIN, "placement", "placment"),
    # Values of the wrong kind.
    "frames as text": put([], "frames", "all"),
    "frame not whole": put([], "frames", 1.5),
    "frame range with text": put([], "frames", {"first": 1, "last": "2"}),
    "schema not text": put([], "$schema", 3),
    "objects not a list": put([], "objects", {"name": "rig"}),
    "name not text": put(["objects", 0], "name", 3),
    "dotted name": put(["objects", 0], "name", "rig.base"),
    "point of two": put(["curves", 0], "points", [[0, 0], [0, 3], [0, 7], [0, 10]]),
    "degree 0": put(["curves", 0], "degree", 0),
    "quaternion of three": put(["objects", 2], "quaternion", [0, 0, 1]),
    "rotation and quaternion": each(put(["objects", 2], "rotation", [0, 0, 0]),
                                    put(["objects", 2], "quaternion", [0, 0, 0, 1])),
    "parameters as a list": put(["properties", 0], "parameters", []),
    "interpolation unknown": put(PARAMETERS, "ScaleY",
                                 {"fcurve": {"keys": [[0, 1]], "interpolation": "smooth"}}),
    "int typed with text": put(PARAMETERS, "VertebraCount", {"type": "int", "value": "8"}),
    "text keyed": put(PARAMETERS, "VertebraCount", {"type": "text", "keys": [[1, 2]]}),
    "a setting's bool as text": put(PARAMETERS, "Scale", "true"),
    "a setting's integer with a fraction": put(PARAMETERS, "VertebraCount", 8.5),
    "a setting's keyed integer with a fraction": put(PARAMETERS, "VertebraCount",
                                                     {"keys": [[1, 8], [2, 8.5]]}),
    "a setting's profile as a number": put(PARAMETERS, "ScaleY", 1.0),
    "a setting's number as a bool": put(PARAMETERS, "ManualTwist", {"type": "bool", "value": True}),
    "bytes not hexadecimal": put(["blobs", 0], "bytes", "0g"),
    "argument a number": put(COMMAND, "arguments", ["rig.SplineBlob", 3]),
    "function curve on an operator": put(COMMAND, "parameters",
                                         {"InitLength": {"fcurve": [[0, 1]]}}),
    "count 0": put(CHAIN, "count", 0),
    # Integers beyond the host's int, wherever a whole number makes an int parameter.
    "a number setting's whole number beyond an int": put(PARAMETERS, "VertebraScale", 2147483648),
    "an integer setting below an int": put(PARAMETERS, "VertebraCount", -2147483649),
    "a keyed integer setting beyond an int": put(PARAMETERS, "VertebraCount",
                                                 {"keys": [[1, 8], [2, 2147483648]]}),
    "a typed int beyond an int": put(PARAMETERS, "VertebraCount",
                                     {"type": "int", "value": 2147483648}),
    "a parameter of the rig's own beyond an int": add_set("Notes", {"Size": 2147483648}),
    "an operator's whole number beyond an int": put(COMMAND, "parameters",
                                                    {"InitLength": 2147483648}),
    "placement unknown": put(CHAIN, "placement", "arc"),
    "from without percentage": put(CHAIN, "placement", "id"),
    # Required keys missing.
    "object without a name": drop(["objects", 0], "name"),
    "curve without points": drop(["curves", 0], "points"),
    "property set without an owner": drop(["properties", 0], "owner"),
    "blob without a name": drop(["blobs", 0], "name"),
    "command without its name": drop(COMMAND, "command"),
    "chain without a curve": drop(CHAIN, "curve"),
    "typed value without its value": put(PARAMETERS, "Y_Weight", {"type": "double"}),
    "keys missing": put(["objects", 2], "translation", {"interpolation": "linear"}),
}


# Forms the reader takes that the kept scenes do not show; the schema must take them too.
RIGHT_SCENES = {
    "an integer setting as a whole number": put(PARAMETERS, "VertebraCount", 8.0),
    "a keyed boolean setting": put(PARAMETERS, "Scale", {"keys": [[1, False], [2, True]]}),
    "a number setting typed as an int": put(PARAMETERS, "ManualTwist",
                                            {"type": "int", "value": 90}),
    "a keyed number setting": put(PARAMETERS, "Y_Weight", {"keys": [[1, 1], [2, 0.5]]}),
    "a text parameter of a set of the rig's own": add_set(
        "Notes", {"Note": {"type": "text", "value": "x"}, "Size": 3}),
    "a large whole number typed as a double": put(PARAMETERS, "VertebraScale",
                                                  {"type": "double", "value": 2147483648}),
    "the largest int": put(PARAMETERS, "VertebraCount", 2147483647),
    "a frame range": put([], "frames", {"first": -5, "last": 5}),
    "chains in an array": lambda scene: scene.update(vertebrae=[scene["vertebrae"]]),
    "a keyed quaternion": put(["objects", 2], "quaternion",
                              {"keys": [[1, [0, 0, 0, 1]], [2, [0, 0, 1, 1]]]}),
    "a keyed operator parameter": put(COMMAND, "parameters", {"InitLength": {"keys": [[1, 10]]}}),
}

# Names in the plug-in's property set (SpineProperties) that it never reads: the reader runs the
# rig and warns, naming the parameter; the schema flags them as an editor shows them.
WARNED_SCENES = {
    "a misspelt setting": (rename(PARAMETERS, "ManualTwist", "ManualTwst"), "ManualTwst"),
    "a setting of no use": (put(PARAMETERS, "Colour", 3), "Colour"),
}


def run_reader(rig, scene, folder, *options):
    path = pathlib.Path(folder) / "scene.json"
    path.write_text(json.dumps(scene, indent=2))
    return path, subprocess.run([rig, str(path), "--quiet", *options], capture_output=True,
                                text=True, check=False)


def report(rig, scene, out):
    """zelvar-rig's exit code and JSON report of the scene file, but for the scene's path (None
    for a scene whose run fails, such as one for a plug-in of its own)."""
    out.unlink(missing_ok=True)
    done = subprocess.run([rig, str(scene), "--quiet", "--json", str(out)], check=False,
                          capture_output=True)
    if done.returncode != 0:
        return done.returncode, None
    document = json.loads(out.read_text(encoding="utf-8"))
    del document["scene"]
    return done.returncode, document


def main():
    schema_path, rig, source = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []

    scenes = sorted([*source.glob("examples/**/*.json"), *source.glob("tests/*/fixtures/*.json")])
    if not scenes:
        failures.append(f"no scenes found under {source}")
    for path in scenes:
        for error in validator.iter_errors(json.loads(path.read_text(encoding="utf-8"))):
            failures.append(f"{path.relative_to(source)}: the schema refuses it: {error.message}")

    # "$schema" changes nothing: each scene's report is the same without it (but for the path).
    with tempfile.TemporaryDirectory() as folder:
        for path in scenes:
            scene = json.loads(path.read_text(encoding="utf-8"))
            if "$schema" not in scene:
                failures.append(f"{path.relative_to(source)} does not name the schema")
                continue
            del scene["$schema"]
            bare = pathlib.Path(folder) / path.name
            bare.write_text(json.dumps(scene), encoding="utf-8")
            out = pathlib.Path(folder) / "report.json"
            reports = [report(rig, one, out) for one in (path, bare)]
            if reports[0] != reports[1]:
                failures.append(f"{path.relative_to(source)}: its report changes without $schema")

    base = json.loads((source / "examples" / "straight_spine.json").read_text(encoding="utf-8"))
    base["vertebrae"]["from"] = 10  # a chain placed by percentage, for the row that changes that
    with tempfile.TemporaryDirectory() as folder:
        _, done = run_reader(rig, base, folder)
        if done.returncode != 0 or not validator.is_valid(base):
            failures.append(f"the unbroken scene is refused: {done.stderr.strip()}")
        for name, change in RIGHT_SCENES.items():
            scene = copy.deepcopy(base)
            change(scene)
            _, done = run_reader(rig, scene, folder)
            if done.returncode != 0:
                failures.append(f"{name}: the reader refuses it: {done.stderr.strip()}")
            for error in validator.iter_errors(scene):
                failures.append(f"{name}: the schema refuses it: {error.message}")
        for name, change in WRONG_SCENES.items():
            scene = copy.deepcopy(base)
            change(scene)
            if validator.is_valid(scene):
                failures.append(f"{name}: the schema takes it")
            path, done = run_reader(rig, scene, folder)
            # A reader's error names the file's line and column; the host's later ones do not.
            reader_error = re.escape(f"zelvar-rig: error: {path}:") + r"\d+:\d+: "
            if done.returncode != 2 or not re.match(reader_error, done.stderr):
                failures.append(f"{name}: the reader does not refuse it (exit {done.returncode}): "
                                f"{done.stderr.strip()}")

        for name, (change, parameter) in WARNED_SCENES.items():
            scene = copy.deepcopy(base)
            change(scene)
            if validator.is_valid(scene):
                failures.append(f"{name}: the schema takes it")
            _, done = run_reader(rig, scene, folder, "--warnings-as-errors")
            if done.returncode != 6 or f'"{parameter}"' not in done.stderr:
                failures.append(f"{name}: the reader does not warn of {parameter} (exit "
                                f"{done.returncode}): {done.stderr.strip()}")

    for failure in failures:
        print(failure)
    print(f"{len(scenes)} scenes validated, {len(RIGHT_SCENES)} other forms taken, "
          f"{len(WRONG_SCENES)} wrong scenes refused and {len(WARNED_SCENES)} flagged, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
