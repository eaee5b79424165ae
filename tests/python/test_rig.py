"""Rigs evaluated from Python give the runner's frames bit for bit, with either release."""

import json
import shutil

import numpy as np
import pytest
import zelvar

from conftest import EXAMPLES, SOURCE_DIR, relative

FLIPPING = SOURCE_DIR / "tests" / "runner" / "fixtures" / "flipping_target.json"
SCENES = [*EXAMPLES, FLIPPING]


def bits(values):
    """The doubles' bit patterns, so that -0.0 and 0.0 differ and NaN equals itself."""
    array = np.array([np.nan if v is None else v for v in values], dtype=np.float64)
    return array.view(np.uint64).tolist()


def assert_frame_equals_report(frame, expected):
    vertebrae = expected["vertebrae"]
    assert frame.frame == expected["frame"]
    assert frame.names == [v["name"] for v in vertebrae]
    for array, key in ((frame.positions, "position"), (frame.quaternions, "quaternion"),
                       (frame.rotations, "rotationDegrees"), (frame.scaling, "scaling")):
        assert array.shape == (len(vertebrae), len(vertebrae[0][key]) if vertebrae else 0)
        assert bits(array.ravel()) == bits(c for v in vertebrae for c in v[key]), key
    assert bits(frame.percentages) == bits(v["percentage"] for v in vertebrae)
    assert frame.written.tolist() == [v["written"] for v in vertebrae]
    assert frame.log == [(line["severity"], line["message"]) for line in expected["log"]]


@pytest.mark.parametrize("plugin", ["ZelvarSpline", "Zelvar"])
@pytest.mark.parametrize("scene", SCENES, ids=lambda path: path.stem)
def test_every_frame_equals_the_runners_json(scene, plugin, runner_json, in_source_dir):
    report = json.loads(runner_json(relative(scene), plugin))
    rig = zelvar.Rig(relative(scene), plugin=plugin)
    assert rig.plugin_name == report["plugin"]["name"]
    assert rig.plugin_version == report["plugin"]["version"]
    assert rig.setup_log == [(line["severity"], line["message"]) for line in report["setupLog"]]
    warnings = []
    for expected in report["frames"]:
        frame = rig.evaluate(expected["frame"])
        assert_frame_equals_report(frame, expected)
        warnings += frame.warnings
    assert warnings == report["warnings"]


def test_flipping_target_warns_in_the_frame_it_flips(in_source_dir):
    rig = zelvar.Rig(relative(FLIPPING))
    warned = {frame: rig.evaluate(frame).warnings for frame in rig.frames}
    assert any(warned.values())
    for frame, warnings in warned.items():
        assert all(f"frame {frame}" in warning for warning in warnings)


def test_a_jump_between_frames_is_no_flip(in_source_dir):
    # ManualTwist keyed from 0 to 360 degrees over 48 frames: from frame 20 back to 5 the tip
    # twists by about 110 degrees, which between consecutive frames would be a flip.
    rig = zelvar.Rig("examples/guide/twist_keyed.json")
    assert [rig.evaluate(frame).warnings for frame in (10, 20, 5)] == [[], [], []]
    # After a jump, a flip between consecutive frames is still found.
    flipping = zelvar.Rig(relative(FLIPPING))
    warned = [flipping.evaluate(frame).warnings for frame in (2, 1, 2, 1, 2)]
    assert warned[:2] == [[], []] and warned[3] == []
    assert any("flip: vertebra" in w and "since frame 1" in w for w in warned[2]), warned[2]
    assert warned[4] == warned[2]


def test_the_release_is_chosen_by_name(in_source_dir):
    scene = zelvar.Scene.load("examples/straight_spine.json")
    assert zelvar.Rig(scene).plugin_version == "1.7"
    assert zelvar.Rig(scene, plugin="Zelvar").plugin_version == "1.5"
    by_path = zelvar.Rig(scene, plugin=zelvar.plugin_path("Zelvar"))
    assert by_path.plugin_version == "1.5"


def test_a_frame_holds_arrays_in_chain_order(in_source_dir):
    frame = zelvar.Rig("examples/tail_by_index.json").evaluate(13)
    count = len(frame.names)
    assert count == 11 and len(frame) == count
    assert frame.names == [f"tail{i}" for i in range(count)]
    shapes = {"positions": (count, 3), "quaternions": (count, 4), "rotations": (count, 3),
              "scaling": (count, 3), "percentages": (count,), "written": (count,)}
    for name, shape in shapes.items():
        array = getattr(frame, name)
        assert array.shape == shape, name
        assert array.dtype == (bool if name == "written" else np.float64), name
    # Placed by index along the curve: each vertebra further than the one before.
    assert np.all(np.diff(frame.percentages) > 0)
    assert np.allclose(np.linalg.norm(frame.quaternions, axis=1), 1.0)


@pytest.mark.parametrize("plugin, message", [
    ("Zelvr", 'no plug-in "Zelvr" in this build'),
    ("/nonexistent/libNothing.so", "Cannot load plug-in library /nonexistent/libNothing.so"),
])
def test_a_plugin_that_does_not_load_raises_plugin_error(plugin, message, in_source_dir):
    with pytest.raises(zelvar.PluginError, match=message):
        zelvar.Rig("examples/straight_spine.json", plugin=plugin)


