"""Writing from Python gives the runner's bytes for the same frames."""

import pytest
import zelvar

from conftest import EXAMPLES, relative


@pytest.mark.parametrize("plugin", ["ZelvarSpline", "Zelvar"])
@pytest.mark.parametrize("example", EXAMPLES, ids=lambda path: path.stem)
def test_write_json_writes_the_runners_bytes(example, plugin, runner_json, tmp_path,
                                             in_source_dir):
    rig = zelvar.Rig(relative(example), plugin=plugin)
    rig.evaluate(rig.frames[-1])  # what was evaluated before does not matter
    path = tmp_path / "written.json"
    rig.write_json(path)
    assert path.read_bytes() == runner_json(relative(example), plugin)


@pytest.mark.parametrize("options, frames, keywords", [
    (["--frames", "5:9"], range(5, 10), {}),
    (["--frame", "30"], 30, {}),
])
def test_write_json_of_some_frames_writes_the_runners_bytes(options, frames, keywords, zelvar_rig,
                                                            tmp_path, in_source_dir):
    expected = tmp_path / "runner.json"
    done = zelvar_rig("examples/tail_by_index.json", "--quiet", *options, "--json", expected)
    assert done.returncode == 0, done.stderr
    written = tmp_path / "written.json"
    zelvar.Rig("examples/tail_by_index.json").write_json(written, frames, **keywords)
    assert written.read_bytes() == expected.read_bytes()


# (runner option, the method writing the same, the runner's other options, the method's keywords,
# the file's suffix)
PICTURES = [
    ("--svg", "write_svg", [], {}, ".svg"),
    ("--svg", "write_svg", ["--svg-rows", "2"], {"rows": 2}, ".svg"),
    ("--svg", "write_svg", ["--svg-overlay"], {"overlay": True}, ".svg"),
    ("--plot", "write_plot", [], {}, ".svg"),
    ("--plot", "write_plot", ["--plot-vertebra", "tail4", "--svg-rows", "3"],
     {"vertebra": "tail4", "lines": 3}, ".svg"),
    ("--gltf", "write_gltf", [], {}, ".glb"),
    ("--gltf", "write_gltf", ["--fps", "30", "--gltf-up", "Z", "--metres-per-unit", "0.01"],
     {"fps": 30, "up": "Z", "metres_per_unit": 0.01}, ".gltf"),
    ("--html", "write_html", [], {}, ".html"),
    ("--gltf", "write_gltf", ["--gltf-skin", "--gltf-mesh", "tube", "--gltf-rest-frame", "7",
                              "--gltf-tube-radius", "0.3", "--gltf-tube-sides", "5",
                              "--gltf-no-gizmos", "--gltf-no-curve"],
     {"skin": True, "mesh": "tube", "rest_frame": 7, "tube_radius": 0.3, "tube_sides": 5,
      "gizmos": False, "curve": False}, ".glb"),
    ("--gltf", "write_gltf", ["--gltf-skin", "--gltf-mesh", "tests/runner/fixtures/tail_sleeve.obj"],
     {"skin": True, "mesh": "tests/runner/fixtures/tail_sleeve.obj"}, ".gltf"),
    ("--html", "write_html", ["--gltf-skin", "--gltf-mesh", "tube"],
     {"skin": True, "mesh": "tube"}, ".html"),
]


@pytest.mark.parametrize("option, method, options, keywords, suffix", PICTURES)
def test_pictures_and_exports_are_the_runners_bytes(option, method, options, keywords, suffix,
                                                    zelvar_rig, tmp_path, in_source_dir):
    expected = tmp_path / f"runner{suffix}"
    done = zelvar_rig("examples/tail_by_index.json", "--quiet", *options, option, expected)
    assert done.returncode == 0, done.stderr
    written = tmp_path / f"written{suffix}"
    getattr(zelvar.Rig("examples/tail_by_index.json"), method)(written, **keywords)
    assert written.read_bytes() == expected.read_bytes()


def test_a_posed_rig_writes_its_pose(tmp_path, in_source_dir):
    posed = zelvar.Rig("examples/straight_spine.json")
    posed.set("rig.SpineProperties.ManualTwist", 45.0)
    data = zelvar.Scene.load("examples/straight_spine.json").to_dict()
    data["properties"][0]["parameters"]["ManualTwist"] = 45.0
    scene = zelvar.Scene.from_dict(data, name="examples/straight_spine.json")
    for write, name in ((zelvar.Rig.write_json, "json"), (zelvar.Rig.write_svg, "svg")):
        write(posed, tmp_path / f"posed.{name}")
        write(zelvar.Rig(scene), tmp_path / f"written.{name}")
        assert (tmp_path / f"posed.{name}").read_bytes() == \
            (tmp_path / f"written.{name}").read_bytes()


