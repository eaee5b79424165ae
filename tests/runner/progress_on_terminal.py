"""zelvar-rig's progress line on a terminal: redrawn in place during a long run and erased at its
end; not drawn with --quiet, nor while the table itself is printed on the terminal.

The line's delays are set to nothing through ZELVAR_RIG_PROGRESS_TIMING, so that every frame but
the last draws it however fast the machine is: what is drawn does not depend on the clock.

Usage: progress_on_terminal.py ZELVAR_RIG FOLDER; standard error is a pseudo-terminal."""
import json
import os
import pty
import re
import subprocess
import sys

rig, folder = sys.argv[1:]

# A straight spine of 20 vertebrae.
SCENE = {
    "objects": [{"name": "rig"}, {"name": "base"}, {"name": "target"}],
    "curves": [{"name": "spine", "points": [[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]]}],
    "properties": [{"owner": "rig", "name": "SpineProperties", "parameters": {
        "Scale": False, "Y_Weight": 1.0, "XZ_Weight": 1.0, "ScaleY": {"fcurve": [[0, 1]]},
        "ScaleXZ": {"fcurve": [[0, 1]]}, "AutomaticTwist": False, "ManualTwist": 0.0,
        "IDControled": False, "DoScaleAlongCurve": False, "VertebraScale": 1.0,
        "VertebraCount": 20, "ScaleAlongCurve": {"fcurve": [[0, 1]]}}}],
    "blobs": [{"owner": "rig", "name": "SplineBlob"}],
    "commands": [{"command": "ApplyZelvarSpline",
                  "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global",
                                "base.kine.global", "target.kine.global",
                                "rig.SpineProperties"]}],
    "vertebrae": {"count": 20, "curve": "spine", "blob": "rig.SplineBlob",
                  "properties": "rig.SpineProperties", "placement": "percentage"},
}
long_scene = os.path.join(folder, "progress_20_vertebrae.json")
with open(long_scene, "w", encoding="utf-8") as file:
    json.dump(SCENE, file)


def run_on_terminal(arguments, table_on_terminal=False, timing="0,0,0"):
    """Runs zelvar-rig with standard error on a pseudo-terminal (and standard output too, or
    nowhere), the progress line's timing set to `timing`; gives its exit code and what reached the
    terminal."""
    terminal, child_end = pty.openpty()
    environment = dict(os.environ, ZELVAR_RIG_PROGRESS_TIMING=timing)
    process = subprocess.Popen([rig, *arguments], stdin=subprocess.DEVNULL,
                               stdout=child_end if table_on_terminal else subprocess.DEVNULL,
                               stderr=child_end, env=environment)
    os.close(child_end)
    received = b""
    while True:
        try:
            chunk = os.read(terminal, 1 << 16)
        except OSError:  # every writer has closed its end
            break
        if not chunk:
            break
        received += chunk
    os.close(terminal)
    return process.wait(), received.decode("utf-8", "replace")


failures = []

# The line is drawn after each frame but the last, then erased.
code, seen = run_on_terminal([long_scene, "--frames", "1:40"])
lines = re.findall(r"\rframe (\d+) of 40, [0-9.]+ frames/s, [0-9a-z ]+ left\x1b\[K", seen)
if code != 0:
    failures.append(f"the long run exited with {code}: {seen!r}")
if [int(done) for done in lines] != list(range(1, 40)):
    failures.append(f"not one progress line for each frame but the last: {seen[:400]!r}")
if not seen.endswith("\r\x1b[K"):
    failures.append(f"the line is not erased at the end: {seen[-200:]!r}")

for arguments, table_on_terminal, why in (
        (["--quiet"], False, "with --quiet"),
        ([], True, "with the table on the terminal")):
    code, seen = run_on_terminal([long_scene, "--frames", "1:40", *arguments], table_on_terminal)
    if code != 0:
        failures.append(f"the run {why} exited with {code}: {seen[-400:]!r}")
    if "frames/s" in seen:
        failures.append(f"a progress line {why}")

# A timing that is not three numbers of seconds is refused, naming the variable.
code, seen = run_on_terminal([long_scene, "--frames", "1:40"], timing="0,0")
if code != 1 or "ZELVAR_RIG_PROGRESS_TIMING takes three numbers" not in seen:
    failures.append(f"a malformed timing gives {code}: {seen!r}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
