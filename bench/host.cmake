# The stand-in host's own cost: evaluating operators through the SDK facade, resolving names and
# reading parameters. Uses the host tests' fixture plug-in, so it needs the tests built.
if(TARGET fixture_plugin)
  zelvar_benchmark(host_bench SOURCES host_bench.cpp LIBS sicppsdk)
  target_compile_definitions(host_bench PRIVATE FIXTURE_PLUGIN="$<TARGET_FILE:fixture_plugin>")
  add_dependencies(host_bench fixture_plugin)
endif()
