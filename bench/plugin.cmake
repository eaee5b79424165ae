# One evaluation of a whole spine through the stand-in host and the built plug-in: the spline
# operator and one vertebra operator per vertebra, on a two-turn helix.
if(TARGET ZelvarSpline OR TARGET Zelvar)
  zelvar_benchmark(plugin_bench
    SOURCES plugin_bench.cpp ${PROJECT_SOURCE_DIR}/tests/plugin/spine_rig.cpp
    LIBS sicppsdk spine)
  # The same rig evaluated a given number of times, for callgrind's instruction counts.
  add_executable(plugin_evaluations plugin_evaluations.cpp
    ${PROJECT_SOURCE_DIR}/tests/plugin/spine_rig.cpp)
  target_link_libraries(plugin_evaluations PRIVATE sicppsdk spine)
  zelvar_strict(plugin_evaluations)
  foreach(library ZelvarSpline Zelvar)
    if(TARGET ${library})
      string(TOUPPER ${library} upper)
      foreach(program plugin_bench plugin_evaluations)
        target_compile_definitions(${program} PRIVATE ${upper}_LIBRARY="$<TARGET_FILE:${library}>")
        add_dependencies(${program} ${library})
      endforeach()
    endif()
  endforeach()
endif()
