# The world model's per-frame look-ups: skills, item descriptions, bag space.
yx_bench(bench_world SOURCES ${YX_ROOT}/bench/world.cpp LIBS world)
