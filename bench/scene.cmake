# Ordering the draw list of a busy frame.
yx_bench(bench_scene SOURCES ${YX_ROOT}/bench/scene.cpp LIBS gfx)
