"""The C interface (libzelvar, ``zelvar/zelvar.h``) through ctypes: loads the library and calls
it with plain Python values. It imports nothing outside the standard library (numpy neither), so
that it runs, and is tested, in any CPython from 3.8 on; the package's Frame puts numpy arrays
over the buffers it fills.

Failures raise CallError with the C interface's status (zelvar-rig's exit code), fault and
message; the package's Python files turn them into the rigger's errors.
"""

from __future__ import annotations

import ctypes
from typing import Any, List, Optional, Sequence, Tuple, Union

from . import _library

# zelvar_status: zelvar-rig's exit codes.
OK, USAGE, BAD_SCENE, PLUGIN_FAILED, BAD_COMMAND, OUTPUT_FAILED, WARNINGS = range(7)
INTERNAL = 70
# zelvar_fault: what a call that returned USAGE got wrong.
(FAULT_NONE, FAULT_UNKNOWN_NAME, FAULT_WRONG_TYPE, FAULT_WRONG_VALUE, FAULT_INDEX_OUT_OF_RANGE,
 FAULT_BUFFER_TOO_SMALL, FAULT_NULL_ARGUMENT) = range(7)
# zelvar_value_type
VALUE_BOOL, VALUE_INT, VALUE_DOUBLE, VALUE_TEXT, VALUE_KEYS, VALUE_POINT, VALUE_TRANSFORM = range(7)
# zelvar_transform_part
TRANSLATION, ROTATION, QUATERNION, SCALING = 1, 2, 4, 8

Text = Union[str, bytes]


class LibraryError(ImportError):
    """The C library cannot be loaded: its path and the loader's reason, or a version other than
    the package's."""


class CallError(Exception):
    """A call of the C interface failed: ``status`` (zelvar-rig's exit code), ``fault`` (for a
    status of USAGE) and the library's ``message``."""

    def __init__(self, status: int, fault: int, message: str) -> None:
        super().__init__(message)
        self.status = status
        self.fault = fault
        self.message = message


class FrameRange(ctypes.Structure):
    _fields_ = [("first", ctypes.c_int), ("last", ctypes.c_int)]


class Transform(ctypes.Structure):
    _fields_ = [("parts", ctypes.c_uint), ("translation", ctypes.c_double * 3),
                ("rotation", ctypes.c_double * 3), ("quaternion", ctypes.c_double * 4),
                ("scaling", ctypes.c_double * 3)]


class Setting(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int), ("boolean", ctypes.c_int),
                ("integer", ctypes.c_longlong), ("number", ctypes.c_double),
                ("text", ctypes.c_char_p), ("keys", ctypes.POINTER(ctypes.c_double)),
                ("key_count", ctypes.c_size_t), ("point", ctypes.c_double * 3),
                ("transform", Transform), ("written", ctypes.c_char_p)]


class FrameBuffers(ctypes.Structure):
    _fields_ = [("capacity", ctypes.c_size_t), ("positions", ctypes.c_void_p),
                ("quaternions", ctypes.c_void_p), ("rotations", ctypes.c_void_p),
                ("scalings", ctypes.c_void_p), ("matrices", ctypes.c_void_p),
                ("matrices_float", ctypes.c_void_p), ("places", ctypes.c_void_p),
                ("written", ctypes.c_void_p)]


class FrameInfo(ctypes.Structure):
    _fields_ = [("vertebra_count", ctypes.c_size_t), ("warning_count", ctypes.c_size_t),
                ("log_count", ctypes.c_size_t), ("names_changed", ctypes.c_int)]


class WriteOptions(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t), ("json_path", ctypes.c_char_p),
                ("csv_path", ctypes.c_char_p), ("svg_path", ctypes.c_char_p),
                ("svg_rows", ctypes.c_int), ("svg_overlay", ctypes.c_int),
                ("plot_path", ctypes.c_char_p), ("plot_vertebra", ctypes.c_char_p),
                ("gltf_path", ctypes.c_char_p), ("html_path", ctypes.c_char_p),
                ("fps", ctypes.c_double), ("z_up", ctypes.c_int),
                ("metres_per_unit", ctypes.c_double), ("warnings_as_errors", ctypes.c_int),
                ("skin", ctypes.c_int), ("has_rest_frame", ctypes.c_int),
                ("rest_frame", ctypes.c_int), ("mesh", ctypes.c_char_p),
                ("tube_radius", ctypes.c_double), ("tube_sides", ctypes.c_int),
                ("no_gizmos", ctypes.c_int), ("no_curve", ctypes.c_int),
                ("jobs", ctypes.c_int)]


