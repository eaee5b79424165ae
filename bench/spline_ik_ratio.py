#!/usr/bin/env python3
"""One evaluation of the helix rig through the plug-in (plugin_bench's whole evaluation, the curve
still) against the share of Blender's Spline IK constraint in one depsgraph update of a chain of
as many bones on the same helix, interleaved round by round and pinned to one core:

    bench/spline_ik_ratio.py build/default/bench/plugin_bench \\
        --baseline /path/to/old/build/bench/plugin_bench --cpu 7 --rounds 5

Each round runs the baseline program's BM_<lib>Evaluation (with --baseline), then the new
program's, then Blender (`blender -b --factory-startup -t 1`, bench/spline_ik_share.py), each
under `taskset -c CPU`. Per round and library it prints each program's evaluation over Blender's
share of that round, at 32 and 128 vertebrae; then the median and the range of each ratio over
the rounds.
"""
import argparse
import os
import statistics
import subprocess
import sys

import plugin_bench_ratios
from plugin_bench_ratios import LIBRARIES

COUNTS = (32, 128)
SHARE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "spline_ik_share.py")


def plugin_times(program, cpu, min_time):
    """{(library, count): microseconds of CPU time per whole evaluation}."""
    names = "|".join(f"BM_{library}Evaluation/{count}$" for library in LIBRARIES
                     for count in COUNTS)
    times = {}
    for name, microseconds in plugin_bench_ratios.run(program, cpu, names, min_time).items():
        library, _, count = plugin_bench_ratios.parse(name)
        times[(library, count)] = microseconds
    return times


def blender_shares(blender, cpu, frames):
    """{count: microseconds of Spline IK's share of one depsgraph update}."""
    command = ["taskset", "-c", str(cpu), blender, "-b", "--factory-startup", "-t", "1",
               "--python", SHARE_SCRIPT, "--", "--counts", ",".join(map(str, COUNTS)),
               "--frames", str(frames)]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    shares = {}
    for line in output.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[0] == "spline_ik":
            shares[int(fields[1])] = float(fields[2]) * 1e6
    if set(shares) != set(COUNTS):
        sys.exit(f"Blender gave no share for every count:\n{output}")
    return shares


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--baseline")
    parser.add_argument("--blender", default="blender")
    parser.add_argument("--cpu", type=int, default=0)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5)
    parser.add_argument("--frames", type=int, default=1000, help="Blender's frame changes per timing")
    args = parser.parse_args()

    programs = {"new": args.program}
    if args.baseline:
        programs = {"old": args.baseline, **programs}
    ratios = {}  # (build, library, count) -> ratio per round
    for index in range(args.rounds):
        times = {build: plugin_times(path, args.cpu, args.min_time)
                 for build, path in programs.items()}
        shares = blender_shares(args.blender, args.cpu, args.frames)
        cells = []
        for count in COUNTS:
            cells.append(f"Spline IK {count}: {shares[count]:.2f} us")
            for build in programs:
                for library in LIBRARIES:
                    if (library, count) not in times[build]:
                        continue
                    ratio = times[build][(library, count)] / shares[count]
                    ratios.setdefault((build, library, count), []).append(ratio)
                    cells.append(f"{build} {library} {times[build][(library, count)]:.2f} us "
                                 f"({ratio:.3f})")
        print(f"round {index + 1}: " + "; ".join(cells), flush=True)

    print(f"evaluation / Spline IK's share, median [min, max] of {args.rounds} rounds:")
    for (build, library, count), values in sorted(ratios.items()):
        print(f"  {build:3s} {library:12s} {count:4d} vertebrae: {statistics.median(values):.3f} "
              f"[{min(values):.3f}, {max(values):.3f}]")


if __name__ == "__main__":
    main()
