"""zelvar: the spine rig from Python.

Scenes in the rig runner's format (``Scene.load``, ``Scene.from_dict`` or built in code), rigs
running in a stand-in host of their own (``Rig``), frames as numpy arrays (``Frame``, or
``FrameBuffers`` filled in place), posing between frames (``Rig.set``) and writing what the
runner writes (``Rig.write_json``, ``Rig.write_svg``).

The package is pure Python over the rig library's C interface (libzelvar, through ctypes), for
every CPython from 3.8 on.
"""

from ._library import VERSION as __version__
from .errors import CommandError, PluginError, SceneError
from .frame import Frame
from .frame_buffers import FrameBuffers
from .rig import Rig, plugin_path
from .scene import Scene

__all__ = ["CommandError", "Frame", "FrameBuffers", "PluginError", "Rig", "Scene", "SceneError",
           "__version__", "plugin_path"]