_P = ctypes.c_void_p
_S = ctypes.c_char_p
_SIZE = ctypes.c_size_t
_INT = ctypes.c_int
_INT_P = ctypes.POINTER(ctypes.c_int)
# Each function's (result, argument types), as zelvar.h declares them.
_PROTOTYPES = {
    "zelvar_version": (_S, []),
    "zelvar_thread_error": (_S, []),
    "zelvar_thread_fault": (_INT, []),
    "zelvar_thread_scene_error": (None, [ctypes.POINTER(_S), ctypes.POINTER(_S),
                                         ctypes.POINTER(_SIZE), ctypes.POINTER(_SIZE)]),
    "zelvar_scene_read_file": (_INT, [_S, ctypes.POINTER(_P)]),
    "zelvar_scene_read_text": (_INT, [_S, _SIZE, _S, _INT, ctypes.POINTER(_P)]),
    "zelvar_scene_frames": (_INT, [_P, ctypes.POINTER(FrameRange)]),
    "zelvar_scene_description": (_S, [_P]),
    "zelvar_scene_free": (None, [_P]),
    "zelvar_rig_open": (_INT, [_P, _S, ctypes.POINTER(FrameRange), ctypes.POINTER(_P)]),
    "zelvar_rig_close": (None, [_P]),
    "zelvar_rig_error": (_S, [_P]),
    "zelvar_rig_fault": (_INT, [_P]),
    "zelvar_rig_frames": (_INT, [_P, ctypes.POINTER(FrameRange)]),
    "zelvar_rig_plugin_name": (_S, [_P]),
    "zelvar_rig_plugin_version": (_S, [_P]),
    "zelvar_rig_plugin_file": (_S, [_P]),
    "zelvar_rig_setup_log_count": (_SIZE, [_P]),
    "zelvar_rig_setup_log_line": (_S, [_P, _SIZE, _INT_P]),
    "zelvar_rig_settable_names": (_INT, [_P, ctypes.POINTER(_SIZE)]),
    "zelvar_rig_settable_name": (_S, [_P, _SIZE]),
    "zelvar_rig_set_many": (_INT, [_P, ctypes.POINTER(Setting), _SIZE]),
    "zelvar_rig_set_warning_count": (_SIZE, [_P]),
    "zelvar_rig_set_warning": (_S, [_P, _SIZE]),
    "zelvar_rig_evaluate": (_INT, [_P, _INT, ctypes.POINTER(FrameBuffers),
                                   ctypes.POINTER(FrameInfo)]),
    "zelvar_rig_read_frame": (_INT, [_P, ctypes.POINTER(FrameBuffers),
                                     ctypes.POINTER(FrameInfo)]),
    "zelvar_rig_vertebra_name": (_S, [_P, _SIZE]),
    "zelvar_rig_frame_warning": (_S, [_P, _SIZE]),
    "zelvar_rig_frame_log_line": (_S, [_P, _SIZE, _INT_P]),
    "zelvar_rig_frame_log_all": (_P, [_P, _INT_P, _SIZE, ctypes.POINTER(_SIZE)]),
    "zelvar_rig_evaluate_repeatedly": (_INT, [_P, _INT, _INT]),
    "zelvar_write_options_init": (None, [ctypes.POINTER(WriteOptions)]),
    "zelvar_rig_write": (_INT, [_P, ctypes.POINTER(FrameRange), ctypes.POINTER(WriteOptions)]),
}


def load(path: str, version: str) -> ctypes.CDLL:
    """The C library at ``path``, its functions typed; LibraryError says why it cannot be used."""
    try:
        library = ctypes.CDLL(path)
    except OSError as error:
        raise LibraryError(f"the zelvar C library cannot be loaded from {path}: {error}") from None
    for name, (result, arguments) in _PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise LibraryError(f"the zelvar C library {path} has no function {name}: it is not "
                               f"the library of zelvar {version}") from None
        function.restype = result
        function.argtypes = arguments
    found = library.zelvar_version().decode()
    if found != version:
        raise LibraryError(f"the zelvar C library {path} is version {found}, the package "
                           f"{version}: install the two together")
    return library


