# Curve evaluation by percentage of arc length, the arc length, and the build of the table.
zelvar_benchmark(curves_bench SOURCES curves_bench.cpp LIBS host_geometry)
