"""Posing a rig from Python: the next frame is the frame of a scene written with the new value,
over the scene's keys too."""

import copy
import json

import pytest
import zelvar

from conftest import SOURCE_DIR, straight_spine_dict


def example_dict(name):
    with open(SOURCE_DIR / "examples" / f"{name}.json", encoding="utf-8") as file:
        return json.load(file)


def frame_bytes(frame):
    return [array.tobytes() for array in (frame.positions, frame.quaternions, frame.scaling,
                                          frame.percentages)]


def test_a_manual_twist_of_45_degrees_twists_the_last_vertebra_by_45_31_32():
    rig = zelvar.Rig(zelvar.Scene.from_dict(straight_spine_dict()))
    rig.set("rig.SpineProperties.ManualTwist", 45.0)
    twist = rig.evaluate(1).rotations[-1]
    # The spine runs along +Y: its twist is the rotation about Y.
    assert twist[1] == pytest.approx(45.0 * 31 / 32, abs=1e-9)
    assert twist[0] == pytest.approx(0.0, abs=1e-9) and twist[2] == pytest.approx(0.0, abs=1e-9)


def edit(path, value):
    """A change to a scene dict: sets the value at `path` (keys and indices)."""
    def change(data):
        *parents, last = path
        for key in parents:
            data = data[key]
        data[last] = value
    return change


# Each pose against the scene written with the same value: (scene, frames, set() arguments,
# the edit of the scene file).
POSES = {
    "property": ("straight_spine", [1], ("rig.SpineProperties.ManualTwist", 45.0), {},
                 edit(["properties", 0, "parameters", "ManualTwist"], 45.0)),
    "int property from int": ("tail_by_index", [1, 30], ("rig.SpineProperties.VertebraCount", 7),
                              {}, edit(["properties", 0, "parameters", "VertebraCount"], 7)),
    "bool property": ("straight_spine", [1], ("rig.SpineProperties.AutomaticTwist", True), {},
                      edit(["properties", 0, "parameters", "AutomaticTwist"], True)),
    "double property from int": ("straight_spine", [1], ("rig.SpineProperties.ManualTwist", 30),
                                 {}, edit(["properties", 0, "parameters", "ManualTwist"], 30.0)),
    "profile": ("s_curve_stretch", [1], ("rig.SpineProperties.ScaleY", [[0, 0.5], [100, 2]]), {},
                edit(["properties", 0, "parameters", "ScaleY"], {"fcurve": [[0, 0.5], [100, 2]]})),
    "rotation": ("straight_spine", [1], ("base",), {"rotation": (0, 0, 30)},
                 edit(["objects", 1, "rotation"], [0, 0, 30])),
    "translation by state": ("straight_spine", [1], ("spine.kine.global",),
                             {"translation": (1, 0, 0.5)},
                             edit(["curves", 0, "translation"], [1, 0, 0.5])),
    "quaternion": ("straight_spine", [1], ("spine",), {"quaternion": (0, 0, 0.5, 0.5)},
                   edit(["curves", 0, "quaternion"], [0, 0, 0.5, 0.5])),
    "control point": ("straight_spine", [1], ("spine.points[2]", (1, 7, 0)), {},
                      edit(["curves", 0, "points", 2], [1, 7, 0])),
    "operator parameter": ("s_curve_stretch", [1], ("ZelvarSpline1.InitLength", 8.0), {},
                           edit(["commands", 0, "parameters", "InitLength"], 8.0)),
    # Beyond the parameter's defined range (0.001 to 400): the host keeps it within.
    "operator parameter out of range": (
        "s_curve_stretch", [1], ("ZelvarSpline1.InitLength", 1000.0), {},
        edit(["commands", 0, "parameters", "InitLength"], 1000.0)),
    # Over keys: the value set holds on every frame, where the scene keys it.
    # The scene keys ManualTwist with integers, which makes it an int parameter.
    "keyed property": ("tail_by_index", [1, 24, 48], ("rig.SpineProperties.ManualTwist", 10),
                       {}, edit(["properties", 0, "parameters", "ManualTwist"], 10)),
    "keyed control point": ("tail_by_index", [1, 13, 30], ("tail.points[2]", (6, 0, 0.5)), {},
                            edit(["curves", 0, "points", 2], [6, 0, 0.5])),
}


