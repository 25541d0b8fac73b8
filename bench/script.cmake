# DoString of typical UI event statements (events per second).
yx_bench(bench_script SOURCES ${YX_ROOT}/bench/script.cpp LIBS uiscript)