def test_a_plugin_that_does_not_load_gives_the_runners_message(zelvar_rig, in_source_dir):
    done = zelvar_rig("examples/straight_spine.json", "--plugin", "/nonexistent/libNothing.so")
    with pytest.raises(zelvar.PluginError) as raised:
        zelvar.Rig("examples/straight_spine.json", plugin="/nonexistent/libNothing.so")
    assert f"zelvar-rig: error: {raised.value}\n" == done.stderr


# A scene of the fixture libraries' command, which copies one blob into another.
COPY_SCENE = {
    "objects": [{"name": "rig"}],
    "blobs": [{"owner": "rig", "name": "In"}, {"owner": "rig", "name": "Out"}],
    "commands": [{"command": "ApplyFixtureCopy", "arguments": ["rig.Out", "rig.In"]}]}


def test_a_plugin_path_without_a_slash_is_the_current_folders_file(fixture_plugins, tmp_path,
                                                                   monkeypatch):
    holding, empty = tmp_path / "holding", tmp_path / "empty"
    holding.mkdir()
    empty.mkdir()
    shutil.copyfile(fixture_plugins / "fixture_plugin.so", holding / "fixture.so")
    monkeypatch.chdir(holding)
    assert zelvar.Rig(COPY_SCENE, plugin="fixture.so").plugin == "./fixture.so"
    monkeypatch.chdir(empty)
    with pytest.raises(zelvar.PluginError, match=r"\./fixture\.so"):
        zelvar.Rig(COPY_SCENE, plugin="fixture.so")


# Each fixture library throws from the entry point it is named after; the call that meets it.
@pytest.mark.parametrize("library, call", [
    ("fixture_throws_in_XSILoadPlugin", "open"),
    ("fixture_throws_in_ApplyFixtureCopy_Execute", "open"),
    ("fixture_throws_in_FixtureCopy_Define", "open"),
    ("fixture_throws_in_FixtureCopy_Update", "evaluate"),
    ("fixture_throws_an_int_in_FixtureCopy_Update", "evaluate"),
    ("fixture_throws_in_FixtureCopy_Term", "write"),
    ("fixture_throws_in_XSIUnloadPlugin", "write"),
])
def test_a_plugin_that_throws_raises_plugin_error_with_the_runners_message(
        library, call, fixture_plugins, zelvar_rig, tmp_path):
    plugin = str(fixture_plugins / (library + ".so"))
    scene = tmp_path / "throwing.json"
    scene.write_text(json.dumps(COPY_SCENE), encoding="utf-8")
    done = zelvar_rig(scene, "--quiet", "--plugin", plugin)
    assert done.returncode == 3, done.stderr
    expected = done.stderr.removeprefix("zelvar-rig: error: ").removesuffix("\n")
    assert f" of {plugin} threw " in expected
    report = tmp_path / "report.json"
    with pytest.raises(zelvar.PluginError) as raised:
        rig = zelvar.Rig(str(scene), plugin=plugin)
        assert call != "open"
        rig.evaluate(1)
        assert call != "evaluate"
        rig.write_json(report)
    assert str(raised.value) == expected
    assert not report.exists()
    if call != "open":
        # The rig refuses every call after the throw, naming it.
        for later in (lambda: rig.evaluate(1), lambda: rig.evaluate(1, out=zelvar.FrameBuffers(4)),
                      rig.names, lambda: rig.write_json(report)):
            with pytest.raises(zelvar.PluginError, match="the plug-in threw before") as refused:
                later()
            assert f"({expected})" in str(refused.value)


@pytest.mark.parametrize("frames, message", [
    (range(1, 10, 2), r"consecutive increasing frames, got range\(1, 10, 2\)"),
    (range(5, 5), "consecutive"),
    ([3, 1], r"consecutive increasing frames, got \[3, 1\]"),
    (2.5, "got 2.5"),
    ([1.0, 2.0], r"got \[1\.0, 2\.0\]"),
    (range(1, 10002), "at most 10000 frames"),
])
def test_frames_are_a_number_or_consecutive(frames, message, in_source_dir):
    with pytest.raises((TypeError, ValueError), match=message):
        zelvar.Rig("examples/straight_spine.json", frames=frames)


def test_frames_replace_the_scenes(in_source_dir):
    rig = zelvar.Rig("examples/tail_by_index.json", frames=[5, 6, 7])
    assert rig.frames == range(5, 8)
    assert zelvar.Rig("examples/tail_by_index.json", frames=9).frames == range(9, 10)


@pytest.mark.parametrize("frame, error, message", [
    ("3", TypeError, "evaluate takes a frame number \\(an int\\), got '3'"),
    (2.0, TypeError, "got 2.0"),
    (True, TypeError, "got True"),
    (2**40, ValueError, f"got {2**40}"),
])
def test_evaluate_names_the_frame_it_cannot_take(frame, error, message, in_source_dir):
    rig = zelvar.Rig("examples/straight_spine.json")
    with pytest.raises(error, match=message):
        rig.evaluate(frame)
    assert rig.evaluate(np.int64(1)).frame == 1