@pytest.mark.parametrize("plugin", ["ZelvarSpline", "Zelvar"])
@pytest.mark.parametrize("pose", POSES)
def test_a_pose_gives_the_frames_of_the_scene_written_with_it(pose, plugin):
    example, frames, arguments, keywords, change = POSES[pose]
    data = example_dict(example)
    posed = zelvar.Rig(zelvar.Scene.from_dict(data), plugin=plugin)
    before = frame_bytes(posed.evaluate(frames[0]))
    posed.set(*arguments, **keywords)
    written = copy.deepcopy(data)
    change(written)
    expected = zelvar.Rig(zelvar.Scene.from_dict(written), plugin=plugin)
    for frame in frames:
        assert frame_bytes(posed.evaluate(frame)) == frame_bytes(expected.evaluate(frame)), frame
    assert frame_bytes(posed.evaluate(frames[0])) != before


def test_a_rotation_set_beside_a_keyed_translation_leaves_the_keys_at_work():
    data = example_dict("tail_by_index")
    data["properties"][0]["parameters"]["AutomaticTwist"] = True  # the target's turn counts
    posed = zelvar.Rig(zelvar.Scene.from_dict(data))
    before = frame_bytes(posed.evaluate(13))
    posed.set("target", rotation=(0, 30, -90))
    data["objects"][2]["rotation"] = [0, 30, -90]
    expected = zelvar.Rig(zelvar.Scene.from_dict(data))
    for frame in (1, 13, 37):
        assert frame_bytes(posed.evaluate(frame)) == frame_bytes(expected.evaluate(frame)), frame
    assert frame_bytes(posed.evaluate(13)) != before


def test_transform_components_set_apart_add_up():
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    rig.set("target", translation=(1, 9, 0))
    rig.set("target", rotation=(0, 40, 0))
    rig.set("target", quaternion=(0, 0.5, 0, 0.5))  # replaces the Euler rotation
    written = example_dict("straight_spine")
    written["objects"][2].update({"translation": [1, 9, 0], "quaternion": [0, 0.5, 0, 0.5]})
    expected = zelvar.Rig(zelvar.Scene.from_dict(written))
    assert frame_bytes(rig.evaluate(1)) == frame_bytes(expected.evaluate(1))


@pytest.mark.parametrize("name, nearest", [
    ("rig.SpineProperties.ManualTwst", "rig.SpineProperties.ManualTwist"),
    ("bas", "base"),
    ("spin.points[1]", "spine.points[1]"),
    ("ZelvarSpline1.InitLenght", "ZelvarSpline1.InitLength"),
])
def test_a_misspelt_name_raises_key_error_with_the_nearest(name, nearest):
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    before = frame_bytes(rig.evaluate(1))
    keywords = {"rotation": (0, 0, 1)} if name == "bas" else {}
    with pytest.raises(KeyError) as raised:
        rig.set(name, **keywords) if keywords else rig.set(name, (0, 1, 2) if "[" in name else 1.0)
    assert f'"{name}"' in str(raised.value)
    assert f'"{nearest}"' in str(raised.value).partition("the nearest:")[2]
    assert frame_bytes(rig.evaluate(1)) == before


@pytest.mark.parametrize("name, value, keywords, error, message", [
    ("rig.SpineProperties.ManualTwist", "45", {}, TypeError, "is a number; cannot set it to text"),
    ("rig.SpineProperties.AutomaticTwist", 1, {}, TypeError, "is a bool"),
    ("rig.SpineProperties.VertebraCount", 7.5, {}, TypeError, "is an integer"),
    ("rig.SpineProperties.VertebraCount", 2**40, {}, TypeError, "beyond the integer range"),
    ("rig.SpineProperties.ManualTwist", float("inf"), {}, TypeError, "not finite"),
    ("rig.SpineProperties.ScaleY", 1.0, {}, TypeError, "function curve"),
    ("rig.SpineProperties.ScaleY", [[50, 1], [10, 2]], {}, ValueError, "increasing"),
    ("spine.points[4]", (0, 0, 0), {}, IndexError, "4 control points"),
    ("spine.points[1]", 3.0, {}, TypeError, "takes a point"),
    ("spine.points[1]", (1e120, 0, 0), {}, TypeError, "the curve cannot take the point"),
    # Tuples of plain floats, which are taken without the general checks, are refused the same.
    ("spine.points[1]", (1e120, 0.0, 0.0), {}, TypeError, "the curve cannot take the point"),
    ("spine.points[1]", (0.0, float("nan"), 0.0), {}, ValueError, "point must be finite"),
    ("rig.SpineProperties.ManualTwist", (1.0, 2.0, 3.0), {}, TypeError,
     r"cannot set it to a point \(1\.0, 2\.0, 3\.0\)"),
    ("base", None, {"translation": (1.0, float("inf"), 0.0)}, ValueError,
     "translation must be finite"),
    ("base", None, {"rotation": (0, 0)}, TypeError, "rotation takes 3 numbers"),
    ("base", None, {"quaternion": (0, 0, 0, 0)}, ValueError, "length 0"),
    ("base", None, {"rotation": (0, 0, 1), "quaternion": (0, 0, 0, 1)}, TypeError, "not both"),
    ("rig.SpineProperties.ManualTwist", None, {}, TypeError, "to what"),
    ("base", 30.0, {}, TypeError, "is an object: set its translation="),
])
def test_a_value_that_does_not_fit_raises_and_changes_nothing(name, value, keywords, error,
                                                                message):
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    before = frame_bytes(rig.evaluate(1))
    with pytest.raises(error, match=message):
        if value is None:
            rig.set(name, **keywords)
        else:
            rig.set(name, value, **keywords)
    assert frame_bytes(rig.evaluate(1)) == before


