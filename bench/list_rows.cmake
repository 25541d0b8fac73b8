# Hook 17 drawing a 20-row list against replaying the draw calls it made.
yx_bench(bench_list_rows SOURCES ${YX_ROOT}/bench/list_rows.cpp LIBS gameapi)
