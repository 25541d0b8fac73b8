# Decoding an animated GIF and loading a many-frame sprite set.
yx_bench(bench_gfx SOURCES ${YX_ROOT}/bench/gfx.cpp LIBS gfx)
