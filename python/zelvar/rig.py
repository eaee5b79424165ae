"""A rig running in a stand-in host of its own: evaluated frame by frame, posed between frames,
written as the rig runner writes it."""

from __future__ import annotations

import difflib
import operator
import os
import threading
import warnings
from typing import Any, Dict, Iterable, List, Optional, Sequence, Tuple, Union, cast

from . import _capi, _values
from ._paths import file_path
from ._plugins import PLUGINS
from .errors import CommandError, PluginError, SceneError
from .frame import Frame, evaluate
from .frame_buffers import FrameBuffers, evaluate_into
from .scene import Scene

# The runner's limit on one range of frames.
MAX_FRAMES = 10000
# The rows of a rig's first frame's arrays, before the rig tells how many vertebrae it has.
_FIRST_CAPACITY = 64
_UNSET: Any = object()
# The frames a rig can be evaluated at: the host's frame is a 32-bit integer.
_INT_MIN, _INT_MAX = -2**31, 2**31 - 1

# A path as the package takes it: a str or an os.PathLike.
PathLike = Union[str, "os.PathLike[str]"]
# Frames as the package takes them: None (the default), a frame number, a range of step 1 or
# consecutive increasing frame numbers.
Frames = Union[None, int, range, Iterable[int]]
Components = Optional[Sequence[float]]


def plugin_path(plugin: Optional[PathLike] = None) -> str:
    """The library file of ``plugin``: a plug-in of this build by name ("ZelvarSpline", release
    1.7, the default; "Zelvar", release 1.5), or the path of a library (one without a "/", such
    as "mine.so", is the file in the current folder)."""
    if plugin is None:
        if not PLUGINS:
            raise PluginError("this build has no plug-in library; give one by its path")
        plugin = "ZelvarSpline" if "ZelvarSpline" in PLUGINS else next(iter(PLUGINS))
    name = file_path(plugin)
    if name in PLUGINS:
        return PLUGINS[name]
    if os.sep in name or name.endswith(".so"):
        # A path without a "/" is the current folder's file, not one the loader searches for.
        return name if os.sep in name else os.curdir + os.sep + name
    known = ", ".join(PLUGINS) or "none"
    raise PluginError(f'no plug-in "{name}" in this build (it has: {known}); '
                      "give a library by its path")


def frame_range(given: Frames, default: Frames) -> Tuple[int, int]:
    """(first, last) of ``frames``: None (``default``), a frame number, or a range of step 1."""
    # Checked as it goes, whatever was given.
    frames: Any = default if given is None else given
    wrong = f"frames are a frame number or consecutive increasing frames, got {frames!r}"
    if isinstance(frames, bool) or not isinstance(frames, (int, range)):
        try:
            frames = list(cast(Iterable[int], frames))
        except TypeError:
            raise TypeError(wrong) from None
        if frames and all(isinstance(f, int) and not isinstance(f, bool) for f in frames) and \
                frames == list(range(frames[0], frames[0] + len(frames))):
            frames = range(frames[0], frames[0] + len(frames))
        else:
            raise ValueError(wrong)
    if isinstance(frames, int):
        frames = range(frames, frames + 1)
    if frames.step != 1 or len(frames) == 0:
        raise ValueError(wrong)
    if len(frames) > MAX_FRAMES:
        raise ValueError(f"at most {MAX_FRAMES} frames at once, got {len(frames)}")
    return frames.start, frames.stop - 1


def _frame_number(frame: Any) -> int:
    """``frame`` as the int a rig evaluates; numpy integers are ints too."""
    if isinstance(frame, bool) or not hasattr(type(frame), "__index__"):
        raise TypeError(f"evaluate takes a frame number (an int), got {frame!r}")
    number = operator.index(frame)
    if not _INT_MIN <= number <= _INT_MAX:
        raise ValueError(f"evaluate takes a frame from {_INT_MIN} to {_INT_MAX}, got {number}")
    return number


