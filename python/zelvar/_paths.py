"""File paths as the package hands them to the runner's writers and loader."""

from __future__ import annotations

import os
from typing import Union, overload


@overload
def file_path(path: Union[str, "os.PathLike[str]"]) -> str: ...
@overload
def file_path(path: Union[bytes, "os.PathLike[bytes]"]) -> bytes: ...


def file_path(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
              ) -> Union[str, bytes]:
    """``path`` (a str, bytes or path-like object) as the runner takes it.

    The runner's file calls end a path at its first NUL character, so a path holding one would
    name another file: it is refused with ValueError, as ``open()`` refuses it.
    """
    name = os.fspath(path)
    if (isinstance(name, str) and "\0" in name) or (isinstance(name, bytes) and b"\0" in name):
        raise ValueError(f"embedded null byte in the path {name!r}")
    return name
