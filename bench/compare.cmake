# Comparing two long reports side by side, each read on its own thread.
if(TARGET zelvar_compare)
  zelvar_benchmark(compare_bench SOURCES compare_bench.cpp LIBS zelvar_compare zelvar_outputs)
endif()
