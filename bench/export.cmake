# The glTF asset of a long run: keeping its samples, then writing the binary asset.
zelvar_benchmark(export_bench SOURCES export_bench.cpp LIBS zelvar_runner)
