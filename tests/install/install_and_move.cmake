# Installs the build into TREE/staged and moves it to TREE/moved, then checks that the moved tree
# holds every part, that the public libraries carry their sonames (readelf -d), and that its
# program and plug-ins load sicppsdk from inside it.
#   cmake -DBUILD_DIR=... -DTREE=... -DPLUGINS="ZelvarSpline;Zelvar" -DBINDIR=bin -DLIBDIR=lib
#         -DPLUGINDIR=lib/zelvar -DINCLUDEDIR=include -DDATADIR=share -DMANDIR=share/man
#         -DVERSION=0.3.0 -DREADELF=readelf [-DREFERENCES=<path under the tree>;...]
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
set(sdk_library ${root}/${LIBDIR}/libsicppsdk.so.${VERSION})
set(sdk_soname libsicppsdk.so.${major})
string(REPLACE "." "\\." soname_pattern ${sdk_soname})
set(parts
  ${root}/${BINDIR}/zelvar-rig
  ${sdk_library}
  ${root}/${LIBDIR}/pkgconfig/sicppsdk.pc
  ${modules}
  ${root}/${INCLUDEDIR}/zelvar/sdk/scene/scene.h
  ${root}/${INCLUDEDIR}/zelvar/sdk/math/math.h
  ${root}/${LIBDIR}/cmake/Zelvar/ZelvarConfig.cmake
  ${root}/${LIBDIR}/cmake/Zelvar/ZelvarConfigVersion.cmake
  ${root}/${MANDIR}/man1/zelvar-rig.1
  ${root}/${MANDIR}/man1/zelvar-compare.1
  ${root}/${DATADIR}/bash-completion/completions/zelvar-rig
  ${root}/${DATADIR}/bash-completion/completions/zelvar-compare)
foreach(reference ${REFERENCES})
  list(APPEND parts ${root}/${reference})
endforeach()
foreach(part ${parts})
  if(NOT EXISTS ${part})
    message(FATAL_ERROR "the installed tree has no ${part}")
  endif()
endforeach()

# The library is one file; its soname links to it, and its link name to the soname.
foreach(link_and_target "${sdk_soname}|libsicppsdk.so.${VERSION}" "libsicppsdk.so|${sdk_soname}")
  string(REPLACE "|" ";" link_and_target ${link_and_target})
  list(GET link_and_target 0 link)
  list(GET link_and_target 1 expected)
  file(READ_SYMLINK ${root}/${LIBDIR}/${link} target)
  if(NOT target STREQUAL expected)
    message(FATAL_ERROR "${root}/${LIBDIR}/${link} links to \"${target}\", not to ${expected}")
  endif()
endforeach()

# readelf -d: the library's soname, which the program and the plug-ins ask for; plug-ins are
# modules, without a soname of their own.
function(dynamic_section file out)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE section RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${READELF} -d ${file} failed")
  endif()
  set(${out} "${section}" PARENT_SCOPE)
endfunction()
dynamic_section(${sdk_library} section)
if(NOT section MATCHES "\\(SONAME\\)[^\n]*\\[${soname_pattern}\\]")
  message(FATAL_ERROR "${sdk_library} has not the soname ${sdk_soname}:\n${section}")
endif()
foreach(user ${root}/${BINDIR}/zelvar-rig ${modules})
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

# Through their $ORIGIN run paths, the program and every plug-in find the moved tree's sicppsdk.
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${root}/${BINDIR}/zelvar-rig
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
