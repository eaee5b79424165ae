# The spine mathematics on its own: one spline evaluation and one vertebra placement.
zelvar_benchmark(spine_bench SOURCES spine_bench.cpp LIBS spine sdk_math)