def test_a_file_that_cannot_be_written_raises_os_error(tmp_path, in_source_dir):
    rig = zelvar.Rig("examples/straight_spine.json")
    with pytest.raises(OSError, match="cannot write the JSON report to"):
        rig.write_json(tmp_path / "no" / "such" / "folder.json")
    with pytest.raises(ValueError, match="rows"):
        rig.write_svg(tmp_path / "picture.svg", rows=0)
    with pytest.raises(ValueError, match=r"\.glb or \.gltf"):
        rig.write_gltf(tmp_path / "rig.obj")
    with pytest.raises(ValueError, match="up takes"):
        rig.write_gltf(tmp_path / "rig.glb", up="X")
    # The skin's options, as the runner refuses them.
    for keywords, error, message in [
            ({"mesh": "tube"}, ValueError, "mesh needs skin=True"),
            ({"skin": True, "rest_frame": 2}, ValueError, r"rest_frame takes a frame of those "
                                                          r"written \(1 to 1\), got 2"),
            ({"skin": True, "mesh": "tube", "tube_sides": 2}, ValueError, "tube_sides"),
            ({"skin": True, "mesh": "tube", "tube_radius": -1.0}, ValueError, "tube_radius"),
            ({"skin": True, "mesh": tmp_path / "none.obj"}, OSError, "cannot read the mesh")]:
        with pytest.raises(error, match=message):
            rig.write_gltf(tmp_path / "skinned.glb", **keywords)
    assert not (tmp_path / "skinned.glb").exists()


def test_a_failed_write_leaves_the_earlier_file_and_no_other(tmp_path, in_source_dir):
    chart = tmp_path / "chart.svg"
    chart.write_text("earlier")
    with pytest.raises(ValueError):
        zelvar.Rig("examples/tail_by_index.json").write_plot(chart, vertebra="tial4")
    assert chart.read_text() == "earlier"
    assert [path.name for path in tmp_path.iterdir()] == ["chart.svg"]


def test_a_plot_of_a_vertebra_the_rig_lacks_raises_the_runners_message(zelvar_rig, tmp_path,
                                                                       in_source_dir):
    done = zelvar_rig("examples/tail_by_index.json", "--quiet", "--plot-vertebra", "tial4",
                      "--plot", tmp_path / "runner.svg")
    with pytest.raises(ValueError) as raised:
        zelvar.Rig("examples/tail_by_index.json").write_plot(tmp_path / "written.svg",
                                                             vertebra="tial4")
    # The same message, each naming the argument its caller gave.
    message = str(raised.value)
    assert message.startswith("write_plot(vertebra='tial4'): ")
    assert done.stderr.endswith(
        "zelvar-rig: error: --plot-vertebra: " + message.partition("): ")[2] + "\n")


@pytest.mark.parametrize("write", [
    lambda rig, path: rig.write_json(path),
    lambda rig, path: rig.write_svg(path),
    lambda rig, path: rig.write_plot(path),
    lambda rig, path: rig.write_gltf(path),
    lambda rig, path: rig.write_html(path),
    lambda rig, path: zelvar.Rig("examples/straight_spine.json", plugin=path),
    lambda rig, path: zelvar.Scene.load(path),
], ids=["json", "svg", "plot", "gltf", "html", "plugin", "scene"])
def test_a_path_holding_nul_raises_value_error_and_touches_no_file(write, tmp_path,
                                                                   in_source_dir):
    rig = zelvar.Rig("examples/straight_spine.json")
    # The part before the NUL names a file that exists: it must be neither read nor written.
    before = tmp_path / "a.glb"
    before.write_bytes(b"kept")
    with pytest.raises(ValueError, match="embedded null byte"):
        write(rig, str(before) + "\0.json")
    with pytest.raises(ValueError, match="embedded null byte"):
        write(rig, (str(before) + "\0.json").encode())
    assert before.read_bytes() == b"kept"
    assert sorted(tmp_path.iterdir()) == [before]


@pytest.mark.parametrize("method", ["write_gltf", "write_html"])
@pytest.mark.parametrize("fps", [float("nan"), float("inf"), 1e308, 1.1e30, 9e-31, 0.0])
def test_a_frame_rate_that_cannot_give_increasing_times_raises(method, fps, tmp_path,
                                                               in_source_dir):
    rig = zelvar.Rig("examples/straight_spine.json")
    path = tmp_path / ("rig.glb" if method == "write_gltf" else "rig.html")
    with pytest.raises(ValueError, match=r"fps .*from 1e-30 to 1e\+30") as raised:
        getattr(rig, method)(path, fps=fps)
    assert len(str(raised.value)) < 120
    assert not path.exists()


@pytest.mark.parametrize("method, suffix", [("write_json", ".json"), ("write_svg", ".svg"),
                                            ("write_plot", ".svg"), ("write_gltf", ".glb"),
                                            ("write_html", ".html")])
def test_writes_on_several_jobs_are_the_same_file(method, suffix, tmp_path, in_source_dir):
    # A posed rig: each rig of the write is posed as it is.
    rig = zelvar.Rig("examples/tail_by_index.json")
    rig.set("rig.SpineProperties.ManualTwist", 30.0)
    written = {}
    for jobs in (1, 3, 8):
        path = tmp_path / f"jobs{jobs}{suffix}"
        getattr(rig, method)(path, jobs=jobs)
        written[jobs] = path.read_bytes()
    assert written[3] == written[1]
    assert written[8] == written[1]
    unposed = tmp_path / f"unposed{suffix}"
    getattr(zelvar.Rig("examples/tail_by_index.json"), method)(unposed, jobs=3)
    assert unposed.read_bytes() != written[1]


@pytest.mark.parametrize("jobs, error", [(-1, ValueError), (257, ValueError), ("2", TypeError),
                                         (2.0, TypeError), (True, TypeError)])
def test_jobs_out_of_range_or_not_whole_raises(jobs, error, tmp_path, in_source_dir):
    with pytest.raises(error):
        zelvar.Rig("examples/tail_by_index.json").write_json(tmp_path / "no.json", jobs=jobs)
    assert not (tmp_path / "no.json").exists()
