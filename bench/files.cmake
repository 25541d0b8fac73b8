# Opening and reading small archive entries through the file manager, and
# record-table look-ups.
yx_bench(bench_files SOURCES ${YX_ROOT}/bench/files.cpp LIBS core)
