"""Scenes from files, dicts and code, read strictly with the runner's messages."""

import json

import numpy as np
import pytest
import zelvar

from conftest import SOURCE_DIR, straight_spine_dict

# Broken scenes as text, each failing where the runner fails: in reading or in building.
BAD_SCENES = {
    "unknown_key": '{"objects": [{"name": "rig"}, {"name": "base", "rotaton": [0, 0, 1]}]}',
    "wrong_type": '{"frames": "all"}',
    "malformed": '{"objects": [\n  {"name": "rig",}\n]}',
    "duplicate_key": '{"frames": 1, "frames": 2}',
    "dotted_name": '{"objects": [{"name": "rig.base"}]}',
    "unknown_chain_curve": json.dumps({
        "curves": [{"name": "spine", "points": [[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]]}],
        "vertebrae": {"count": 2, "curve": "spline", "blob": "rig.B", "properties": "rig.P",
                      "placement": "id"}}),
    "knots": json.dumps({"curves": [{"name": "spine", "points": [[0, 0, 0], [0, 3, 0],
                                                                 [0, 7, 0], [0, 10, 0]],
                                     "knots": [0, 0, 0, 0, 1, 1, 1, 2]}]}),
    "text_setting": json.dumps(
        {**straight_spine_dict(),
         "properties": [{**straight_spine_dict()["properties"][0],
                         "parameters": {**straight_spine_dict()["properties"][0]["parameters"],
                                        "Scale": "true"}}]}),
    "text_operator_parameter": json.dumps(
        {**straight_spine_dict(),
         "commands": [{**straight_spine_dict()["commands"][0],
                       "parameters": {"InitLength": "10"}}]}),
    "operator_parameter": json.dumps(
        {**straight_spine_dict(),
         "commands": [{**straight_spine_dict()["commands"][0],
                       "parameters": {"InitLenght": 10.0}}]}),
}


def scene_error(path):
    """The SceneError a scene file gives, in reading or in starting a rig."""
    with pytest.raises(zelvar.SceneError) as raised:
        zelvar.Rig(zelvar.Scene.load(path))
    return raised.value


@pytest.mark.parametrize("name", BAD_SCENES)
def test_a_bad_scene_raises_the_runners_message(name, zelvar_rig, tmp_path):
    path = tmp_path / f"{name}.json"
    path.write_text(BAD_SCENES[name])
    done = zelvar_rig(path)
    assert done.returncode == 2
    error = scene_error(str(path))
    assert done.stderr == f"zelvar-rig: error: {error}\n"
    # The place and the message are the line's parts after the scene's name.
    assert str(error).startswith(str(path))
    assert str(error).endswith(f"{error.place}: {error.message}" if error.place
                               else f": {error.message}")


@pytest.mark.parametrize("name", ["unknown_key", "wrong_type", "dotted_name", "knots",
                                  "text_setting"])
def test_a_bad_dict_raises_as_its_file_does(name, tmp_path):
    path = tmp_path / "scene.json"
    path.write_text(BAD_SCENES[name])
    from_file = scene_error(str(path))
    with pytest.raises(zelvar.SceneError) as raised:
        zelvar.Rig(zelvar.Scene.from_dict(json.loads(BAD_SCENES[name]), name="mine"))
    assert (raised.value.place, raised.value.message) == (from_file.place, from_file.message)
    # A dict has no lines: its error names the place alone, where the file's names the line too.
    assert str(raised.value).startswith(f"mine: {from_file.place}: ")
    assert raised.value.position is None
    # The reader names the file's line; the knots are refused later, by the host's curve.
    assert (from_file.position is None) == (name == "knots")


def test_the_unknown_key_error_names_the_key_and_its_place(tmp_path):
    path = tmp_path / "scene.json"
    path.write_text(BAD_SCENES["unknown_key"])
    error = scene_error(str(path))
    assert error.place == "objects[1]"
    assert error.message.startswith('unknown key "rotaton"; did you mean "rotation"?')
    assert error.position == (1, 48)
    assert str(error).startswith(f"{path}:1:48: objects[1]: ")


