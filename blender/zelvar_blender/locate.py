"""Finds the zelvar Python package the add-on drives, relative to the add-on's own folder, and
says why it cannot be loaded where it cannot.

The build writes `_location.py` beside this file, naming the folders that may hold the package:
relative to the add-on as installed (`<prefix>/share/zelvar/blender/addons/zelvar_blender` beside
`<prefix>/lib/python3.<minor>/dist-packages`), the add-on's own folder in the zip (which carries
the package inside), or the build tree's `python` folder in the build tree's copy. Without it,
or where none of them holds the package, the interpreter's own path is used. The add-on's folder
is taken with symbolic links resolved, so that a link to it (in a script folder of Blender's, say)
finds the package where the add-on really is.
"""

import glob
import importlib
import os
import re
import sys

_HERE = os.path.dirname(os.path.realpath(__file__))


def package_folders():
    try:
        from ._location import PACKAGE_FOLDERS
    except ImportError:
        return []
    return [os.path.normpath(os.path.join(_HERE, folder)) for folder in PACKAGE_FOLDERS]


def _python_of(tag):
    """"3.11" of a compiled module's tag such as "cpython-311"."""
    digits = tag[len("cpython-"):]
    return f"{digits[0]}.{digits[1:]}"


def why_not_loadable(folder, error):
    """Why the zelvar package (in `folder`, or None when none was found) failed to import with
    `error`, in words a rigger can act on."""
    text = str(error)
    running = f"{sys.version_info.major}.{sys.version_info.minor}"
    needed = re.search(r"version `((GLIBC|GLIBCXX|CXXABI)_[0-9.]+)' not found", text)
    if needed:
        library = {"GLIBC": "the C library (glibc)", "GLIBCXX": "the C++ library (libstdc++)",
                   "CXXABI": "the C++ library (libstdc++)"}[needed.group(2)]
        return (f"its compiled part needs {library} of version {needed.group(1)}, which this "
                f"system lacks: {text}")
    if folder is None:
        return f"it is found neither beside the add-on nor on Python's path: {text}"
    built = sorted({_python_of(m.group(1)) for path in glob.glob(
        os.path.join(folder, "zelvar", "*.cpython-*.so"))
        for m in [re.search(r"\.(cpython-\d+)", os.path.basename(path))] if m})
    if built and running not in built:
        return (f"it is built for Python {', '.join(built)}, this Blender runs Python {running} "
                f"({os.path.join(folder, 'zelvar')})")
    return f"{text} ({os.path.join(folder, 'zelvar')})"


def zelvar_module(folders=None):
    """The zelvar package, imported from the first folder that holds it (of `folders`, by
    default the build's); ImportError saying why where it cannot be loaded."""
    if "zelvar" in sys.modules:
        return sys.modules["zelvar"]
    found = None
    for folder in package_folders() if folders is None else folders:
        if os.path.isfile(os.path.join(folder, "zelvar", "__init__.py")):
            if folder not in sys.path:
                sys.path.insert(0, folder)
            found = folder
            break
    try:
        return importlib.import_module("zelvar")
    except Exception as error:  # a library that fails to load raises OSError, not ImportError
        raise ImportError(why_not_loadable(found, error)) from error
