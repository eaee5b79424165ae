"""One evaluated frame: numpy arrays with one row per vertebra, in chain order."""

from __future__ import annotations

import ctypes
from typing import List, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _capi


class Frame:
    """One evaluated frame: numpy arrays with one row per vertebra, in chain order.

    ``positions`` (N x 3, world x y z), ``quaternions`` (N x 4, x y z w), ``rotations`` (N x 3,
    XYZ Euler degrees, X applied first), ``scaling`` (N x 3), ``percentages`` (N, each vertebra's
    place along the curve, 0 to 100, as measured), ``written`` (N booleans, whether each
    vertebra's operator wrote its transform in this frame), ``names``, ``warnings`` (what the
    checks found in this frame) and ``log`` ((severity, message) pairs the host logged while
    evaluating it). ``matrices`` and ``matrices_float`` (N x 4 x 4, float64 and float32: each
    vertebra's world matrix, as FrameBuffers explains) are there for a frame evaluated into
    FrameBuffers that hold them, else None.
    """

    __slots__ = ("frame", "positions", "quaternions", "rotations", "scaling", "percentages",
                 "written", "names", "warnings", "log", "matrices", "matrices_float")

    def __init__(self, frame: int, positions: npt.NDArray[np.float64],
                 quaternions: npt.NDArray[np.float64], rotations: npt.NDArray[np.float64],
                 scaling: npt.NDArray[np.float64], percentages: npt.NDArray[np.float64],
                 written: npt.NDArray[np.bool_], names: List[str], warnings: List[str],
                 log: List[Tuple[int, str]], *,
                 matrices: Optional[npt.NDArray[np.float64]] = None,
                 matrices_float: Optional[npt.NDArray[np.float32]] = None) -> None:
        self.frame = frame
        self.positions = positions
        self.quaternions = quaternions
        self.rotations = rotations
        self.scaling = scaling
        self.percentages = percentages
        self.written = written
        self.names = names
        self.warnings = warnings
        self.log = log
        self.matrices = matrices
        self.matrices_float = matrices_float

    def __len__(self) -> int:
        return len(self.names)

    def __repr__(self) -> str:
        return (f"<zelvar.Frame {self.frame}: {len(self.names)} vertebrae, "
                f"{len(self.warnings)} warnings>")


def evaluate(rig: _capi.Rig, frame: int, capacity: int) -> Tuple[Frame, int]:
    """Evaluates ``frame`` of ``rig`` into new arrays for ``capacity`` vertebrae (more when the
    frame has more); the Frame and the capacity to use for the next frame (this frame's count,
    so that the next frame's arrays fit it exactly)."""
    block, addresses = _block(capacity)
    try:
        info = rig.evaluate(frame, capacity, *addresses)
    except _capi.CallError as error:
        if error.fault != _capi.FAULT_BUFFER_TOO_SMALL:
            raise
        # The frame is kept in the rig: read it again into arrays that hold it.
        capacity = rig.info.vertebra_count
        block, addresses = _block(capacity)
        info = rig.read_frame(capacity, *addresses)
    n = info.vertebra_count
    c = capacity
    shared = memoryview(block)
    return Frame(frame, np.ndarray((n, 3), _DOUBLE, shared, 0),
                 np.ndarray((n, 4), _DOUBLE, shared, 24 * c),
                 np.ndarray((n, 3), _DOUBLE, shared, 56 * c),
                 np.ndarray((n, 3), _DOUBLE, shared, 80 * c),
                 np.ndarray((n,), _DOUBLE, shared, 104 * c),
                 np.ndarray((n,), _BOOL, shared, 112 * c), rig.frame_names(),
                 rig.frame_warnings(info.warning_count) if info.warning_count else [],
                 rig.frame_log(info.log_count) if info.log_count else []), n or capacity


_DOUBLE = np.dtype(np.float64)
_BOOL = np.dtype(np.bool_)  # one byte, as the C interface's written flags


def _block(capacity: int) -> Tuple["ctypes.Array[ctypes.c_ubyte]",
                                   Tuple[int, int, int, int, int, int]]:
    """One allocation for a frame of ``capacity`` vertebrae, which the frame's arrays share: 14
    doubles each (positions, quaternions, rotations, scalings and places, in that order, each
    ``capacity`` rows), then one written flag each; with the addresses of the six. (A ctypes
    block: made and addressed faster than a numpy one, and aligned for doubles as malloc is.)"""
    block = (ctypes.c_ubyte * (113 * capacity))()
    at = ctypes.addressof(block)
    return block, (at, at + 24 * capacity, at + 56 * capacity, at + 80 * capacity,
                   at + 104 * capacity, at + 112 * capacity)
