#!/usr/bin/env python3
"""What Rig.evaluate costs from Python against the C interface's evaluation called from C.

A rig of N vertebrae (the S-curve example with its chain made N long) is evaluated in rounds that
alternate between Python (rig.evaluate: the ctypes call, the Frame's numpy arrays, the names) and
the C program capi_evaluate_bench (zelvar_rig_evaluate into its own buffers of the same arrays,
after warm-up rounds of its own), for 32 and 128 vertebrae by default. Prints the medians per
frame and their ratio. Pin it to one core for steadier figures:

    PYTHONPATH=build/default/python taskset -c 2 /usr/bin/python3 bench/capi_evaluate_bench.py \\
        build/default/bench/capi_evaluate_bench
"""

import argparse
import json
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import zelvar
from python_evaluate_bench import SCENE, s_curve_of  # beside this script, on its sys.path


def scene_of(vertebrae, folder):
    """The S-curve with a chain of `vertebrae`, written into `folder`; its path."""
    path = Path(folder) / f"{SCENE.stem}_x{vertebrae}.json"
    path.write_text(json.dumps(s_curve_of(vertebrae)), encoding="utf-8")
    return path


def compare(program, vertebrae, plugin, count, rounds, folder):
    scene = scene_of(vertebrae, folder)
    rig = zelvar.Rig(scene, plugin=plugin)
    python_times, c_times = [], []
    for _ in range(3):  # warm up
        for _ in range(count):
            rig.evaluate(1)
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(count):
            rig.evaluate(1)
        python_times.append((time.perf_counter() - start) / count * 1e6)
        done = subprocess.run([program, scene, rig.plugin, "1", str(count), "3", "1"],
                              capture_output=True, text=True, check=True)
        c_times.append(float(done.stdout.split()[0]))
    python_median, c_median = statistics.median(python_times), statistics.median(c_times)
    print(f"{vertebrae} vertebrae, {rig.plugin_name} {rig.plugin_version}, {rounds} rounds of "
          f"{count} frames")
    print(f"  C interface from C: {c_median:9.2f} us per frame (median)")
    print(f"  rig.evaluate:       {python_median:9.2f} us per frame (median)")
    print(f"  ratio:              {python_median / c_median:9.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the built capi_evaluate_bench")
    parser.add_argument("--vertebrae", type=int, nargs="+", default=[32, 128])
    parser.add_argument("--plugin", default=None)
    parser.add_argument("--frames", type=int, default=500, help="frames per round")
    parser.add_argument("--rounds", type=int, default=21)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        for vertebrae in arguments.vertebrae:
            compare(arguments.program, vertebrae, arguments.plugin, arguments.frames,
                    arguments.rounds, folder)


if __name__ == "__main__":
    main()
