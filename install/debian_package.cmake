# `cpack -G DEB` in the build folder: zelvar_<version>_<architecture>.deb, the installed tree
# under /usr. Its dependencies are dpkg-shlibdeps' (from the programs and libraries it holds),
# Debian's python3 of the module's minor version and python3-numpy for the Python package;
# Blender is suggested, for the add-on. debian_staging.cmake then lays the staged tree out as
# Debian's packages are (the Python package in /usr/lib/python3/dist-packages, man pages and
# the changelog compressed, the copyright file).
set(CPACK_PACKAGE_NAME zelvar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ZELVAR_AUTHOR}")
set(CPACK_PACKAGE_CONTACT "${ZELVAR_AUTHOR} <${ZELVAR_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quaternion spine rig plug-in with a stand-in host and runner")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A spine rig for an animation host: a curve, a base object and a target
object drive any number of vertebrae that follow the curve without
flipping, share a twist and stretch or squash against a rest length.
.
This package holds the plug-in libraries, the stand-in host SDK library
sicppsdk with its headers, CMake package and pkg-config file, the rig
runner zelvar-rig, zelvar-compare, the Python package zelvar, the
Blender add-on and the scene schema.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A 32-bit build (-m32 on amd64) makes an i386 package; its tests are the 64-bit build's.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELVAR_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# sicppsdk is in the package itself: dpkg-shlibdeps finds it in the staged library folder.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library folder's cache is renewed by dpkg's ldconfig trigger. (CPack also writes postinst
# and postrm scripts that call ldconfig; lintian warns of them, which is harmless.)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_STRIP_FILES ON)
if(ZELVAR_PYTHON_BUILT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.8), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS blender)
endif()

# Sphinx's scripts in the Python reference are Debian's own (libjs-sphinxdoc), linked to.
set(sphinx_scripts /usr/share/javascript/sphinxdoc/1.0)
if(TARGET docs-reference-python AND IS_DIRECTORY ${sphinx_scripts})
  set(CPACK_ZELVAR_SPHINX_SCRIPTS ${sphinx_scripts})
  if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ")
  endif()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-sphinxdoc")
endif()

# What debian_staging.cmake needs to know of the tree.
set(CPACK_ZELVAR_PYTHON_INSTALL_DIR "${ZELVAR_PYTHON_INSTALL_DIR}")
set(CPACK_ZELVAR_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
set(CPACK_ZELVAR_PLUGINDIR "${ZELVAR_INSTALL_PLUGINDIR}")
set(CPACK_ZELVAR_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_ZELVAR_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/zelvar")
set(CPACK_ZELVAR_CHANGELOG "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
include(CPack)
