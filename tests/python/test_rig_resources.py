"""What evaluating costs in memory and threads: nothing kept per frame, nothing shared by rigs."""

import ctypes
import sys
import threading

import pytest
import zelvar

from conftest import SOURCE_DIR

TAIL = SOURCE_DIR / "examples" / "tail_by_index.json"
S_CURVE = SOURCE_DIR / "examples" / "s_curve_stretch.json"


class MallocInfo(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


def heap_in_use():
    """Bytes the C and C++ heap holds for the program (glibc's mallinfo2)."""
    libc = ctypes.CDLL("libc.so.6")
    libc.mallinfo2.restype = MallocInfo
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


# Zelvar (1.5) logs a line on every frame of an automatic twist.
@pytest.mark.parametrize("scene, plugin", [(TAIL, "ZelvarSpline"), (S_CURVE, "Zelvar")])
def test_ten_thousand_frames_do_not_grow_memory(scene, plugin):
    rig = zelvar.Rig(scene, plugin=plugin)
    frames = list(rig.frames)
    for i in range(500):
        rig.evaluate(frames[i % len(frames)])
    heap, blocks = heap_in_use(), sys.getallocatedblocks()
    for i in range(10000):
        frame = rig.evaluate(frames[i % len(frames)])
    assert len(frame.names) > 0
    # Well under one frame's worth of report for every hundred frames.
    assert heap_in_use() - heap < 32 * 1024
    assert sys.getallocatedblocks() - blocks < 100


def frames_of(rig, rounds):
    """Every frame of the rig, `rounds` times over: its arrays as bytes and its log."""
    return [(b"".join(array.tobytes() for array in (frame.positions, frame.quaternions,
                                                    frame.scaling, frame.percentages)), frame.log)
            for _ in range(rounds) for frame in map(rig.evaluate, rig.frames)]


def test_two_rigs_in_two_threads_evaluate_as_one_rig_alone():
    scenes = [(TAIL, "ZelvarSpline"), (S_CURVE, "Zelvar")]
    alone = [frames_of(zelvar.Rig(scene, plugin=plugin), 20) for scene, plugin in scenes]
    rigs = [zelvar.Rig(scene, plugin=plugin) for scene, plugin in scenes]
    results = [None, None]
    start = threading.Barrier(2)

    def run(index):
        start.wait()
        results[index] = frames_of(rigs[index], 20)

    threads = [threading.Thread(target=run, args=(index,)) for index in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == alone


def test_rigs_come_and_go_on_one_thread_while_another_evaluates():
    # The first evaluation also logs the operators' Init: compare rounds after it.
    rounds = frames_of(zelvar.Rig(TAIL), 2)
    expected = rounds[len(rounds) // 2:]
    rig = zelvar.Rig(TAIL)
    frames_of(rig, 1)
    stop = threading.Event()
    built = []

    def build_and_drop():
        while not stop.is_set():
            other = zelvar.Rig(S_CURVE)
            other.set("rig.SpineProperties.ManualTwist", 10.0)
            built.append(len(other.evaluate(1).names))
            del other

    builder = threading.Thread(target=build_and_drop)
    builder.start()
    try:
        seen = [frames_of(rig, 1) for _ in range(20)]
    finally:
        stop.set()
        builder.join()
    assert built and all(count == 12 for count in built)
    assert all(frames == expected for frames in seen)


def test_a_rig_evaluates_on_a_thread_other_than_its_own():
    expected = frames_of(zelvar.Rig(TAIL), 1)
    rig = zelvar.Rig(TAIL)
    seen = []
    thread = threading.Thread(target=lambda: seen.append(frames_of(rig, 1)))
    thread.start()
    thread.join()
    assert seen == [expected]
    del rig  # ends on this thread, after working on the other
