"""Rig scenes in the rig runner's format: loaded from a file, read from a dict or built in code."""

from __future__ import annotations

import copy
import json
import os
from typing import Any, Dict, Iterable, List, Optional, Sequence, Union

from . import _capi
from ._paths import file_path
from .errors import SceneError

# A path as the package takes it: a str or an os.PathLike.
PathLike = Union[str, "os.PathLike[str]"]
Components = Optional[Sequence[float]]
# The place the runner's reader gives to the scene's top-level keys.
_TOP_LEVEL = "scene"


def _plain(value: Any) -> Any:
    """numpy arrays and numbers as the lists and numbers JSON holds."""
    if hasattr(value, "tolist"):
        return value.tolist()
    raise TypeError(f"a value of type {type(value).__name__} cannot be part of a scene")


def _transform(translation: Components, rotation: Components, quaternion: Components,
               scaling: Components) -> Dict[str, Any]:
    keys = {"translation": translation, "rotation": rotation, "quaternion": quaternion,
            "scaling": scaling}
    return {key: value for key, value in keys.items() if value is not None}


class Scene:
    """A rig scene: objects, curves, property sets, blobs, commands and the frames to evaluate.

    Every scene is read by the runner's own strict reader before a rig is built from it, so a
    scene made in code fails with the same messages as a scene file (``SceneError``).
    """

    def __init__(self, name: str = "scene", description: Optional[str] = None) -> None:
        self.name = name
        self._data: Dict[str, Any] = {}
        if description is not None:
            self._data["description"] = description
        # the scene as the reader read it, while it is unchanged
        self._read: Optional[_capi.Scene] = None

    @classmethod
    def load(cls, path: PathLike) -> Scene:
        """Reads the scene file at ``path``; the scene is named by the path as given."""
        name = file_path(path)
        # The runner's reader opens the file, so that what it refuses (a folder, a file beyond
        # its size limit) is refused here with its message.
        try:
            read = _capi.Scene.read_file(name)
        except _capi.SceneFailure as error:
            raise SceneError(error.place, error.detail, error.message, error.position) from None
        scene = cls(name)
        with open(name, "rb") as file:
            scene._data = json.loads(file.read())
        scene._read = read
        return scene

    @classmethod
    def from_dict(cls, data: Dict[str, Any], name: str = "scene") -> Scene:
        """The scene that ``data`` (a dict as json.load gives for a scene file) describes."""
        scene = cls(name)
        scene._data = copy.deepcopy(data)
        scene.check()
        return scene

    def to_dict(self) -> Dict[str, Any]:
        """The scene as a dict in the scene file's format (a copy)."""
        return copy.deepcopy(self._data)

    def save(self, path: PathLike) -> None:
        """Writes the scene as a scene file."""
        with open(path, "w", encoding="utf-8") as file:
            json.dump(self._data, file, indent=2, default=_plain)
            file.write("\n")

    def check(self) -> None:
        """Reads the scene as the runner would; raises SceneError where it would fail."""
        self._description()

    @property
    def frames(self) -> range:
        """The frames a rig of this scene evaluates by default, as a range."""
        read = self._description()
        return range(read.first_frame, read.last_frame + 1)

    @frames.setter
    def frames(self, frames: Union[range, int, Dict[str, int]]) -> None:
        if isinstance(frames, range):
            if frames.step != 1 or len(frames) == 0:
                raise ValueError("frames take a range of step 1 that is not empty")
            frames = {"first": frames.start, "last": frames.stop - 1}
        self._change()["frames"] = frames

    def add_object(self, name: str, translation: Components = None, rotation: Components = None,
                   quaternion: Components = None, scaling: Components = None) -> Scene:
        """Adds a 3D object; rotation is XYZ Euler degrees, quaternion x, y, z, w."""
        record = {"name": name, **_transform(translation, rotation, quaternion, scaling)}
        self._change().setdefault("objects", []).append(record)
        return self

    def add_curve(self, name: str, points: Sequence[Sequence[float]], degree: int = 3,
                  weights: Optional[Sequence[float]] = None,
                  knots: Optional[Sequence[float]] = None, translation: Components = None,
                  rotation: Components = None, quaternion: Components = None,
                  scaling: Components = None) -> Scene:
        """Adds a curve object holding one NURBS curve of the control ``points``: the curve
        follows them without passing through them, except the end points of the default
        (clamped) knots."""
        record: Dict[str, Any] = {"name": name, "degree": degree, "points": points}
        if weights is not None:
            record["weights"] = weights
        if knots is not None:
            record["knots"] = knots
        record.update(_transform(translation, rotation, quaternion, scaling))
        self._change().setdefault("curves", []).append(record)
        return self

    def add_properties(self, owner: str, name: str, parameters: Dict[str, Any]) -> Scene:
        """Adds the property set ``<owner>.<name>`` with ``parameters`` (name: value)."""
        record = {"owner": owner, "name": name, "parameters": parameters}
        self._change().setdefault("properties", []).append(record)
        return self

    def add_blob(self, owner: str, name: str, data: bytes = b"") -> Scene:
        """Adds the user-data blob ``<owner>.<name>``, holding ``data`` (bytes)."""
        record: Dict[str, Any] = {"owner": owner, "name": name}
        if data:
            record["bytes"] = bytes(data).hex()
        self._change().setdefault("blobs", []).append(record)
        return self

    def add_command(self, command: str, arguments: Iterable[str],
                    parameters: Optional[Dict[str, Any]] = None) -> Scene:
        """Adds a command run once before the first frame; ``parameters`` set its operator's."""
        record: Dict[str, Any] = {"command": command, "arguments": list(arguments)}
        if parameters:
            record["parameters"] = parameters
        self._change().setdefault("commands", []).append(record)
        return self

    def add_vertebrae(self, count: int, curve: str, blob: str, properties: str,
                      placement: str = "percentage", prefix: Optional[str] = None,
                      start: Optional[float] = None, end: Optional[float] = None) -> Scene:
        """Adds a chain of ``count`` vertebrae along ``curve`` (the scene file's short form).

        ``placement`` is "percentage" (spread evenly from ``start`` to ``end``, default 0 to
        100) or "id" (each vertebra's ID is its index).
        """
        record: Dict[str, Any] = {"count": count, "curve": curve, "blob": blob,
                                  "properties": properties, "placement": placement}
        for key, value in (("prefix", prefix), ("from", start), ("to", end)):
            if value is not None:
                record[key] = value
        data = self._change()
        chains = data.get("vertebrae")
        if chains is None:
            data["vertebrae"] = record
        elif isinstance(chains, list):
            chains.append(record)
        else:
            data["vertebrae"] = [chains, record]
        return self

    def _change(self) -> Dict[str, Any]:
        self._read = None
        return self._data

    def _description(self) -> _capi.Scene:
        if self._read is None:
            try:
                text = json.dumps(self._data, allow_nan=False, default=_plain)
            except (TypeError, ValueError) as error:
                raise SceneError("", str(error), f"{self.name}: {error}") from None
            self._read = _read_text(text, self.name)
        return self._read

    def __repr__(self) -> str:
        return f"<zelvar.Scene {self.name}>"


def _read_text(text: str, name: str) -> _capi.Scene:
    # The text is made from the scene's dict: a line and column in it would point at nothing the
    # user wrote, so the errors name the place alone.
    try:
        read = _capi.Scene.read_text(text, name, positions=False)
    except _capi.SceneFailure as error:
        place, message, line, position = error.place, error.detail, error.message, error.position
        if place == _TOP_LEVEL:
            # The reader names the top of a file "scene"; a scene made in Python is named by its
            # own name, which the line already starts with.
            place, line = "", f"{name}: {message}"
        raise SceneError(place, message, line, position) from None
    return read
