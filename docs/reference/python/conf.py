"""Sphinx configuration of the zelvar package's reference: autodoc from the public modules'
docstrings; `sphinx-build -b doctest` runs the examples in them from the checkout's root, where
the example scenes are. The package is imported from PYTHONPATH (the build's)."""

import os

import zelvar

project = "zelvar"
author = os.environ.get("ZELVAR_AUTHOR", "Zelvar Rigging Team")
release = version = zelvar.__version__
extensions = ["sphinx.ext.autodoc", "sphinx.ext.doctest"]
# Documented as they are imported (zelvar.Rig), in the order of the source.
autodoc_member_order = "bysource"
autodoc_typehints = "description"
add_module_names = False
html_theme = "alabaster"
html_show_sourcelink = False
html_copy_source = False
# The examples name scenes as the README does, from the checkout's root.
doctest_global_setup = (
    "import os\n"
    "import zelvar\n"
    f"os.chdir({os.environ.get('ZELVAR_SOURCE_DIR', os.getcwd())!r})\n")