@pytest.mark.parametrize("name, value, message", [
    ("spine.points[2]", (0, 3), r'"spine\.points\[2\]" takes a point \(x, y, z\), got \(0, 3\)'),
    ("rig.SpineProperties.ScaleY", [(0, 1, 2)],
     r'"rig\.SpineProperties\.ScaleY": keys are \[percentage, value\] pairs, got \(0, 1, 2\)'),
    ("rig.SpineProperties.ScaleY", [(0, "a")], r"the keys of \[\(0, 'a'\)\] must be numbers"),
    ("rig.SpineProperties.ManualTwist", "45", r"cannot set it to text '45'"),
    ("rig.SpineProperties.ManualTwist", {1: 2}, r'cannot set "rig\.SpineProperties\.ManualTwist" to \{1: 2\}'),
])
def test_a_refused_value_names_what_the_caller_wrote(name, value, message):
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    with pytest.raises((TypeError, ValueError), match=message):
        rig.set(name, value)


@pytest.mark.parametrize("value, used", [(1000.0, 400.0), (0.0, 0.001), (-3, 0.001)])
def test_an_operator_parameter_set_outside_its_range_warns_and_keeps_its_type(value, used,
                                                                             tmp_path):
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    expected = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    expected.set("ZelvarSpline1.InitLength", used)
    with pytest.warns(UserWarning) as warned:
        rig.set("ZelvarSpline1.InitLength", value)
    message = (f'set("ZelvarSpline1.InitLength", {value!r}): the parameter InitLength is '
               f"{value:g}, outside its range 0.001 to 400; the host uses {used:g}")
    assert [str(w.message) for w in warned] == [message]
    frame = rig.evaluate(1)
    assert frame.warnings == [message]
    assert frame_bytes(frame) == frame_bytes(expected.evaluate(1))
    assert rig.evaluate(2).warnings == []
    # A write of the posed rig lists it among the run's warnings, as the runner lists its own,
    # also when the run's threads make the text.
    rig.write_json(tmp_path / "posed.json")
    assert message in json.loads((tmp_path / "posed.json").read_text())["warnings"]
    rig.write_json(tmp_path / "posed_jobs.json", jobs=3)
    assert (tmp_path / "posed_jobs.json").read_bytes() == (tmp_path / "posed.json").read_bytes()
    # The parameter still takes any number.
    rig.set("ZelvarSpline1.InitLength", 12.5)
    expected.set("ZelvarSpline1.InitLength", 12.5)
    assert frame_bytes(rig.evaluate(1)) == frame_bytes(expected.evaluate(1))


@pytest.mark.parametrize("name, value, same", [
    ("rig.SpineProperties.VertebraCount", 12.0, 12),
    ("ZelvarVertebra3.ID", 2.0, 2),
    # A number setting given as an integer in the scene still takes any number.
    ("rig.SpineProperties.ManualTwist", 22.5, 22.5),
])
def test_a_setting_takes_the_values_of_its_kind(name, value, same):
    scene = example_dict("straight_spine")
    scene["properties"][0]["parameters"]["ManualTwist"] = 90
    rig = zelvar.Rig(zelvar.Scene.from_dict(scene))
    expected = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    rig.set(name, value)
    expected.set(name, same)
    assert frame_bytes(rig.evaluate(1)) == frame_bytes(expected.evaluate(1))


def test_names_lists_what_set_takes():
    names = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine"))).names()
    for name in ("base", "vertebra7", "spine.points[3]", "rig.SpineProperties.ManualTwist",
                 "ZelvarSpline1.InitLength", "ZelvarVertebra8.Percentage"):
        assert name in names


