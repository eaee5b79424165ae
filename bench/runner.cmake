# The rig runner per frame next to the evaluation alone, on a keyed spine whose curve moves.
if(TARGET ZelvarSpline AND TARGET zelvar_runner)
  zelvar_benchmark(runner_bench SOURCES runner_bench.cpp LIBS zelvar_runner)
  target_compile_definitions(runner_bench PRIVATE
    ZELVARSPLINE_LIBRARY="$<TARGET_FILE:ZelvarSpline>")
  add_dependencies(runner_bench ZelvarSpline)
endif()