def _usage_error(error: _capi.CallError) -> Exception:
    """A failed call of the C interface as the Python error of its kind."""
    kinds = {_capi.FAULT_UNKNOWN_NAME: KeyError, _capi.FAULT_INDEX_OUT_OF_RANGE: IndexError,
             _capi.FAULT_WRONG_TYPE: TypeError}
    if error.status == _capi.USAGE:
        return kinds.get(error.fault, ValueError)(error.message)
    if error.status == _capi.OUTPUT_FAILED:
        return OSError(error.message)
    if error.status == _capi.PLUGIN_FAILED:
        return PluginError(error.message)
    if error.status == _capi.BAD_COMMAND:
        return CommandError(error.message)
    return RuntimeError(error.message)


def _check_jobs(jobs: int) -> int:
    """``jobs`` as the C interface takes it; a value that is not a whole number raises TypeError
    (its range is the library's to check)."""
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError(f"jobs takes a whole number, got {jobs!r}")
    return jobs


def _check_rows(rows: int, name: str) -> None:
    if isinstance(rows, bool) or not isinstance(rows, int) or not 1 <= rows <= 64:
        raise ValueError(f"{name} takes 1 to 64, got {rows!r}")


def _export_options(fps: float, up: str, metres_per_unit: float) -> Dict[str, Any]:
    # The native writer checks their ranges, as the runner does.
    for name, value in (("fps", fps), ("metres_per_unit", metres_per_unit)):
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError(f"{name} takes a number, got {value!r}")
    if not isinstance(up, str) or up.upper() not in ("Y", "Z"):
        raise ValueError(f'up takes "Y" or "Z", got {up!r}')
    return {"fps": float(fps), "z_up": up.upper() == "Z", "metres_per_unit": float(metres_per_unit)}


def _skin_options(skin: bool, rest_frame: Optional[int], mesh: Optional[PathLike],
                  tube_radius: Optional[float], tube_sides: int, gizmos: bool,
                  curve: bool) -> Dict[str, Any]:
    # Checked as the runner checks --gltf-skin and its options; the rest frame against the frames
    # written, and the mesh file, natively.
    if mesh is not None and not skin:
        raise ValueError("mesh needs skin=True")
    if rest_frame is not None and not skin:
        raise ValueError("rest_frame needs skin=True")
    if rest_frame is not None and (isinstance(rest_frame, bool) or not isinstance(rest_frame, int)):
        raise ValueError(f"rest_frame takes a frame number, got {rest_frame!r}")
    if tube_radius is not None and (isinstance(tube_radius, bool)
                                    or not isinstance(tube_radius, (int, float))
                                    or not 0 < tube_radius < float("inf")):
        raise ValueError(f"tube_radius takes a positive number, got {tube_radius!r}")
    if isinstance(tube_sides, bool) or not isinstance(tube_sides, int) or \
            not 3 <= tube_sides <= 256:
        raise ValueError(f"tube_sides takes a whole number from 3 to 256, got {tube_sides!r}")
    mesh_text = "" if mesh is None else ("tube" if mesh == "tube" else file_path(mesh))
    return {"skin": bool(skin), "rest_frame": rest_frame, "mesh": mesh_text,
            "tube_radius": None if tube_radius is None else float(tube_radius),
            "tube_sides": tube_sides, "gizmos": bool(gizmos), "curve": bool(curve)}


