# One evaluation of a whole spine through the stand-in host and the built plug-in: the spline
# operator and one vertebra operator per vertebra, on a two-turn helix.
if(TARGET ZelvarSpline OR TARGET Zelvar)
  zelvar_benchmark(plugin_bench
    SOURCES plugin_bench.cpp ${PROJECT_SOURCE_DIR}/tests/plugin/spine_rig.cpp
    LIBS sicppsdk spine)
  foreach(library ZelvarSpline Zelvar)
    if(TARGET ${library})
      string(TOUPPER ${library} upper)
      target_compile_definitions(plugin_bench PRIVATE ${upper}_LIBRARY="$<TARGET_FILE:${library}>")
      add_dependencies(plugin_bench ${library})
    endif()
  endforeach()
endif()
