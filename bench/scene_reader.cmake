# Reading a scene file: the parse, the check for repeated keys and, for a broken scene, finding
# the line and column of its fault.
zelvar_benchmark(scene_reader_bench SOURCES scene_reader_bench.cpp LIBS zelvar_scene_reader)