# The library is loaded once, when the package is imported.
_lib = load(_library.LIBRARY, _library.VERSION)


def version() -> str:
    """The C library's version."""
    return str(_lib.zelvar_version().decode())


def encode(text: Text) -> bytes:
    """A str or bytes as the C interface's NUL-ended UTF-8 (file names as the file system's)."""
    return text if isinstance(text, bytes) else text.encode("utf-8", "surrogateescape")


def _decode(text: Optional[bytes]) -> str:
    return "" if text is None else text.decode("utf-8", "replace")


def _thread_failure(status: int) -> CallError:
    return CallError(status, _lib.zelvar_thread_fault(), _decode(_lib.zelvar_thread_error()))


class SceneFailure(CallError):
    """A scene that cannot be read: the reader's ``place``, ``detail`` and ``position``
    ((line, column) from 1, or None) beside the whole error line as ``message``."""

    def __init__(self, status: int, message: str, place: str, detail: str,
                 position: Optional[Tuple[int, int]]) -> None:
        super().__init__(status, FAULT_NONE, message)
        self.place = place
        self.detail = detail
        self.position = position


def _scene_failure(status: int) -> SceneFailure:
    place, detail = ctypes.c_char_p(), ctypes.c_char_p()
    line, column = ctypes.c_size_t(), ctypes.c_size_t()
    _lib.zelvar_thread_scene_error(ctypes.byref(place), ctypes.byref(detail), ctypes.byref(line),
                                   ctypes.byref(column))
    position = (line.value, column.value) if line.value > 0 else None
    return SceneFailure(status, _decode(_lib.zelvar_thread_error()), _decode(place.value),
                        _decode(detail.value), position)


class _Handle:
    """An object that owns a handle of the C library: it frees it once, so it is never copied."""

    def __copy__(self) -> Any:
        raise TypeError(f"a {type(self).__name__} of the C library cannot be copied")

    def __deepcopy__(self, memo: Any) -> Any:
        self.__copy__()

    def __reduce__(self) -> Any:
        self.__copy__()


class Scene(_Handle):
    """A scene as the C library's reader read it (zelvar_scene), freed with the object."""

    def __init__(self, handle: int) -> None:
        self._handle: Optional[int] = handle

    @classmethod
    def read_file(cls, path: Text) -> Scene:
        handle = ctypes.c_void_p()
        status = _lib.zelvar_scene_read_file(encode(path), ctypes.byref(handle))
        if status != OK:
            raise _scene_failure(status)
        return cls(int(handle.value or 0))

    @classmethod
    def read_text(cls, text: str, origin: Text, positions: bool = True) -> Scene:
        data = text.encode("utf-8")
        handle = ctypes.c_void_p()
        status = _lib.zelvar_scene_read_text(data, len(data), encode(origin), int(positions),
                                             ctypes.byref(handle))
        if status != OK:
            raise _scene_failure(status)
        return cls(int(handle.value or 0))

    @property
    def frames(self) -> Tuple[int, int]:
        """(first, last) of the scene's frames."""
        frames = FrameRange()
        _lib.zelvar_scene_frames(self._handle, ctypes.byref(frames))
        return frames.first, frames.last

    @property
    def first_frame(self) -> int:
        return self.frames[0]

    @property
    def last_frame(self) -> int:
        return self.frames[1]

    @property
    def description(self) -> str:
        return _decode(_lib.zelvar_scene_description(self._handle))

    def __del__(self) -> None:
        if self._handle is not None and _lib is not None:
            _lib.zelvar_scene_free(self._handle)
            self._handle = None


def _log(function: Any, handle: Optional[int], count: int) -> List[Tuple[int, str]]:
    lines = []
    severity = ctypes.c_int()
    for index in range(count):
        text = function(handle, index, ctypes.byref(severity))
        lines.append((severity.value, _decode(text)))
    return lines


