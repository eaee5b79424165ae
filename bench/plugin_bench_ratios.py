#!/usr/bin/env python3
"""Runs plugin_bench interleaved with an older build of it, pinned to one core, and prints the
medians of every figure and the ratios the host's targets are stated in.

    bench/plugin_bench_ratios.py build/default/bench/plugin_bench \\
        --baseline /path/to/old/build/bench/plugin_bench --cpu 3 --rounds 9

Each round runs the baseline program's whole-evaluation benchmarks, then the new program's, then
the new program's other benchmarks (moving curve, parts), each under `taskset -c CPU`; the
figures are the medians over the rounds of each benchmark's CPU time per iteration, in
microseconds. Without --baseline only the new
program's figures and ratios are printed.

The ratios, per library: the whole evaluation over the sum of its parts (BM_<lib>SumOfParts) at
each size, the moving curve over the still one, the new whole evaluation over the baseline's at
the sizes both have, and the slope in vertebrae of the whole evaluation (least squares over all
sizes, and between 32 and 128 vertebrae).
"""
import argparse
import json
import statistics
import subprocess
import sys

LIBRARIES = ("ZelvarSpline", "Zelvar")
KINDS = ("Evaluation", "MovingCurve", "SumOfParts", "PartSplineSamples", "PartPlacements",
         "PartCurveEvaluations")


def run(program, cpu, benchmark_filter, min_time):
    command = ["taskset", "-c", str(cpu), program, "--benchmark_format=json",
               f"--benchmark_filter={benchmark_filter}", f"--benchmark_min_time={min_time}"]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    figures = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration" or "error_occurred" in entry:
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry["time_unit"]]
        figures[entry["name"]] = entry["cpu_time"] * scale
    return figures


def medians(rounds):
    names = sorted({name for figures in rounds for name in figures})
    return {name: statistics.median(f[name] for f in rounds if name in f) for name in names}


def parse(name):
    """('ZelvarSpline', 'Evaluation', 32) for 'BM_ZelvarSplineEvaluation/32'."""
    base, _, size = name.partition("/")
    base = base[len("BM_"):]
    for library in LIBRARIES:  # the longer name first
        if base.startswith(library) and base[len(library):] in KINDS:
            return library, base[len(library):], int(size)
    return None


def slope(points):
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    sxx = sum((x - mean_x) ** 2 for x, _ in points)
    return sum((x - mean_x) * (y - mean_y) for x, y in points) / sxx


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--baseline")
    parser.add_argument("--cpu", type=int, default=0)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--min-time", type=float, default=0.2)
    args = parser.parse_args()

    # In each round the two programs' whole evaluations run right after each other, and the new
    # program's other benchmarks after them, so that what the two are compared on is measured
    # under the same conditions of the machine.
    old_rounds, new_rounds = [], []
    for index in range(args.rounds):
        if args.baseline:
            old_rounds.append(run(args.baseline, args.cpu, "Evaluation/", args.min_time))
        figures = run(args.program, args.cpu, "Evaluation/", args.min_time)
        figures.update(run(args.program, args.cpu, "MovingCurve|Part", args.min_time))
        new_rounds.append(figures)
        print(f"round {index + 1} of {args.rounds} done", file=sys.stderr)
    old = medians(old_rounds) if old_rounds else {}
    new = medians(new_rounds)

    print(f"Medians of {args.rounds} interleaved rounds, CPU time per evaluation, us "
          f"(taskset -c {args.cpu}):")
    if old:
        print("\nbaseline")
        for name, value in old.items():
            print(f"  {name:42s} {value:10.3f}")
    print("\nnew")
    for name, value in new.items():
        print(f"  {name:42s} {value:10.3f}")

    table = {}
    for name, value in new.items():
        parsed = parse(name)
        if parsed:
            table[parsed] = value
    print("\nratios")
    for library in LIBRARIES:
        sizes = sorted(size for (lib, kind, size) in table if lib == library and kind == "Evaluation")
        if not sizes:
            continue
        for size in sizes:
            whole = table[(library, "Evaluation", size)]
            parts = table.get((library, "SumOfParts", size))
            moving = table.get((library, "MovingCurve", size))
            line = f"  {library:12s} {size:4d} vertebrae: whole {whole:9.3f} us"
            if parts:
                line += f", whole / sum of parts {whole / parts:5.2f}"
            if moving:
                line += f", moving / still {moving / whole:7.2f}"
            before = old.get(f"BM_{library}Evaluation/{size}")
            if before:
                line += f", new / baseline {whole / before:5.3f} (baseline {before:.3f} us)"
            print(line)
        points = [(size, table[(library, "Evaluation", size)]) for size in sizes]
        if len(points) >= 2:
            print(f"  {library:12s} slope of the whole evaluation: "
                  f"{slope(points):.4f} us per vertebra (least squares, {sizes[0]} to {sizes[-1]})")
        if 32 in sizes and 128 in sizes:
            rise = (table[(library, "Evaluation", 128)] - table[(library, "Evaluation", 32)]) / 96
            print(f"  {library:12s} slope from 32 to 128 vertebrae: {rise:.4f} us per vertebra")
        part_points = [(size, table[(library, "SumOfParts", size)]) for size in sizes
                       if (library, "SumOfParts", size) in table]
        if len(part_points) >= 2:
            print(f"  {library:12s} slope of the sum of parts: {slope(part_points):.4f} us per "
                  f"vertebra")


if __name__ == "__main__":
    main()
