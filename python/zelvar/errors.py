"""The errors the zelvar package raises, each carrying what the rig runner would print."""

from __future__ import annotations


class SceneError(ValueError):
    """A scene that is malformed or does not describe a buildable rig.

    ``place`` is where in the scene ("objects[1].rotation", "3:14" for a line and column of the
    file, empty for the scene as a whole), ``message`` what was wrong there; ``str(error)`` is the
    runner's whole line, starting with the scene's name.
    """

    def __init__(self, place: str, message: str, line: str) -> None:
        super().__init__(line)
        self.place = place
        self.message = message


class PluginError(OSError):
    """A plug-in library that does not load (its path and the loader's message given)."""


class CommandError(RuntimeError):
    """A command of the scene that the plug-in did not register, or one that cannot run."""