class Rig(_Handle):
    """A rig opened through the C interface (zelvar_rig), closed with the object. The frame
    buffers it fills are the caller's, given as addresses (``evaluate``)."""

    def __init__(self, scene: Scene, plugin: Optional[Text], first: Optional[int] = None,
                 last: Optional[int] = None) -> None:
        self._handle: Optional[int] = None
        handle = ctypes.c_void_p()
        frames = None if first is None or last is None else ctypes.byref(FrameRange(first, last))
        status = _lib.zelvar_rig_open(scene._handle, None if plugin is None else encode(plugin),
                                      frames, ctypes.byref(handle))
        if status != OK:
            raise _thread_failure(status)
        self._handle = int(handle.value or 0)
        range_ = FrameRange()
        _lib.zelvar_rig_frames(self._handle, ctypes.byref(range_))
        self.first_frame, self.last_frame = range_.first, range_.last
        self.plugin_name = _decode(_lib.zelvar_rig_plugin_name(self._handle))
        self.plugin_version = _decode(_lib.zelvar_rig_plugin_version(self._handle))
        self.plugin_file = _decode(_lib.zelvar_rig_plugin_file(self._handle))
        self._buffers = FrameBuffers()
        self._buffers_ref = ctypes.byref(self._buffers)
        self._info = FrameInfo()
        self._info_ref = ctypes.byref(self._info)
        self._evaluate = _lib.zelvar_rig_evaluate
        # The vertebrae's names, read again only when a frame's names differ from the one before.
        self._names: Optional[List[str]] = None

    def _failure(self, status: int) -> CallError:
        return CallError(status, _lib.zelvar_rig_fault(self._handle),
                         _decode(_lib.zelvar_rig_error(self._handle)))

    @property
    def setup_log(self) -> List[Tuple[int, str]]:
        """(severity, message) of each line logged while the rig was set up."""
        return _log(_lib.zelvar_rig_setup_log_line, self._handle,
                    _lib.zelvar_rig_setup_log_count(self._handle))

    def names(self) -> List[str]:
        """Every name the rig can be set by."""
        count = ctypes.c_size_t()
        status = _lib.zelvar_rig_settable_names(self._handle, ctypes.byref(count))
        if status != OK:
            raise self._failure(status)
        return [_decode(_lib.zelvar_rig_settable_name(self._handle, i)) for i in range(count.value)]

    def set_many(self, settings: Sequence[Setting]) -> List[str]:
        """Sets every setting, all or none; the warnings of values kept within their range."""
        array = (Setting * len(settings))(*settings)
        status = _lib.zelvar_rig_set_many(self._handle, array, len(settings))
        if status != OK:
            raise self._failure(status)
        return [_decode(_lib.zelvar_rig_set_warning(self._handle, i))
                for i in range(_lib.zelvar_rig_set_warning_count(self._handle))]

    def _point_buffers(self, capacity: int, positions: int, quaternions: int, rotations: int,
                       scalings: int, places: int, written: int, matrices: int,
                       matrices_float: int) -> None:
        buffers = self._buffers
        buffers.capacity = capacity
        buffers.positions = positions
        buffers.quaternions = quaternions
        buffers.rotations = rotations
        buffers.scalings = scalings
        buffers.places = places
        buffers.written = written
        buffers.matrices = matrices
        buffers.matrices_float = matrices_float

    def evaluate(self, frame: int, capacity: int, positions: int = 0, quaternions: int = 0,
                 rotations: int = 0, scalings: int = 0, places: int = 0, written: int = 0,
                 matrices: int = 0, matrices_float: int = 0) -> FrameInfo:
        """Evaluates ``frame`` into the buffers at the given addresses (0: not filled), each
        ``capacity`` vertebrae long (doubles; ``written`` bytes; see zelvar_frame_buffers).
        Returns the frame's counts. A frame of more vertebrae than ``capacity`` raises CallError
        with FAULT_BUFFER_TOO_SMALL, its counts in ``info``: read it again with ``read_frame``.
        One thread at a time: the buffers' record is the rig's."""
        self._point_buffers(capacity, positions, quaternions, rotations, scalings, places,
                            written, matrices, matrices_float)
        return self.evaluate_into(frame, self._buffers_ref)

    def evaluate_into(self, frame: int, buffers: Any) -> FrameInfo:
        """Evaluates ``frame`` into the buffers that a FrameBuffers record names, given by
        reference (``ctypes.byref``): a record the caller keeps and fills once, for frame after
        frame. Returns and fails as ``evaluate``."""
        status = self._evaluate(self._handle, frame, buffers, self._info_ref)
        if status != OK:
            raise self._failure(status)
        if self._info.names_changed:
            self._names = None
        return self._info

    @property
    def info(self) -> FrameInfo:
        """The counts of the last evaluated frame."""
        return self._info

    def read_frame(self, capacity: int, positions: int = 0, quaternions: int = 0,
                   rotations: int = 0, scalings: int = 0, places: int = 0, written: int = 0,
                   matrices: int = 0, matrices_float: int = 0) -> FrameInfo:
        """Copies the last evaluated frame again, into buffers as ``evaluate`` takes them,
        evaluating nothing."""
        self._point_buffers(capacity, positions, quaternions, rotations, scalings, places,
                            written, matrices, matrices_float)
        return self.read_frame_into(self._buffers_ref)

    def read_frame_into(self, buffers: Any) -> FrameInfo:
        """Copies the last evaluated frame again, into a FrameBuffers record as
        ``evaluate_into`` takes it, evaluating nothing."""
        status = _lib.zelvar_rig_read_frame(self._handle, buffers, self._info_ref)
        if status != OK:
            raise self._failure(status)
        return self._info

    def frame_names(self) -> List[str]:
        """The names of the last evaluated frame's vertebrae (a new list)."""
        if self._names is None:
            self._names = self.vertebra_names(self._info.vertebra_count)
        return list(self._names)

    def vertebra_names(self, count: int) -> List[str]:
        """The names of the last evaluated frame's ``count`` vertebrae."""
        return [_decode(_lib.zelvar_rig_vertebra_name(self._handle, i)) for i in range(count)]

    def frame_warnings(self, count: int) -> List[str]:
        return [_decode(_lib.zelvar_rig_frame_warning(self._handle, i)) for i in range(count)]

    def frame_log(self, count: int) -> List[Tuple[int, str]]:
        """(severity, message) of the last evaluated frame's ``count`` log lines, read at once."""
        severities = (ctypes.c_int * count)()
        length = ctypes.c_size_t()
        text = _lib.zelvar_rig_frame_log_all(self._handle, severities, count,
                                             ctypes.byref(length))
        if not text or count == 0:
            return []
        messages = ctypes.string_at(text, length.value - 1).decode("utf-8", "replace")
        return list(zip(severities, messages.split("\0")))

    def evaluate_repeatedly(self, frame: int, count: int) -> None:
        """Evaluates ``frame`` ``count`` times, copying nothing: the library's own cost."""
        status = _lib.zelvar_rig_evaluate_repeatedly(self._handle, frame, count)
        if status != OK:
            raise self._failure(status)

    def write(self, first: int, last: int, json_path: Text = "", csv_path: Text = "",
              svg_path: Text = "", svg_rows: int = 4, svg_overlay: bool = False,
              plot_path: Text = "", plot_vertebra: Text = "", gltf_path: Text = "",
              html_path: Text = "", fps: float = 24.0, z_up: bool = False,
              metres_per_unit: float = 1.0, skin: bool = False, rest_frame: Optional[int] = None,
              mesh: Text = "", tube_radius: Optional[float] = None, tube_sides: int = 12,
              gizmos: bool = True, curve: bool = True, jobs: int = 1) -> None:
        """Writes the frames ``first`` to ``last`` as zelvar-rig does (zelvar_rig_write)."""
        options = WriteOptions()
        _lib.zelvar_write_options_init(ctypes.byref(options))
        for field, value in (("json_path", json_path), ("csv_path", csv_path),
                             ("svg_path", svg_path), ("plot_path", plot_path),
                             ("plot_vertebra", plot_vertebra), ("gltf_path", gltf_path),
                             ("html_path", html_path)):
            setattr(options, field, encode(value) if value else None)
        options.svg_rows = svg_rows
        options.svg_overlay = int(svg_overlay)
        options.fps = fps
        options.z_up = int(z_up)
        options.metres_per_unit = metres_per_unit
        options.skin = int(skin)
        options.has_rest_frame = int(rest_frame is not None)
        options.rest_frame = rest_frame if rest_frame is not None else 0
        options.mesh = encode(mesh) if mesh else None
        options.tube_radius = tube_radius if tube_radius is not None else 0.0
        options.tube_sides = tube_sides
        options.no_gizmos = int(not gizmos)
        options.no_curve = int(not curve)
        options.jobs = jobs
        status = _lib.zelvar_rig_write(self._handle, ctypes.byref(FrameRange(first, last)),
                                       ctypes.byref(options))
        if status != OK:
            raise self._failure(status)

    def __del__(self) -> None:
        if self._handle is not None and _lib is not None:
            _lib.zelvar_rig_close(self._handle)
            self._handle = None
