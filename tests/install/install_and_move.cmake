# Installs the build into TREE/staged and moves it to TREE/moved, then checks that the moved tree
# holds every part, that the public libraries carry their sonames (readelf -d), and that its
# program and plug-ins load sicppsdk from inside it.
#   cmake -DBUILD_DIR=... -DTREE=... -DPLUGINS="ZelvarSpline;Zelvar" -DBINDIR=bin -DLIBDIR=lib
#         -DPLUGINDIR=lib/zelvar -DINCLUDEDIR=include -DDATADIR=share -DMANDIR=share/man
#         -DVERSION=0.3.0 -DREADELF=readelf -DPUBLIC_LIBRARIES="sicppsdk;zelvar"
#         [-DREFERENCES=<path under the tree>;...]
#         -P install_and_move.cmake
file(REMOVE_RECURSE ${TREE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${TREE}/staged
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(RENAME ${TREE}/staged ${TREE}/moved)
set(root ${TREE}/moved)

set(modules "")
foreach(plugin ${PLUGINS})
  list(APPEND modules ${root}/${PLUGINDIR}/${plugin}.so)
endforeach()
string(REGEX MATCH "^[0-9]+" major ${VERSION})
set(sdk_soname libsicppsdk.so.${major})
string(REPLACE "." "\\." soname_pattern ${sdk_soname})
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
set(parts
  ${root}/${BINDIR}/zelvar-rig
  ${modules}
  ${root}/${INCLUDEDIR}/zelvar/sdk/scene/scene.h
  ${root}/${INCLUDEDIR}/zelvar/sdk/math/math.h
  ${root}/${LIBDIR}/cmake/Zelvar/ZelvarConfig.cmake
  ${root}/${LIBDIR}/cmake/Zelvar/ZelvarConfigVersion.cmake
  ${root}/${MANDIR}/man1/zelvar-rig.1
  ${root}/${MANDIR}/man1/zelvar-compare.1
  ${root}/${MANDIR}/man1/zelvar-merge.1
  ${root}/${DATADIR}/bash-completion/completions/zelvar-rig
  ${root}/${DATADIR}/bash-completion/completions/zelvar-compare
  ${root}/${DATADIR}/bash-completion/completions/zelvar-merge)
foreach(name ${PUBLIC_LIBRARIES})
  list(APPEND parts ${root}/${LIBDIR}/lib${name}.so.${VERSION} ${root}/${LIBDIR}/pkgconfig/${name}.pc)
endforeach()
if(zelvar IN_LIST PUBLIC_LIBRARIES)
  list(APPEND parts ${root}/${INCLUDEDIR}/zelvar/zelvar.h)
endif()
foreach(reference ${REFERENCES})
  list(APPEND parts ${root}/${reference})
endforeach()
foreach(part ${parts})
  if(NOT EXISTS ${part})
    message(FATAL_ERROR "the installed tree has no ${part}")
  endif()
endforeach()

# Each public library is one file; its soname links to it, and its link name to the soname.
foreach(name ${PUBLIC_LIBRARIES})
  foreach(link_and_target "lib${name}.so.${major}|lib${name}.so.${VERSION}"
                          "lib${name}.so|lib${name}.so.${major}")
    string(REPLACE "|" ";" link_and_target ${link_and_target})
    list(GET link_and_target 0 link)
    list(GET link_and_target 1 expected)
    file(READ_SYMLINK ${root}/${LIBDIR}/${link} target)
    if(NOT target STREQUAL expected)
      message(FATAL_ERROR "${root}/${LIBDIR}/${link} links to \"${target}\", not to ${expected}")
    endif()
  endforeach()
endforeach()

# readelf -d: each public library's soname; sicppsdk's is what the program, the C interface and
# the plug-ins ask for; plug-ins are modules, without a soname of their own.
function(dynamic_section file out)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE section RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${READELF} -d ${file} failed")
  endif()
  set(${out} "${section}" PARENT_SCOPE)
endfunction()
foreach(name ${PUBLIC_LIBRARIES})
  set(library ${root}/${LIBDIR}/lib${name}.so.${VERSION})
  dynamic_section(${library} section)
  if(NOT section MATCHES "\\(SONAME\\)[^\n]*\\[lib${name}\\.so\\.${major}\\]")
    message(FATAL_ERROR "${library} has not the soname lib${name}.so.${major}:\n${section}")
  endif()
endforeach()
set(sdk_users ${root}/${BINDIR}/zelvar-rig ${modules})
if(zelvar IN_LIST PUBLIC_LIBRARIES)
  list(APPEND sdk_users ${root}/${LIBDIR}/libzelvar.so.${VERSION})
endif()
foreach(user ${sdk_users})
  dynamic_section(${user} section)
  if(NOT section MATCHES "\\(NEEDED\\)[^\n]*\\[${soname_pattern}\\]")
    message(FATAL_ERROR "${user} does not ask for ${sdk_soname}:\n${section}")
  endif()
endforeach()
foreach(module ${modules})
  dynamic_section(${module} section)
  if(section MATCHES "\\(SONAME\\)")
    message(FATAL_ERROR "the plug-in ${module} has a soname:\n${section}")
  endif()
endforeach()

# Through their $ORIGIN run paths, the program, the C interface and every plug-in find the moved
# tree's sicppsdk.
set(c_interface "")
if(zelvar IN_LIST PUBLIC_LIBRARIES)
  set(c_interface ${root}/${LIBDIR}/libzelvar.so.${major})
endif()
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${root}/${BINDIR}/zelvar-rig
  LIBRARIES ${c_interface}
  MODULES ${modules}
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  PRE_INCLUDE_REGEXES "sicppsdk"
  PRE_EXCLUDE_REGEXES ".*")
set(libraries "")
foreach(library ${resolved})
  cmake_path(NORMAL_PATH library)
  list(APPEND libraries ${library})
endforeach()
list(REMOVE_DUPLICATES libraries)
if(NOT libraries STREQUAL "${root}/${LIBDIR}/${sdk_soname}" OR unresolved)
  message(FATAL_ERROR "sicppsdk resolves to \"${libraries}\" (unresolved: \"${unresolved}\"), "
                      "not to ${root}/${LIBDIR}/${sdk_soname}")
endif()
