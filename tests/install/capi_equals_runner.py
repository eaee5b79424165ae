"""The C interface, through a C program built against the moved install, gives every frame of
each scene as the moved zelvar-rig's --json does, bit for bit.

    python3 capi_equals_runner.py FRAMES_PROGRAM ZELVAR_RIG WORK PLUGIN SCENE...
"""

import json
import math
import struct
import subprocess
import sys
from pathlib import Path


def bits(value):
    """A double's bit pattern, so that -0.0 and 0.0 differ; JSON's null is NaN."""
    return struct.pack("<d", math.nan if value is None else value)


def read_program(text):
    """The program's lines, as {scene: report} in the --json report's shape."""
    scenes = {}
    report = None
    for line in text.splitlines():
        kind, _, rest = line.partition(" ")
        if kind == "scene":
            report = scenes.setdefault(rest, {"setupLog": [], "frames": []})
        elif kind == "plugin":
            report["plugin"] = dict(zip(("name", "version"), rest.split(" ")))
        elif kind == "setup":
            severity, _, message = rest.partition(" ")
            report["setupLog"].append({"severity": int(severity), "message": message})
        elif kind == "frame":
            report["frames"].append({"frame": int(rest), "vertebrae": [], "warnings": [],
                                     "log": []})
        elif kind == "vertebra":
            name, written, *numbers = rest.split(" ")
            values = [float.fromhex(number) for number in numbers]
            report["frames"][-1]["vertebrae"].append({
                "name": name, "written": written == "1", "percentage": values[0],
                "position": values[1:4], "quaternion": values[4:8],
                "rotationDegrees": values[8:11], "scaling": values[11:14]})
        elif kind == "warning":
            report["frames"][-1]["warnings"].append(rest)
        elif kind == "log":
            severity, _, message = rest.partition(" ")
            report["frames"][-1]["log"].append({"severity": int(severity), "message": message})
    return scenes


def differences(scene, given, expected):
    """What differs between the program's report of `scene` and the runner's, as messages."""
    found = []
    if given["plugin"] != {k: expected["plugin"][k] for k in ("name", "version")}:
        found.append(f"{scene}: plug-in {given['plugin']}")
    if given["setupLog"] != expected["setupLog"]:
        found.append(f"{scene}: the setup log differs")
    if len(given["frames"]) != len(expected["frames"]):
        return found + [f"{scene}: {len(given['frames'])} frames, the runner's "
                        f"{len(expected['frames'])}"]
    warnings = []
    for frame, wanted in zip(given["frames"], expected["frames"]):
        where = f"{scene} frame {wanted['frame']}"
        warnings += frame["warnings"]
        if frame["frame"] != wanted["frame"] or frame["log"] != wanted["log"]:
            found.append(f"{where}: the frame number or its log differs")
        if len(frame["vertebrae"]) != len(wanted["vertebrae"]):
            found.append(f"{where}: {len(frame['vertebrae'])} vertebrae")
            continue
        for vertebra, want in zip(frame["vertebrae"], wanted["vertebrae"]):
            for key in ("name", "written"):
                if vertebra[key] != want[key]:
                    found.append(f"{where} {want['name']}: {key} {vertebra[key]!r}")
            for key in ("percentage", "position", "quaternion", "rotationDegrees", "scaling"):
                ours = vertebra[key] if isinstance(vertebra[key], list) else [vertebra[key]]
                theirs = want[key] if isinstance(want[key], list) else [want[key]]
                if [bits(v) for v in ours] != [bits(v) for v in theirs]:
                    found.append(f"{where} {want['name']}: {key} {ours} != {theirs}")
    if warnings != expected["warnings"]:
        found.append(f"{scene}: the frames' warnings {warnings} differ from the runner's "
                     f"{expected['warnings']}")
    return found


def main():
    program, runner, work, plugin, *scenes = sys.argv[1:]
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    done = subprocess.run([program, plugin, *scenes], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{program} failed ({done.returncode}): {done.stderr}")
    given = read_program(done.stdout)
    found = []
    for index, scene in enumerate(scenes):
        out = work / f"report{index}.json"
        ran = subprocess.run([runner, scene, "--quiet", "--plugin", plugin, "--json", str(out)],
                             capture_output=True, text=True, check=False)
        if ran.returncode != 0:
            sys.exit(f"{runner} {scene} failed ({ran.returncode}): {ran.stderr}")
        found += differences(scene, given[scene], json.loads(out.read_text(encoding="utf-8")))
    if found:
        sys.exit("\n".join(found[:40]))
    frames = sum(len(report["frames"]) for report in given.values())
    print(f"{len(scenes)} scenes, {frames} frames through {plugin}: as the runner's --json")


if __name__ == "__main__":
    main()
