# Building a rig of many vertebrae: the scene built, the plug-in's commands run and the first
# frame evaluated, where the host finds its order of evaluation.
if(TARGET ZelvarSpline AND TARGET zelvar_runner)
  zelvar_benchmark(rig_build_bench SOURCES rig_build_bench.cpp LIBS zelvar_runner)
  target_compile_definitions(rig_build_bench PRIVATE
    ZELVARSPLINE_LIBRARY="$<TARGET_FILE:ZelvarSpline>")
  add_dependencies(rig_build_bench ZelvarSpline)
endif()