class FreshPairs:
    """A sequence whose items are new lists, made as each is read."""

    def __init__(self, pairs):
        self._pairs = pairs

    def __len__(self):
        return len(self._pairs)

    def __getitem__(self, index):
        if not 0 <= index < len(self._pairs):
            raise IndexError(index)
        return list(self._pairs[index])


# Sequences of every kind that set() reads, each against the same value as a tuple or list:
# (name, the value given, the same value plainly).
SEQUENCES = {
    "a numpy point": ("spine.points[1]", lambda np: np.array([0.0, 3.0, 0.5]), (0.0, 3.0, 0.5)),
    "a numpy point of integers": ("spine.points[1]", lambda np: np.array([0, 3, 1]), (0, 3, 1)),
    "a range as a point": ("spine.points[1]", lambda np: range(0, 3), (0, 1, 2)),
    "keys as an N x 2 array": ("rig.SpineProperties.ScaleY",
                               lambda np: np.array([[0.0, 0.5], [100.0, 2.0]]),
                               [(0, 0.5), (100, 2.0)]),
    "keys made as they are read": ("rig.SpineProperties.ScaleY",
                                   lambda np: FreshPairs([(0, 0.5), (50, 1.5), (100, 2.0)]),
                                   [(0, 0.5), (50, 1.5), (100, 2.0)]),
    "a numpy number": ("rig.SpineProperties.ManualTwist", lambda np: np.float64(30.0), 30.0),
    "a numpy integer": ("rig.SpineProperties.VertebraCount", lambda np: np.int64(5), 5),
}


@pytest.mark.parametrize("name, make, plain", SEQUENCES.values(), ids=SEQUENCES.keys())
def test_any_sequence_sets_what_its_plain_values_set(name, make, plain):
    import numpy as np
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    expected = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    rig.set(name, make(np))
    expected.set(name, plain)
    assert frame_bytes(rig.evaluate(1)) == frame_bytes(expected.evaluate(1))
    # The rig is whole after it: its names, and another setting.
    assert name in rig.names()
    rig.set("rig.SpineProperties.ManualTwist", 10.0)


@pytest.mark.parametrize("name, make, message", [
    ("spine.points[1]", lambda np: np.zeros((3, 3)), "takes a point"),
    ("rig.SpineProperties.ScaleY", lambda np: np.zeros((3, 3)), "keys are"),
    ("rig.SpineProperties.ManualTwist", lambda np: np.zeros((3, 3)), "keys are"),
    ("rig.SpineProperties.ScaleY", lambda np: range(1000, 1004), "keys are"),
    ("spine.points[1]", lambda np: np.array([0.0, np.nan, 0.0]), "finite"),
    ("rig.SpineProperties.ScaleY", lambda np: FreshPairs([(0, 1, 2)]), "keys are"),
])
def test_a_sequence_that_does_not_fit_is_refused_plainly(name, make, message):
    import numpy as np
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    before = frame_bytes(rig.evaluate(1))
    with pytest.raises((TypeError, ValueError), match=message):
        rig.set(name, make(np))
    assert frame_bytes(rig.evaluate(1)) == before
    assert "spine.points[1]" in rig.names()


def test_many_settings_in_one_call_set_all_or_none():
    rig = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    expected = zelvar.Rig(zelvar.Scene.from_dict(example_dict("straight_spine")))
    before = frame_bytes(rig.evaluate(1))
    settings = [("rig.SpineProperties.ManualTwist", 45.0), ("spine.points[1]", (0.5, 3, 0)),
                ("base", {"rotation": (0, 0, 30)})]
    # The last does not fit: none is set, and the misspelt name is named with the nearest.
    with pytest.raises(KeyError, match=r'"spine\.pionts\[1\]".*nearest: "spine\.points\[1\]"'):
        rig.set_many([*settings, ("spine.pionts[1]", (0, 0, 0))])
    with pytest.raises(TypeError, match="transform components"):
        rig.set_many([*settings, ("base", {"rotate": (0, 0, 1)})])
    assert frame_bytes(rig.evaluate(1)) == before
    rig.set_many(settings)
    expected.set("rig.SpineProperties.ManualTwist", 45.0)
    expected.set("spine.points[1]", (0.5, 3, 0))
    expected.set("base", rotation=(0, 0, 30))
    assert frame_bytes(rig.evaluate(1)) == frame_bytes(expected.evaluate(1)) != before