class Rig:
    """A scene built in a stand-in host, its plug-in loaded and its commands run.

    ``Rig(scene, plugin=None, frames=None)``: ``scene`` is a Scene, a scene dict or the path of a
    scene file; ``plugin`` is "ZelvarSpline" (the default), "Zelvar" or a library's path;
    ``frames`` replaces the scene's frames (the commands run at the first of them, and writing
    uses them by default).

    The manual twist of the straight spine, 90 degrees, then set to 45; the last vertebra turns
    31/32 of it about the curve (Y):

    >>> rig = zelvar.Rig("examples/straight_spine.json")
    >>> rig.evaluate(1).rotations[-1].round(6).tolist()
    [0.0, 87.1875, 0.0]
    >>> rig.set("rig.SpineProperties.ManualTwist", 45.0)
    >>> rig.evaluate(1).rotations[-1].round(6).tolist()
    [0.0, 43.59375, 0.0]
    """

    def __init__(self, scene: Union[Scene, Dict[str, Any], PathLike],
                 plugin: Optional[PathLike] = None, frames: Frames = None) -> None:
        if isinstance(scene, dict):
            scene = Scene.from_dict(scene)
        elif not isinstance(scene, Scene):
            scene = Scene.load(scene)
        self.scene: Scene = scene
        read = scene._description()
        first, last = frame_range(frames, range(read.first_frame, read.last_frame + 1))
        self.plugin = plugin_path(plugin)
        try:
            native = _capi.Rig(read, self.plugin, first, last)
        except _capi.CallError as error:
            line = error.message
            if error.status == _capi.BAD_SCENE:
                place, _, message = line[len(scene.name) + 2:].partition(": ")
                raise SceneError(place, message, line) from None
            if error.status == _capi.PLUGIN_FAILED:
                raise PluginError(line) from None
            raise CommandError(line) from None
        self._native = native
        # Python threads may share a rig: one evaluation or setting at a time.
        self._lock = threading.Lock()
        self._capacity = _FIRST_CAPACITY

    @property
    def frames(self) -> range:
        """The rig's frames, as a range."""
        return range(self._native.first_frame, self._native.last_frame + 1)

    @property
    def plugin_name(self) -> str:
        return self._native.plugin_name

    @property
    def plugin_version(self) -> str:
        """The version the plug-in registered: "1.7" for ZelvarSpline, "1.5" for Zelvar."""
        return self._native.plugin_version

    @property
    def setup_log(self) -> List[Tuple[int, str]]:
        """What the host logged while loading the plug-in and running the commands, as
        (severity, message) pairs."""
        return self._native.setup_log

    def evaluate(self, frame: int, out: Optional[FrameBuffers] = None) -> Frame:
        """Sets the keyed values to ``frame`` (then the values set with ``set`` over them),
        evaluates the scene and returns a Frame. Frames may be evaluated in any order; the flip
        checks compare with the frame evaluated before.

        With ``out``, the frame is evaluated into those FrameBuffers, made once and filled again
        at every frame: the Frame's arrays are views of their first rows (and it holds their
        world matrices, when they have them). A plug-in that threw raises PluginError, and the rig
        evaluates no more."""
        # A plain int in range, as a frame loop gives, is taken at once.
        number = frame if type(frame) is int and _INT_MIN <= frame <= _INT_MAX else \
            _frame_number(frame)
        if out is not None and not isinstance(out, FrameBuffers):
            raise TypeError(f"evaluate(out=) takes FrameBuffers, got {out!r}")
        try:
            with self._lock:
                if out is not None:
                    return evaluate_into(self._native, number, out)
                evaluated, self._capacity = evaluate(self._native, number, self._capacity)
        except _capi.CallError as error:
            raise _usage_error(error) from None
        return evaluated

    def set(self, name: str, value: Any = _UNSET, *, translation: Components = None,
            rotation: Components = None, quaternion: Components = None,
            scaling: Components = None) -> None:
        """Poses the rig; the next evaluation uses the new value.

        - an object's transform: ``set("base", rotation=(0, 0, 30))`` (XYZ Euler degrees),
          ``translation=``, ``quaternion=`` (x, y, z, w) and ``scaling=``; components left out
          keep their values;
        - a property value: ``set("rig.SpineProperties.ManualTwist", 45.0)``, of the
          parameter's own type (a number for a double, an int, a bool, a str);
        - a profile: ``set("rig.SpineProperties.ScaleY", [(0, 1), (100, 2)])``;
        - a control point: ``set("spine.points[2]", (0, 3, 1))``;
        - an operator parameter: ``set("ZelvarSpline1.InitLength", 12.0)``.

        A value set here holds over the scene's keys for that value until it is set again.
        An operator parameter set outside its range is kept within it, as the host does, with a
        warning (through ``warnings`` and in the next frame's warnings) naming both values.
        An unknown name raises KeyError naming the nearest names.
        """
        transform = {"translation": translation, "rotation": rotation,
                     "quaternion": quaternion, "scaling": scaling}
        if any(component is not None for component in transform.values()):
            if value is not _UNSET:
                raise TypeError("give a value or transform components, not both")
            value = _Transform(transform)
        elif value is _UNSET:
            raise TypeError(f'set "{name}" to what? give a value or transform components')
        self._set([(name, value)], stacklevel=3)

    def set_many(self, settings: Iterable[Tuple[str, Any]]) -> None:
        """Poses the rig by many names in one call, all or none: each setting is a (name, value)
        pair as ``set`` takes them, an object's transform components given as a dict
        (``("base", {"rotation": (0, 0, 30)})``). A setting that does not fit raises as ``set``
        does, and nothing is set."""
        self._set([(name, _Transform(value) if isinstance(value, dict) else value)
                   for name, value in settings], stacklevel=3)

    def _set(self, settings: List[Tuple[str, Any]], stacklevel: int) -> None:
        made: List[_capi.Setting] = []
        keep: List[Any] = []  # what the settings point into, alive until the call is done
        for name, value in settings:
            if isinstance(value, _Transform):
                unknown = set(value) - {"translation", "rotation", "quaternion", "scaling"}
                if unknown or not value:
                    raise TypeError(f'"{name}": transform components are translation, rotation, '
                                    f"quaternion and scaling, got {value!r}")
                made.append(_values.transform_setting(
                    name, value.get("translation"), value.get("rotation"),
                    value.get("quaternion"), value.get("scaling")))
            else:
                setting, kept = _values.value_setting(name, value)
                made.append(setting)
                keep.append(kept)
        try:
            with self._lock:
                given = self._native.set_many(made)
        except _capi.CallError as error:
            failure = _usage_error(error)
            if isinstance(failure, KeyError):
                known = set(self.names())
                name = next((n for n, _ in settings if n not in known), settings[0][0])
                raise KeyError(self._with_nearest(name, error.message)) from None
            raise failure from None
        finally:
            del keep
        for warning in given:
            warnings.warn(warning, stacklevel=stacklevel)

    def names(self) -> List[str]:
        """Every name ``set`` takes."""
        try:
            with self._lock:
                return self._native.names()
        except _capi.CallError as error:
            raise _usage_error(error) from None

    def write_json(self, path: PathLike, frames: Frames = None, jobs: int = 1) -> None:
        """Writes ``frames`` (default: the rig's frames) as the runner's ``--json`` does, the
        frames evaluated on ``jobs`` threads as ``--jobs`` (0: one per core); every writer
        takes ``jobs`` so, and the file is the same for any number."""
        self._write(frames, json_path=path, jobs=jobs)

    def write_svg(self, path: PathLike, frames: Frames = None, rows: int = 4,
                  overlay: bool = False, jobs: int = 1) -> None:
        """Draws ``frames`` (default: the rig's frames) as the runner's ``--svg`` does, with
        ``rows`` as ``--svg-rows`` and ``overlay`` as ``--svg-overlay``."""
        _check_rows(rows, "rows")
        self._write(frames, svg_path=path, svg_rows=rows, svg_overlay=bool(overlay), jobs=jobs)

    def write_plot(self, path: PathLike, frames: Frames = None, vertebra: Optional[str] = None,
                   lines: int = 4, jobs: int = 1) -> None:
        """Charts ``frames`` (default: the rig's frames) as the runner's ``--plot`` does: each
        vertebra's twist, scaling and place along the spine in ``lines`` frames (as
        ``--svg-rows``) and, over the frames, those of ``vertebra`` (as ``--plot-vertebra``;
        default the last vertebra of the first chain). A vertebra the rig lacks raises
        ValueError."""
        _check_rows(lines, "lines")
        self._write(frames, svg_rows=lines, plot_path=path, plot_vertebra=vertebra or "",
                    jobs=jobs)

    def write_gltf(self, path: PathLike, frames: Frames = None, fps: float = 24.0, up: str = "Y",
                   metres_per_unit: float = 1.0, skin: bool = False,
                   rest_frame: Optional[int] = None, mesh: Optional[PathLike] = None,
                   tube_radius: Optional[float] = None, tube_sides: int = 12,
                   gizmos: bool = True, curve: bool = True, jobs: int = 1) -> None:
        """Writes ``frames`` (default: the rig's frames) as the runner's ``--gltf`` does: binary
        glTF for a name ending in .glb, JSON for .gltf; ``fps``, ``up`` ("Y" or "Z") and
        ``metres_per_unit`` as ``--fps``, ``--gltf-up`` and ``--metres-per-unit``. ``skin``,
        ``rest_frame``, ``mesh`` ("tube" or an OBJ file's path), ``tube_radius``, ``tube_sides``
        as ``--gltf-skin``, ``--gltf-rest-frame``, ``--gltf-mesh``, ``--gltf-tube-radius`` and
        ``--gltf-tube-sides``; ``gizmos=False`` and ``curve=False`` as ``--gltf-no-gizmos`` and
        ``--gltf-no-curve``. A wrong option raises ValueError, a mesh file that cannot be read
        OSError."""
        self._write(frames, gltf_path=path, jobs=jobs,
                    **_export_options(fps, up, metres_per_unit),
                    **_skin_options(skin, rest_frame, mesh, tube_radius, tube_sides, gizmos,
                                    curve))

    def write_html(self, path: PathLike, frames: Frames = None, fps: float = 24.0, up: str = "Y",
                   metres_per_unit: float = 1.0, skin: bool = False,
                   rest_frame: Optional[int] = None, mesh: Optional[PathLike] = None,
                   tube_radius: Optional[float] = None, tube_sides: int = 12,
                   gizmos: bool = True, curve: bool = True, jobs: int = 1) -> None:
        """Writes ``frames`` (default: the rig's frames) as the runner's ``--html`` does: a page
        that plays the rig in a browser; the options as for write_gltf."""
        self._write(frames, html_path=path, jobs=jobs,
                    **_export_options(fps, up, metres_per_unit),
                    **_skin_options(skin, rest_frame, mesh, tube_radius, tube_sides, gizmos,
                                    curve))

    def _write(self, frames: Frames, json_path: PathLike = "", svg_path: PathLike = "",
               svg_rows: int = 4, svg_overlay: bool = False, plot_path: PathLike = "",
               plot_vertebra: str = "", gltf_path: PathLike = "", html_path: PathLike = "",
               fps: float = 24.0, z_up: bool = False, metres_per_unit: float = 1.0,
               jobs: int = 1, **skin: Any) -> None:
        # The frames are run afresh in a rig of their own, posed as this one, so that the file
        # holds what the runner writes for them (setup, frames, teardown and every warning).
        first, last = frame_range(frames, self.frames)
        try:
            with self._lock:
                self._native.write(first, last, json_path=file_path(json_path),
                                   svg_path=file_path(svg_path), svg_rows=svg_rows,
                                   svg_overlay=svg_overlay, plot_path=file_path(plot_path),
                                   plot_vertebra=plot_vertebra, gltf_path=file_path(gltf_path),
                                   html_path=file_path(html_path), fps=fps, z_up=z_up,
                                   metres_per_unit=metres_per_unit, jobs=_check_jobs(jobs),
                                   **skin)
        except _capi.CallError as error:
            if error.fault == _capi.FAULT_UNKNOWN_NAME:
                raise ValueError(f"write_plot(vertebra={plot_vertebra!r}): {error.message}") \
                    from None
            if error.status == _capi.BAD_SCENE:  # only the mesh file is read here
                raise OSError(error.message) from None
            failure = _usage_error(error)
            raise (ValueError(error.message) if isinstance(failure, (KeyError, TypeError))
                   else failure) from None

    def _with_nearest(self, name: str, message: str) -> str:
        nearest = difflib.get_close_matches(name, self.names(), n=3, cutoff=0.6)
        if not nearest:
            return f"{message}; no name of the scene is near it"
        return f"{message}; the nearest: " + ", ".join(f'"{n}"' for n in nearest)

    def __repr__(self) -> str:
        return (f"<zelvar.Rig {self.scene.name} with {self.plugin_name} {self.plugin_version}, "
                f"frames {self._native.first_frame} to {self._native.last_frame}>")


class _Transform(Dict[str, Any]):
    """Transform components by name, as set() and set_many() were given them."""
