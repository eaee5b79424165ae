"""Frames evaluated into FrameBuffers are the runner's frames bit for bit, in arrays made once and
grown when a frame does not fit; their world matrices are each vertebra's transform composed."""

import doctest
import json

import numpy as np
import pytest
import zelvar
import zelvar.frame_buffers

from conftest import EXAMPLES, relative
from test_rig import FLIPPING, assert_frame_equals_report


def row_vector_matrix(position, quaternion, scaling):
    """The 4 x 4 world matrix for row vectors (v' = v M) of a scaling, then an (x, y, z, w)
    rotation, then a translation: row r is the rotated axis r times its scaling."""
    x, y, z, w = np.asarray(quaternion) / np.linalg.norm(quaternion)
    # The rotation for column vectors; its rows for row vectors are its columns.
    columns = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
    matrix = np.eye(4)
    matrix[:3, :3] = columns.T * np.asarray(scaling)[:, np.newaxis]
    matrix[3, :3] = position
    return matrix


def test_the_row_vector_convention():
    # A quarter turn about +Z carries the X axis onto +Y: row 0 is the rotated X axis.
    half = np.sqrt(0.5)
    matrix = row_vector_matrix((1, 2, 3), (0, 0, half, half), (2, 1, 1))
    assert np.allclose(matrix[0], (0, 2, 0, 0)) and np.allclose(matrix[3], (1, 2, 3, 1))
    assert np.allclose(np.array([1, 0, 0, 1]) @ matrix, (1, 4, 3, 1))


@pytest.mark.parametrize("scene", [*EXAMPLES, FLIPPING], ids=lambda path: path.stem)
def test_frames_into_buffers_equal_the_runners_json(scene, runner_json, in_source_dir):
    report = json.loads(runner_json(relative(scene)))
    rig = zelvar.Rig(relative(scene))
    # One vertebra's room: the first frame makes them grow to the rig's count.
    buffers = zelvar.FrameBuffers(1, matrices=True, matrices_float=True)
    warnings = []
    for expected in report["frames"]:
        frame = rig.evaluate(expected["frame"], out=buffers)
        assert_frame_equals_report(frame, expected)
        warnings += frame.warnings
        count = len(frame)
        assert buffers.capacity >= count
        for name in ("positions", "quaternions", "scaling", "written", "matrices",
                     "matrices_float"):
            assert np.shares_memory(getattr(frame, name), getattr(buffers, name)), name
        assert frame.matrices.shape == (count, 4, 4) and frame.matrices_float.dtype == np.float32
        for i in range(count):
            expected_matrix = row_vector_matrix(frame.positions[i], frame.quaternions[i],
                                                frame.scaling[i])
            size = max(1.0, np.abs(expected_matrix).max())
            assert np.abs(frame.matrices[i] - expected_matrix).max() <= 1e-14 * size, \
                (expected["frame"], frame.names[i])
        assert (frame.matrices_float == frame.matrices.astype(np.float32)).all()
    assert warnings == report["warnings"]


def test_buffers_are_filled_in_place_frame_after_frame(in_source_dir):
    rig = zelvar.Rig("examples/tail_by_index.json")
    buffers = zelvar.FrameBuffers(4)
    first = rig.evaluate(10, out=buffers)
    assert buffers.capacity == 11 and len(first) == 11
    assert buffers.matrices is None and buffers.matrices_float is None
    assert first.matrices is None and first.matrices_float is None
    at_ten = first.positions.copy()
    second = rig.evaluate(30, out=buffers)
    # The same arrays, overwritten: the frame before now reads the new numbers.
    assert second.positions is first.positions and second.written is first.written
    assert not np.array_equal(second.positions, at_ten)
    assert np.array_equal(first.positions, rig.evaluate(30).positions)
    # Buffers larger than a frame: the frame is their first rows.
    roomy = zelvar.FrameBuffers(20, matrices_float=True)
    frame = rig.evaluate(30, out=roomy)
    assert roomy.capacity == 20 and len(frame) == 11 and frame.matrices_float.shape == (11, 4, 4)
    assert np.array_equal(frame.positions, second.positions)


@pytest.mark.parametrize("make, error", [
    (lambda: zelvar.FrameBuffers(-1), ValueError),
    (lambda: zelvar.FrameBuffers(2.5), TypeError),
    (lambda: zelvar.FrameBuffers(True), TypeError),
    (lambda: zelvar.Rig("examples/straight_spine.json").evaluate(1, out=np.zeros(3)), TypeError),
])
def test_wrong_buffers_are_refused(make, error, in_source_dir):
    with pytest.raises(error):
        make()


def test_the_documented_example_runs(in_source_dir):
    result = doctest.testmod(zelvar.frame_buffers)
    assert result.attempted > 0 and result.failed == 0, result
