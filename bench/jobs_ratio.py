#!/usr/bin/env python3
"""Times zelvar-rig on a long keyed spine with one job against several, interleaved, and prints
the medians of the wall clock and each job count's speed-up over one job.

    bench/jobs_ratio.py build/default/runner/zelvar-rig --jobs 1,2,8 --cpus 0-13 \\
        --frames 2000 --outputs /dev/shm --rounds 5 [--baseline OLD/zelvar-rig] [--check]

The scene is runner_bench's keyed spine made long: 1000 vertebrae (--vertebrae) along a curve
whose five inner points swing on cubic keys, repeated every 200 frames, with the target turning
over the whole run. Each round runs every job count (and the baseline program's, when given) one
after the other, under `taskset -c CPUS`. With --outputs FOLDER each run writes --json and --csv
there (a tmpfs such as /dev/shm, or a folder on a disc), removed after each run, or to a device
such as /dev/null, which takes the text without storing it; without, the runs are quiet and
write nothing. --check compares every run's files with the first run's, byte
for byte. The load average before and after is printed, as other work on the machine skews the
figures.
"""
import argparse
import hashlib
import json
import os
import statistics
import subprocess
import tempfile
import time


def cycle_keys(pattern, frames, period=200):
    """`pattern`'s keys (frame, value) over frames 1 to 200, repeated until past `frames`."""
    keys = []
    start = 0
    while not keys or keys[-1][0] <= frames:
        for frame, value in pattern:
            if not keys or start + frame > keys[-1][0]:
                keys.append([start + frame, value])
        start += period
    return keys


def keyed_spine_scene(vertebrae, frames):
    points = [[0, 0, 0]]
    for i in range(1, 6):
        swing = 0.5 * i
        points.append([
            {"keys": cycle_keys([(1, 0), (50, swing), (100, 0), (150, -swing), (200, 0)], frames),
             "interpolation": "cubic"},
            3 * i,
            {"keys": cycle_keys([(1, 0), (70, 1), (140, -1), (200, 0)], frames),
             "interpolation": "cubic"}])
    points.append([0, 18, 0])
    return {
        "frames": {"first": 1, "last": frames},
        "objects": [
            {"name": "rig"}, {"name": "base"},
            {"name": "target", "translation": [0, 18, 0],
             "rotation": [0, {"keys": [[1, 0], [max(frames, 2), 90]],
                              "interpolation": "linear"}, 0]}],
        "curves": [{"name": "spine", "degree": 3, "points": points}],
        "properties": [{
            "owner": "rig", "name": "SpineProperties",
            "parameters": {
                "Scale": True, "Y_Weight": 1.0, "XZ_Weight": 0.8,
                "ScaleY": {"fcurve": {"keys": [[0, 0.2], [50, 1], [100, 0.2]],
                                      "interpolation": "cubic"}},
                "ScaleXZ": {"fcurve": {"keys": [[0, 0], [50, 1], [100, 0]],
                                       "interpolation": "cubic"}},
                "AutomaticTwist": False, "ManualTwist": 30.0, "IDControled": False,
                "DoScaleAlongCurve": False, "VertebraScale": 1.0, "VertebraCount": vertebrae,
                "ScaleAlongCurve": {"fcurve": [[0, 1], [100, 1]]}}}],
        "blobs": [{"owner": "rig", "name": "SplineBlob"}],
        "commands": [{
            "command": "ApplyZelvarSpline",
            "arguments": ["rig.SplineBlob", "spine.crvlist", "spine.kine.global",
                          "base.kine.global", "target.kine.global", "rig.SpineProperties"],
            "parameters": {"InitLength": 18.0}}],
        "vertebrae": {"count": vertebrae, "curve": "spine", "blob": "rig.SplineBlob",
                      "properties": "rig.SpineProperties", "placement": "percentage"},
    }


def digest(path):
    hashed = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            hashed.update(block)
    return hashed.hexdigest()


def run_once(program, scene, jobs, cpus, outputs):
    """Seconds of wall clock, the exit code and the digests of the files written."""
    command = ["taskset", "-c", cpus, program, scene, "--quiet", "--jobs", str(jobs)]
    files = []
    if outputs and not os.path.isdir(outputs):
        command += ["--json", outputs, "--csv", outputs]  # a device such as /dev/null
    elif outputs:
        files = [os.path.join(outputs, f"jobs_ratio.{os.getpid()}.{name}")
                 for name in ("json", "csv")]
        command += ["--json", files[0], "--csv", files[1]]
    start = time.perf_counter()
    finished = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    digests = [digest(path) for path in files if os.path.exists(path)]
    for path in files:
        if os.path.exists(path):
            os.remove(path)
    return seconds, (finished.returncode, finished.stderr, digests)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--baseline")
    parser.add_argument("--jobs", default="1,2,8")
    parser.add_argument("--cpus", default="0-7", help="the cores every run is pinned to")
    parser.add_argument("--frames", type=int, default=2000)
    parser.add_argument("--vertebrae", type=int, default=1000)
    parser.add_argument("--outputs", help="the folder (or device) --json and --csv write to")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    job_counts = [int(jobs) for jobs in args.jobs.split(",")]
    programs = [("new", args.program)] + ([("baseline", args.baseline)] if args.baseline else [])
    with tempfile.TemporaryDirectory() as folder:
        scene = os.path.join(folder, "keyed_spine.json")
        with open(scene, "w") as file:
            json.dump(keyed_spine_scene(args.vertebrae, args.frames), file)
        print(f"{args.vertebrae} vertebrae, {args.frames} frames, cores {args.cpus}, "
              f"outputs {args.outputs or 'none (quiet)'}; load average before "
              f"{os.getloadavg()[0]:.2f}")
        times = {}
        first = None
        for _ in range(args.rounds):
            for name, program in programs:
                for jobs in job_counts:
                    seconds, result = run_once(program, scene, jobs, args.cpus, args.outputs)
                    if result[0] != 0:
                        raise SystemExit(f"{name} --jobs {jobs} exited with {result[0]}: "
                                         f"{result[1].decode(errors='replace')}")
                    if args.check:
                        first = first or result
                        if result != first:
                            raise SystemExit(f"{name} --jobs {jobs} wrote other bytes")
                    times.setdefault((name, jobs), []).append(seconds)
        print(f"load average after {os.getloadavg()[0]:.2f}")
        if args.check:
            print("every run wrote the same bytes, exit code and error stream")
    print(f"medians over {args.rounds} rounds, seconds of wall clock")
    for name, _ in programs:
        one = statistics.median(times[(name, job_counts[0])])
        for jobs in job_counts:
            median = statistics.median(times[(name, jobs)])
            print(f"  {name:<9} --jobs {jobs:<3} {median:8.3f}   "
                  f"--jobs {job_counts[0]} / --jobs {jobs}: {one / median:5.2f}")


if __name__ == "__main__":
    main()
