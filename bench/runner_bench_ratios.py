#!/usr/bin/env python3
"""Runs runner_bench interleaved with an older build of it, pinned to one core, and prints the
medians per frame and the ratios the runner's target is stated in.

    bench/runner_bench_ratios.py build/default/bench/runner_bench \\
        --baseline /path/to/old/build/bench/runner_bench --cpu 3 --rounds 7

Each round runs the baseline program, then the new one, each under `taskset -c CPU`; the figures
are the medians over the rounds of each benchmark's CPU time per frame, in microseconds. Printed:
every benchmark's median, new over baseline, and each whole run over the evaluation alone of the
same spine (BM_RunnerRun over BM_EvaluationAlone with the same vertebrae and motion). Without
--baseline only the new program's figures and ratios are printed.
"""
import argparse
import json
import re
import statistics
import subprocess


def run(program, cpu, min_time):
    command = ["taskset", "-c", str(cpu), program, "--benchmark_format=json",
               f"--benchmark_min_time={min_time}"]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    figures = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration" or "error_occurred" in entry:
            continue
        # A wall-clock benchmark's name ends in /real_time; an older build's may not.
        figures[entry["name"].removesuffix("/real_time")] = entry["per_frame"] * 1e6
    return figures


def medians(rounds):
    names = sorted({name for figures in rounds for name in figures})
    return {name: statistics.median(f[name] for f in rounds if name in f) for name in names}


def evaluation_of(name):
    """The BM_EvaluationAlone benchmark of the same spine as the BM_RunnerRun `name`."""
    match = re.match(r"BM_RunnerRun/(vertebrae:\d+/moving:\d+)/output:\d+", name)
    return f"BM_EvaluationAlone/{match.group(1)}" if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--baseline")
    # One core, or a list such as 3,4 for the runs whose JSON text has a thread of its own.
    parser.add_argument("--cpu", default="0")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--min-time", default="0.2")
    args = parser.parse_args()

    new_rounds, old_rounds = [], []
    for _ in range(args.rounds):
        if args.baseline:
            old_rounds.append(run(args.baseline, args.cpu, args.min_time))
        new_rounds.append(run(args.program, args.cpu, args.min_time))
    new = medians(new_rounds)
    old = medians(old_rounds) if old_rounds else {}

    print(f"medians over {args.rounds} rounds, microseconds per frame")
    for name, value in new.items():
        line = f"  {name:<50} {value:9.3f}"
        if name in old:
            line += f"   baseline {old[name]:9.3f}   new / baseline {value / old[name]:.3f}"
        print(line)
    print("whole run / evaluation alone")
    for name, value in new.items():
        evaluation = evaluation_of(name)
        if evaluation in new:
            line = f"  {name:<50} {value / new[evaluation]:.2f}"
            if name in old and evaluation in old:
                line += f"   baseline {old[name] / old[evaluation]:.2f}"
            print(line)


if __name__ == "__main__":
    main()
