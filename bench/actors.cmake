# The actor manager's frame: 500 walking actors with their sprites.
yx_bench(bench_actors SOURCES ${YX_ROOT}/bench/actors.cpp LIBS world)
