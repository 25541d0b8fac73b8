# Resource pictures: a loader hit, loading a many-frame avatar image file, and
# evaluating many effect layers.
yx_bench(bench_resource_pictures SOURCES ${YX_ROOT}/bench/resource_pictures.cpp LIBS gfx)
