# Run by CPack's DEB generator on the staged tree (CPACK_PRE_BUILD_SCRIPTS), before it is packed:
# lays it out as Debian's own packages are, where the relocatable tree differs.
# - The Python package moves to /usr/lib/python3/dist-packages, where Debian's python3 finds it,
#   and its copies of the libraries (libzelvar, sicppsdk) and the plug-ins become links to those in
#   /usr/lib: one copy each.
# - The Blender add-on looks for the package there.
# - The Python reference's scripts are links to Debian's libjs-sphinxdoc.
# - Man pages and the changelog are compressed (gzip -9n), shared libraries are not executable.
# - /usr/share/doc/zelvar holds the copyright file and the changelog.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${usr}/bin)
  message(FATAL_ERROR "debian_staging.cmake: no staged tree at ${usr}")
endif()

function(relative_link target link)
  get_filename_component(folder ${link} DIRECTORY)
  file(RELATIVE_PATH relative ${folder} ${target})
  file(REMOVE ${link})
  file(CREATE_LINK ${relative} ${link} SYMBOLIC)
endfunction()

# The Python package.
set(debian_python ${usr}/lib/python3/dist-packages)
set(package ${usr}/${CPACK_ZELVAR_PYTHON_INSTALL_DIR}/zelvar)
if(IS_DIRECTORY ${package} AND NOT package STREQUAL "${debian_python}/zelvar")
  file(MAKE_DIRECTORY ${debian_python})
  file(RENAME ${package} ${debian_python}/zelvar)
  set(package ${debian_python}/zelvar)
  # Remove the folders left empty, up to /usr/lib.
  get_filename_component(folder ${usr}/${CPACK_ZELVAR_PYTHON_INSTALL_DIR} ABSOLUTE)
  while(NOT folder STREQUAL "${usr}/lib" AND NOT folder STREQUAL "${usr}")
    file(GLOB left ${folder}/*)
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE ${folder})
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
endif()
if(IS_DIRECTORY ${package})
  file(GLOB bundled RELATIVE ${package} ${package}/lib*.so.* ${package}/plugins/*.so)
  foreach(file ${bundled})
    get_filename_component(name ${file} NAME)
    if(file MATCHES "^plugins/")
      set(installed ${usr}/${CPACK_ZELVAR_PLUGINDIR}/${name})
    else()
      set(installed ${usr}/${CPACK_ZELVAR_LIBDIR}/${name})
    endif()
    if(EXISTS ${installed})
      relative_link(${installed} ${package}/${file})
    endif()
  endforeach()
endif()

# The Blender add-on finds the package by its path from the add-on's folder (_location.py).
file(GLOB_RECURSE locations ${usr}/share/*/_location.py)
foreach(location ${locations})
  file(READ ${location} text)
  if(IS_DIRECTORY ${package} AND text MATCHES "PACKAGE_FOLDERS = ")
    get_filename_component(addon ${location} DIRECTORY)
    file(RELATIVE_PATH folder ${addon} ${debian_python})
    string(REGEX REPLACE "PACKAGE_FOLDERS = [^\n]*" "PACKAGE_FOLDERS = [\"${folder}\"]" text
           "${text}")
    file(WRITE ${location} "${text}")
  endif()
endforeach()

# The Python reference's scripts: links to those of Debian's libjs-sphinxdoc, as Debian's own
# packages of Sphinx documents have them.
if(CPACK_ZELVAR_SPHINX_SCRIPTS)
  file(GLOB_RECURSE scripts ${usr}/${CPACK_ZELVAR_DOCDIR}/*.js)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME)
    set(debian_script ${CPACK_ZELVAR_SPHINX_SCRIPTS}/${name})
    set(same NO)
    if(script MATCHES "/_static/" AND EXISTS ${debian_script})
      file(SHA256 ${script} ours)
      file(SHA256 ${debian_script} theirs)
      if(ours STREQUAL theirs)
        set(same YES)
      endif()
    endif()
    # Only a script the same as Debian's: one Sphinx writes for this reference stays.
    if(same)
      relative_link(${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_ZELVAR_SPHINX_SCRIPTS}/${name}
                    ${script})
    endif()
  endforeach()
endif()

# Shared libraries are read, not run.
file(GLOB_RECURSE libraries LIST_DIRECTORIES false ${usr}/*.so ${usr}/*.so.*)
foreach(library ${libraries})
  if(NOT IS_SYMLINK ${library})
    file(CHMOD ${library} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()

function(compress file)
  execute_process(COMMAND gzip -9n -f ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()
file(GLOB_RECURSE man_pages ${usr}/${CPACK_ZELVAR_MANDIR}/*.[0-9])
foreach(page ${man_pages})
  compress(${page})
endforeach()

# The release's date is the changelog's ("## [0.3.0] - 2027-01-03"); an unreleased version has
# none, and takes the date of the package's making.
file(READ ${CPACK_ZELVAR_CHANGELOG} changes)
string(TIMESTAMP day "%Y-%m-%d" UTC)
string(REGEX MATCH "## \\[${CPACK_PACKAGE_VERSION}\\] - ([0-9]+-[0-9]+-[0-9]+)" released "${changes}")
if(released)
  set(day ${CMAKE_MATCH_1})
endif()
execute_process(COMMAND date -u -R -d "${day}" OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
string(SUBSTRING ${day} 0 4 year)

# The copyright file (Debian's machine-readable form) and the changelog of a native package.
set(doc ${usr}/${CPACK_ZELVAR_DOCDIR})
file(MAKE_DIRECTORY ${doc})
file(WRITE ${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
Source: ${CPACK_DEBIAN_PACKAGE_HOMEPAGE}

Files: *
Copyright: ${year} ${CPACK_PACKAGE_VENDOR}
License: Apache-2.0
 On Debian systems, the full text of the Apache License, Version 2.0, is in
 /usr/share/common-licenses/Apache-2.0.
")
file(WRITE ${doc}/changelog
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}; what changed is in the project's CHANGELOG.md.

 -- ${CPACK_PACKAGE_CONTACT}  ${date}
")
compress(${doc}/changelog)
