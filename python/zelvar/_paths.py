"""File paths as the package hands them to the runner's writers and loader."""

import os


def file_path(path):
    """``path`` (a str, bytes or path-like object) as the runner takes it.

    The runner's file calls end a path at its first NUL character, so a path holding one would
    name another file: it is refused with ValueError, as ``open()`` refuses it.
    """
    path = os.fspath(path)
    if ("\0" if isinstance(path, str) else b"\0") in path:
        raise ValueError(f"embedded null byte in the path {path!r}")
    return path
