"""Finds the zelvar Python package the add-on drives, relative to the add-on's own folder.

The build writes `_location.py` beside this file, naming the folders that may hold the package:
relative to the add-on as installed (`<prefix>/share/zelvar/blender/zelvar_blender` beside
`<prefix>/lib/python3.<minor>/dist-packages`), the add-on's own folder in the zip (which carries
the package inside), or the build tree's `python` folder in the build tree's copy. Without it,
or where none of them holds the package, the interpreter's own path is used.
"""

import importlib
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))


def package_folders():
    try:
        from ._location import PACKAGE_FOLDERS
    except ImportError:
        return []
    return [os.path.normpath(os.path.join(_HERE, folder)) for folder in PACKAGE_FOLDERS]


def zelvar_module():
    """The zelvar package, imported from the first folder that holds it."""
    if "zelvar" not in sys.modules:
        for folder in package_folders():
            if os.path.isfile(os.path.join(folder, "zelvar", "__init__.py")):
                if folder not in sys.path:
                    sys.path.insert(0, folder)
                break
    return importlib.import_module("zelvar")
