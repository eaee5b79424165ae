"""The errors the zelvar package raises, each carrying what the rig runner would print."""

from __future__ import annotations

from typing import Optional, Tuple


class SceneError(ValueError):
    """A scene that is malformed or does not describe a buildable rig.

    ``place`` is where in the scene ("objects[1].rotation"; empty for malformed JSON and for the
    scene as a whole), ``message`` what was wrong there, ``position`` the (line, column) in the
    scene file, both from 1, or None (a scene read from a dict, or a file that cannot be read);
    ``str(error)`` is the runner's whole line, starting with the scene's name.
    """

    def __init__(self, place: str, message: str, line: str,
                 position: Optional[Tuple[int, int]] = None) -> None:
        super().__init__(line)
        self.place = place
        self.message = message
        self.position = position


class PluginError(OSError):
    """A plug-in library that does not load (its path and the loader's message given), or an entry
    point of the plug-in that threw (named, with the library and what was thrown): the rig then
    raises it on every further call, its plug-in's state unknown."""


class CommandError(RuntimeError):
    """A command of the scene that the plug-in did not register, or one that cannot run."""
