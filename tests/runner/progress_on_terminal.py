"""zelvar-rig's progress line on a terminal: redrawn in place during a long run and erased at its
end; not drawn with --quiet, nor while the table itself is printed on the terminal.

Usage: progress_on_terminal.py ZELVAR_RIG FOLDER; standard error is a pseudo-terminal."""
import json
import os
import pty
import re
import select
import subprocess
import sys
import time

rig, folder = sys.argv[1:]

# A straight spine of 1000 vertebrae: about a millisecond a frame in the release build.
SCENE = {
    "objects": [{"name": "rig"}, {"name": "base"}, {"name": "target"}],
    "curves": [{"name": "spine", "points": [[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]]}],
    "properties": [{"owner": "rig", "name": "SpineProperties", "parameters": {
        "Scale": False, "Y_Weight": 1.0, "XZ_Weight": 1.0, "ScaleY": {"fcurve": [[0, 1]]},
        "ScaleXZ": {"fcurve": [[0, 1]]}, "AutomaticTwist": False, "ManualTwist": 0.0,
        "IDControled": False, "DoScaleAlongCurve": False, "VertebraScale": 1.0,
        "VertebraCount": 1000, "ScaleAlongCurve": {"fcurve": [[0, 1]]}}}],
    "blobs": [{"owner": "rig", "name": "SplineBlob"}],
    "commands": [{"command": "ApplyZelvarSpline",
                  "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global",
                                "base.kine.global", "target.kine.global",
                                "rig.SpineProperties"]}],
    "vertebrae": {"count": 1000, "curve": "spine", "blob": "rig.SplineBlob",
                  "properties": "rig.SpineProperties", "placement": "percentage"},
}
long_scene = os.path.join(folder, "progress_1000_vertebrae.json")
with open(long_scene, "w", encoding="utf-8") as file:
    json.dump(SCENE, file)


def run_on_terminal(arguments, table_on_terminal=False, stop_after=None):
    """Runs zelvar-rig with standard error on a pseudo-terminal (and standard output too, or
    nowhere); gives its exit code and what reached the terminal. Stopped after `stop_after`
    seconds when given."""
    terminal, child_end = pty.openpty()
    process = subprocess.Popen([rig, *arguments], stdin=subprocess.DEVNULL,
                               stdout=child_end if table_on_terminal else subprocess.DEVNULL,
                               stderr=child_end)
    os.close(child_end)
    start = time.monotonic()
    received = b""
    while True:
        if stop_after is not None and time.monotonic() - start > stop_after \
                and process.poll() is None:
            process.kill()
        ready, _, _ = select.select([terminal], [], [], 0.1)
        if not ready:
            continue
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

# A run of about 1.5 s in the release build: the line is drawn and redrawn, then erased.
code, seen = run_on_terminal([long_scene, "--frames", "1:1400"])
lines = re.findall(r"\rframe (\d+) of 1400, [0-9.]+ frames/s, [0-9a-z ]+ left\x1b\[K", seen)
if code != 0:
    failures.append(f"the long run exited with {code}: {seen!r}")
if not lines:
    failures.append(f"no progress line during the long run: {seen[:400]!r}")
elif [int(done) for done in lines] != sorted(int(done) for done in lines):
    failures.append(f"the frames done do not increase: {lines}")
if not seen.endswith("\r\x1b[K"):
    failures.append(f"the line is not erased at the end: {seen[-200:]!r}")

for arguments, table_on_terminal, why in (
        (["--quiet"], False, "with --quiet"),
        ([], True, "with the table on the terminal")):
    code, seen = run_on_terminal([long_scene, "--frames", "1:10000", *arguments],
                                 table_on_terminal, stop_after=1.5)
    if "frames/s" in seen:
        failures.append(f"a progress line {why}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
