# Installs the build into TREE/staged and moves it to TREE/moved, then checks that the moved tree
# holds every part and that its program and plug-ins load sicppsdk from inside it.
#   cmake -DBUILD_DIR=... -DTREE=... -DPLUGINS="ZelvarSpline;Zelvar" -DBINDIR=bin -DLIBDIR=lib
#         -DPLUGINDIR=lib/zelvar -DINCLUDEDIR=include -DDATADIR=share -DMANDIR=share/man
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
set(parts
  ${root}/${BINDIR}/zelvar-rig
  ${root}/${LIBDIR}/libsicppsdk.so
  ${root}/${LIBDIR}/libzelvar.so.0
  ${root}/${INCLUDEDIR}/zelvar/zelvar.h
  ${root}/${LIBDIR}/pkgconfig/zelvar.pc
  ${modules}
  ${root}/${INCLUDEDIR}/zelvar/sdk/scene/scene.h
  ${root}/${INCLUDEDIR}/zelvar/sdk/math/math.h
  ${root}/${LIBDIR}/cmake/Zelvar/ZelvarConfig.cmake
  ${root}/${LIBDIR}/cmake/Zelvar/ZelvarConfigVersion.cmake
  ${root}/${MANDIR}/man1/zelvar-rig.1
  ${root}/${DATADIR}/bash-completion/completions/zelvar-rig)
foreach(part ${parts})
  if(NOT EXISTS ${part})
    message(FATAL_ERROR "the installed tree has no ${part}")
  endif()
endforeach()

# Through their $ORIGIN run paths, the program, the C interface and every plug-in find the moved
# tree's sicppsdk.
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${root}/${BINDIR}/zelvar-rig
  LIBRARIES ${root}/${LIBDIR}/libzelvar.so.0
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
if(NOT libraries STREQUAL "${root}/${LIBDIR}/libsicppsdk.so" OR unresolved)
  message(FATAL_ERROR "sicppsdk resolves to \"${libraries}\" (unresolved: \"${unresolved}\"), "
                      "not to ${root}/${LIBDIR}/libsicppsdk.so")
endif()
