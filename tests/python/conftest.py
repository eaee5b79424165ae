"""Fixtures of the zelvar package's tests: the built runner to compare with, and the examples.

ctest runs these with PYTHONPATH at the build tree's package and ZELVAR_RIG naming the runner.
"""

import json
import os
import subprocess
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
EXAMPLES = sorted((SOURCE_DIR / "examples").glob("*.json"))


@pytest.fixture(scope="session")
def source_dir():
    return SOURCE_DIR


@pytest.fixture(scope="session")
def zelvar_rig():
    """Runs the built zelvar-rig from the source folder; returns the finished process."""
    runner = os.environ.get("ZELVAR_RIG")
    if not runner:
        pytest.skip("ZELVAR_RIG does not name the built zelvar-rig")

    def run(*arguments):
        return subprocess.run([runner, *map(str, arguments)], cwd=SOURCE_DIR,
                              capture_output=True, text=True, check=False)

    return run


@pytest.fixture(scope="session")
def fixture_plugins():
    """The folder of the host's fixture plug-in libraries, named by ZELVAR_FIXTURE_PLUGINS."""
    folder = os.environ.get("ZELVAR_FIXTURE_PLUGINS")
    if not folder:
        pytest.skip("ZELVAR_FIXTURE_PLUGINS does not name the fixture libraries' folder")
    return Path(folder)


@pytest.fixture(scope="session")
def runner_json(zelvar_rig, tmp_path_factory):
    """The runner's --json report of an example (a path relative to the source folder) with a
    plug-in ("ZelvarSpline" or "Zelvar"), as bytes; kept for the whole test run."""
    import zelvar

    kept = {}

    def report(example, plugin="ZelvarSpline"):
        if (example, plugin) not in kept:
            out = tmp_path_factory.mktemp("runner") / "report.json"
            done = zelvar_rig(example, "--quiet", "--plugin", zelvar.plugin_path(plugin),
                              "--json", out)
            assert done.returncode == 0, done.stderr
            kept[example, plugin] = out.read_bytes()
        return kept[example, plugin]

    return report


def relative(example):
    return str(example.relative_to(SOURCE_DIR))


@pytest.fixture
def in_source_dir(monkeypatch):
    """Runs the test in the source folder, so that scenes are named as the runner names them."""
    monkeypatch.chdir(SOURCE_DIR)


def straight_spine_dict():
    with open(SOURCE_DIR / "examples" / "straight_spine.json", encoding="utf-8") as file:
        return json.load(file)