def test_a_bad_top_level_key_of_a_dict_names_the_scene_once():
    with pytest.raises(zelvar.SceneError) as raised:
        zelvar.Scene.from_dict({"bogus": 1})
    assert str(raised.value).startswith('scene: unknown key "bogus" (known keys: ')
    assert raised.value.place == ""


@pytest.mark.parametrize("name", ["nothing.json", "folder.json"])
def test_a_file_that_cannot_be_read_raises_the_runners_message(name, zelvar_rig, tmp_path):
    (tmp_path / "folder.json").mkdir()
    path = tmp_path / name
    done = zelvar_rig(path)
    with pytest.raises(zelvar.SceneError) as raised:
        zelvar.Scene.load(path)
    assert done.stderr == f"zelvar-rig: error: {raised.value}\n"


@pytest.mark.parametrize("value", [float("nan"), object()])
def test_a_dict_that_is_no_json_raises_scene_error(value):
    with pytest.raises(zelvar.SceneError):
        zelvar.Scene.from_dict({"description": value})


def test_an_unknown_command_raises_the_runners_message(zelvar_rig, tmp_path):
    data = straight_spine_dict()
    data["commands"][0]["command"] = "ApplyZelvarSpine"
    path = tmp_path / "scene.json"
    path.write_text(json.dumps(data))
    done = zelvar_rig(path)
    assert done.returncode == 4
    with pytest.raises(zelvar.CommandError) as raised:
        zelvar.Rig(str(path))
    assert done.stderr == f"zelvar-rig: error: {raised.value}\n"


def straight_spine_in_code():
    """examples/straight_spine.json, written out in code."""
    ones = {"fcurve": [[0, 1], [100, 1]]}
    scene = zelvar.Scene("built", description="A straight spine built in code.")
    scene.frames = 1
    scene.add_object("rig").add_object("base").add_object("target", translation=(0, 10, 0))
    scene.add_curve("spine", np.array([[0, 0, 0], [0, 3, 0], [0, 7, 0], [0, 10, 0]]))
    scene.add_properties("rig", "SpineProperties", {
        "Scale": False, "Y_Weight": 1.0, "XZ_Weight": 1.0, "ScaleY": ones, "ScaleXZ": ones,
        "AutomaticTwist": False, "ManualTwist": 90.0, "IDControled": False,
        "DoScaleAlongCurve": False, "VertebraScale": 1.0, "VertebraCount": 8,
        "ScaleAlongCurve": ones})
    scene.add_blob("rig", "SplineBlob")
    scene.add_command("ApplyZelvarSpline",
                      ["rig.SplineBlob", "spine.crvlist", "spine.kine.global", "base.kine.global",
                       "target.kine.global", "rig.SpineProperties"], {"InitLength": 10.0})
    scene.add_vertebrae(8, "spine", "rig.SplineBlob", "rig.SpineProperties", start=0, end=100)
    return scene


def frame_bytes(frame):
    return [array.tobytes() for array in (frame.positions, frame.quaternions, frame.scaling,
                                          frame.percentages)]


def test_a_scene_built_in_code_runs_as_its_file():
    from_file = zelvar.Rig(SOURCE_DIR / "examples" / "straight_spine.json").evaluate(1)
    built = straight_spine_in_code()
    assert frame_bytes(zelvar.Rig(built).evaluate(1)) == frame_bytes(from_file)
    from_dict = zelvar.Scene.from_dict(straight_spine_dict())
    assert frame_bytes(zelvar.Rig(from_dict).evaluate(1)) == frame_bytes(from_file)
    assert frame_bytes(zelvar.Rig(straight_spine_dict()).evaluate(1)) == frame_bytes(from_file)


def test_a_built_scene_is_read_again_after_a_change():
    scene = straight_spine_in_code()
    scene.check()
    scene.add_object("base")
    with pytest.raises(zelvar.SceneError, match="base"):
        scene.check()


def test_a_built_scene_saves_as_a_scene_file(tmp_path):
    path = tmp_path / "built.json"
    straight_spine_in_code().save(path)
    assert zelvar.Scene.load(path).to_dict()["vertebrae"]["count"] == 8


def test_scene_frames_take_a_range():
    scene = straight_spine_in_code()
    scene.frames = range(3, 8)
    assert scene.frames == range(3, 8)
    assert zelvar.Rig(scene).frames == range(3, 8)
