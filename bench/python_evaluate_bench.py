#!/usr/bin/env python3
"""What rig.evaluate costs from Python against the C++ evaluation of the same rig, per frame.

A rig of 32 vertebrae (the S-curve example with its chain made 32 long, by default) is evaluated
in rounds that alternate between Python (rig.evaluate: the evaluation, the GIL released and taken
back, the Frame's numpy arrays) and C++ alone (the same runner evaluation in a loop, nothing kept).
Prints the medians per frame and their ratio. Pin it to one core for steadier figures:

    PYTHONPATH=build/default/python taskset -c 2 /usr/bin/python3 bench/python_evaluate_bench.py
"""

import argparse
import json
import statistics
import time
from pathlib import Path

import zelvar

SCENE = Path(__file__).resolve().parents[1] / "examples" / "s_curve_stretch.json"


def s_curve_of(vertebrae):
    """The S-curve example as a dict, its chain made `vertebrae` long."""
    with open(SCENE, encoding="utf-8") as file:
        data = json.load(file)
    data["vertebrae"]["count"] = vertebrae
    data["properties"][0]["parameters"]["VertebraCount"] = vertebrae
    return data


def rig_of(vertebrae, plugin):
    return zelvar.Rig(zelvar.Scene.from_dict(s_curve_of(vertebrae),
                                             name=f"{SCENE.stem} x{vertebrae}"), plugin=plugin)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vertebrae", type=int, default=32)
    parser.add_argument("--plugin", default=None)
    parser.add_argument("--frames", type=int, default=200, help="frames per round")
    parser.add_argument("--rounds", type=int, default=21)
    arguments = parser.parse_args()

    rig = rig_of(arguments.vertebrae, arguments.plugin)
    native = rig._native
    count = arguments.frames
    python_times, native_times = [], []
    for _ in range(3):  # warm up both paths
        native.evaluate_repeatedly(1, count)
        for _ in range(count):
            rig.evaluate(1)
    for _ in range(arguments.rounds):
        start = time.perf_counter()
        for _ in range(count):
            rig.evaluate(1)
        python_times.append((time.perf_counter() - start) / count)
        start = time.perf_counter()
        native.evaluate_repeatedly(1, count)
        native_times.append((time.perf_counter() - start) / count)
    python_median = statistics.median(python_times)
    native_median = statistics.median(native_times)
    print(f"{arguments.vertebrae} vertebrae, {rig.plugin_name} {rig.plugin_version}, "
          f"{arguments.rounds} rounds of {count} frames")
    print(f"  C++ evaluation:   {native_median * 1e6:9.2f} us per frame (median)")
    print(f"  rig.evaluate:     {python_median * 1e6:9.2f} us per frame (median)")
    print(f"  ratio:            {python_median / native_median:9.3f}")


if __name__ == "__main__":
    main()
