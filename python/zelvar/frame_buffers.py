"""Arrays made once that a rig evaluates frame after frame into: ``Rig.evaluate(frame, out=...)``
fills them in place, with no allocation per frame."""

from __future__ import annotations

import ctypes
import operator
from typing import Any, Dict, Optional, Tuple

import numpy as np
import numpy.typing as npt

from . import _capi
from .frame import Frame

Doubles = npt.NDArray[np.float64]
Floats = npt.NDArray[np.float32]
Flags = npt.NDArray[np.bool_]
# A frame's arrays over a buffers' first rows: positions, quaternions, rotations, scaling,
# percentages, written, matrices and matrices_float.
_Rows = Tuple[Doubles, Doubles, Doubles, Doubles, Doubles, Flags, Optional[Doubles],
              Optional[Floats]]


class FrameBuffers:
    """Arrays for frames of ``capacity`` vertebrae, filled in place by each
    ``Rig.evaluate(frame, out=buffers)``: for a caller that evaluates frame after frame (a
    viewport, a game loop, an exporter) and wants no new arrays per frame.

    Each array has ``capacity`` rows; a frame fills its first rows, one per vertebra in chain
    order: ``positions`` (x 3), ``quaternions`` (x 4, x y z w), ``rotations`` (x 3, XYZ Euler
    degrees), ``scaling`` (x 3), ``percentages`` and ``written``, as ``Frame`` holds them; with
    ``matrices=True`` also ``matrices`` (x 4 x 4, float64) and with ``matrices_float=True``
    ``matrices_float`` (x 4 x 4, float32, each the float nearest the double), else None. A world
    matrix is for row vectors (v' = v M): rows 0 to 2 are the scaled X, Y and Z axes, row 3 the
    translation. Read flat, that is also a matrix for column vectors stored column by column, as
    Blender's ``foreach_get`` and ``foreach_set`` take ``matrix_world``.

    The Frame that ``evaluate`` returns holds views of these arrays, so the next evaluation into
    the same buffers overwrites it: copy what must last. A frame of more vertebrae than
    ``capacity`` makes the buffers grow to its count (new arrays, read again from the buffers).

    >>> import numpy, zelvar
    >>> rig = zelvar.Rig("examples/tail_by_index.json")
    >>> buffers = zelvar.FrameBuffers(11, matrices_float=True)
    >>> for number in rig.frames:
    ...     frame = rig.evaluate(number, out=buffers)
    >>> len(frame), numpy.shares_memory(frame.positions, buffers.positions)
    (11, True)
    >>> translations = buffers.matrices_float[:, 3, :3]
    >>> bool((translations == buffers.positions.astype(numpy.float32)).all())
    True
    """

    def __init__(self, capacity: int, matrices: bool = False, matrices_float: bool = False) -> None:
        if isinstance(capacity, bool) or not hasattr(type(capacity), "__index__"):
            raise TypeError(f"capacity is a number of vertebrae (an int), got {capacity!r}")
        if operator.index(capacity) < 0:
            raise ValueError(f"capacity is a number of vertebrae, 0 or more, got {capacity!r}")
        self._with_matrices = bool(matrices)
        self._with_floats = bool(matrices_float)
        # The record that the C library is given at every evaluation, filled once per allocation.
        self._record = _capi.FrameBuffers()
        self._record_ref = ctypes.byref(self._record)
        self._allocate(operator.index(capacity))

    def _allocate(self, capacity: int) -> None:
        """One ctypes block for all arrays (made and addressed faster than a numpy one; aligned
        for doubles as malloc is): the doubles of each array in turn, then the floats, then the
        written flags."""
        c = capacity
        doubles = 14 + (16 if self._with_matrices else 0)
        floats = 16 if self._with_floats else 0
        self._block = (ctypes.c_ubyte * max(1, (8 * doubles + 4 * floats + 1) * c))()
        at = ctypes.addressof(self._block)
        shared = memoryview(self._block)
        double = np.dtype(np.float64)
        offset = 0

        def doubles_of(shape: Tuple[int, ...]) -> Tuple[Doubles, int]:
            nonlocal offset
            array: Doubles = np.ndarray(shape, double, shared, offset)
            start = offset
            offset += array.nbytes
            return array, at + start

        self.positions, positions = doubles_of((c, 3))
        self.quaternions, quaternions = doubles_of((c, 4))
        self.rotations, rotations = doubles_of((c, 3))
        self.scaling, scalings = doubles_of((c, 3))
        self.percentages, places = doubles_of((c,))
        self.matrices: Optional[Doubles] = None
        self.matrices_float: Optional[Floats] = None
        matrices = matrices_float = 0
        if self._with_matrices:
            self.matrices, matrices = doubles_of((c, 4, 4))
        if self._with_floats:
            self.matrices_float = np.ndarray((c, 4, 4), np.dtype(np.float32), shared, offset)
            matrices_float = at + offset
            offset += 64 * c
        # One byte per flag, as the C library writes them.
        self.written: Flags = np.ndarray((c,), np.dtype(np.bool_), shared, offset)
        record = self._record
        record.capacity = c
        record.positions, record.quaternions, record.rotations = positions, quaternions, rotations
        record.scalings, record.places = scalings, places
        record.matrices, record.matrices_float = matrices, matrices_float
        record.written = at + offset
        self._rows_by_count: Dict[int, _Rows] = {}

    @property
    def capacity(self) -> int:
        """How many vertebrae the arrays hold."""
        return int(self._record.capacity)

    def _rows(self, count: int) -> _Rows:
        """The arrays' first ``count`` rows, made once per count."""
        rows = self._rows_by_count.get(count)
        if rows is None:
            def first(array: Any) -> Any:
                return None if array is None else array[:count]

            rows = (first(self.positions), first(self.quaternions), first(self.rotations),
                    first(self.scaling), first(self.percentages), first(self.written),
                    first(self.matrices), first(self.matrices_float))
            self._rows_by_count[count] = rows
        return rows

    def __repr__(self) -> str:
        matrices = [name for name, on in (("matrices", self._with_matrices),
                                          ("matrices_float", self._with_floats)) if on]
        return f"<zelvar.FrameBuffers for {self.capacity} vertebrae" + \
            ("".join(f", {name}" for name in matrices)) + ">"


def evaluate_into(rig: _capi.Rig, frame: int, buffers: FrameBuffers) -> Frame:
    """Evaluates ``frame`` of ``rig`` into ``buffers``, grown to fit when the frame has more
    vertebrae; the Frame over their first rows."""
    try:
        info = rig.evaluate_into(frame, buffers._record_ref)
    except _capi.CallError as error:
        if error.fault != _capi.FAULT_BUFFER_TOO_SMALL:
            raise
        # The frame is kept in the rig: read it again into buffers that hold it.
        buffers._allocate(rig.info.vertebra_count)
        info = rig.read_frame_into(buffers._record_ref)
    rows = buffers._rows(info.vertebra_count)
    return Frame(frame, rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rig.frame_names(),
                 rig.frame_warnings(info.warning_count) if info.warning_count else [],
                 rig.frame_log(info.log_count) if info.log_count else [],
                 matrices=rows[6], matrices_float=rows[7])
