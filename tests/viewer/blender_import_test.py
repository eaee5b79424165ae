"""The README's Blender import script, run in Blender on an asset of the tail example: the
scene's frame range becomes the run's, and every vertebra stands where the runner's report puts
it at each frame.

Run by Debian's python3: blender_import_test.py BLENDER ZELVAR_RIG SOURCE_DIR WORK_DIR
"""

import json
import pathlib
import subprocess
import sys

MARKER = "<!-- The Blender import script: tests/viewer/blender_import_test.py runs it. -->"
FPS = 30
FRAMES = (-3, 6)  # from before frame 0, which the asset starts at time 0

# Appended to the README's script: each vertebra's world position at each frame, as JSON.
REPORT = """
import json
positions = {}
for frame in range(scene.frame_start, scene.frame_end + 1):
    scene.frame_set(frame)
    for o in scene.objects:
        if o.get("role") == "vertebra":
            positions.setdefault(o.name, []).append(list(o.matrix_world.translation))
print("REPORT " + json.dumps({"range": [scene.frame_start, scene.frame_end],
                              "positions": positions}))
"""


def readme_script(source_dir, asset):
    text = (source_dir / "README.md").read_text(encoding="utf-8")
    block = text.split(MARKER, 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    for old, new in (("scene.render.fps = 24", f"scene.render.fps = {FPS}"),
                     ('filepath="tail.glb"', f"filepath={str(asset)!r}")):
        assert old in block, old
        block = block.replace(old, new)
    return block


def main(blender, zelvar_rig, source_dir, work_dir):
    source_dir, work_dir = pathlib.Path(source_dir), pathlib.Path(work_dir)
    work_dir.mkdir(parents=True, exist_ok=True)
    asset, report = work_dir / "tail.glb", work_dir / "tail.json"
    subprocess.run([zelvar_rig, source_dir / "examples" / "tail_by_index.json", "--quiet",
                    "--frames", f"{FRAMES[0]}:{FRAMES[1]}", "--fps", str(FPS),
                    "--gltf", asset, "--json", report], check=True)
    script = work_dir / "open_tail.py"
    script.write_text(readme_script(source_dir, asset) + REPORT, encoding="utf-8")
    done = subprocess.run([blender, "-b", "--factory-startup", "--python-exit-code", "1",
                           "--python", script], capture_output=True, text=True, check=False)
    lines = [line for line in done.stdout.splitlines() if line.startswith("REPORT ")]
    assert done.returncode == 0 and lines, done.stdout + done.stderr
    seen = json.loads(lines[0][len("REPORT "):])

    expected = json.loads(report.read_text(encoding="utf-8"))
    count = FRAMES[1] - FRAMES[0] + 1
    assert seen["range"][1] - seen["range"][0] + 1 == count, seen["range"]
    assert len(expected["frames"]) == count
    names = {v["name"] for f in expected["frames"] for v in f["vertebrae"]}
    assert set(seen["positions"]) == names, (sorted(seen["positions"]), sorted(names))
    worst = 0.0
    for index, frame in enumerate(expected["frames"]):
        for vertebra in frame["vertebrae"]:
            x, y, z = vertebra["position"]
            # The importer turns glTF's Y up into Blender's Z up: (x, y, z) becomes (x, -z, y).
            got = seen["positions"][vertebra["name"]][index]
            worst = max(worst, *(abs(a - b) for a, b in zip(got, (x, -z, y))))
    # Single-precision animation samples of a tail about 10 units long.
    assert worst < 1e-4, f"a vertebra stands {worst} from where the report puts it"
    print(f"{len(names)} vertebrae over {count} frames, at most {worst:.2g} off")


if __name__ == "__main__":
    main(*sys.argv[1:])
