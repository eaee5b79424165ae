#!/usr/bin/env python3
"""Sweeps the manual twist of the straight spine and shows the last vertebra's twist against it.

Prints a table, and plots it too when matplotlib is there (--no-plot prints only; --out FILE
saves the plot instead of showing it). Run from the checkout, with the zelvar package on the path:

    PYTHONPATH=build/default/python /usr/bin/python3 examples/python/twist_sweep.py
"""

import argparse
from pathlib import Path

import numpy as np
import numpy.typing as npt
import zelvar

SCENE = Path(__file__).resolve().parents[1] / "straight_spine.json"


def twist_degrees(quaternion: npt.NDArray[np.float64]) -> float:
    """The turn about the spine's axis (+Y) of a rotation (x, y, z, w), in degrees."""
    x, y, z, w = quaternion
    return float(np.degrees(2.0 * np.arctan2(y, w)))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plugin", default=None, help='"ZelvarSpline" (default) or "Zelvar"')
    parser.add_argument("--no-plot", action="store_true", help="print the table only")
    parser.add_argument("--out", help="save the plot to this file instead of showing it")
    arguments = parser.parse_args()

    rig = zelvar.Rig(SCENE, plugin=arguments.plugin)
    settings = np.linspace(-180.0, 180.0, 25)
    twists: list[float] = []
    print(f"{rig.plugin_name} {rig.plugin_version}: ManualTwist against the last vertebra's twist")
    print(f"{'ManualTwist':>12} {'last vertebra':>14} {'ratio':>8}")
    for setting in settings:
        rig.set("rig.SpineProperties.ManualTwist", float(setting))
        frame = rig.evaluate(1)
        twist = twist_degrees(frame.quaternions[-1])
        twists.append(twist)
        ratio = f"{twist / setting:8.5f}" if setting else f"{'':8}"
        print(f"{setting:12.2f} {twist:14.6f} {ratio}")

    if arguments.no_plot:
        return
    try:
        import matplotlib
        if arguments.out:
            matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("(matplotlib is not installed: no plot)")
        return
    figure, axes = plt.subplots()
    axes.plot(settings, twists, marker="o", label=frame.names[-1])
    axes.plot(settings, settings * 31 / 32, linestyle="--", label="31/32 of the setting")
    axes.set_xlabel("ManualTwist (degrees)")
    axes.set_ylabel("twist of the last vertebra (degrees)")
    axes.legend()
    if arguments.out:
        figure.savefig(arguments.out)
    else:
        plt.show()


if __name__ == "__main__":
    main()
