# Runs a scene through the moved tree's zelvar-rig and through the build's, with the same
# --plugin arguments (none: the default plug-in), and compares their JSON reports, the plug-in's
# file apart.
#   cmake -DMOVED_RIG=... -DBUILT_RIG=... -DSCENE=... -DOUT=... [-DPLUGIN=Zelvar] -P compare_moved_run.cmake
set(plugin_arguments "")
if(PLUGIN)
  set(plugin_arguments --plugin ${PLUGIN})
endif()
file(MAKE_DIRECTORY ${OUT})
foreach(rig MOVED BUILT)
  execute_process(COMMAND ${${rig}_RIG} ${SCENE} ${plugin_arguments} --quiet
                          --json ${OUT}/${rig}.json
                  RESULT_VARIABLE code ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${${rig}_RIG} ${SCENE} ${plugin_arguments} exited with ${code}:\n${errors}")
  endif()
  file(READ ${OUT}/${rig}.json report)
  string(JSON report REMOVE "${report}" plugin file)
  set(${rig}_REPORT "${report}")
endforeach()
if(NOT MOVED_REPORT STREQUAL BUILT_REPORT)
  message(FATAL_ERROR "the moved tree's report ${OUT}/MOVED.json differs from the build's "
                      "${OUT}/BUILT.json")
endif()
