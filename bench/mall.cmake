# The mall's catalogue merge and the per-frame goods lookups of its slots.
if(TARGET featuremall)
  yx_bench(bench_mall SOURCES ${YX_ROOT}/bench/mall.cpp LIBS featuremall featureitems featuresocial featurebase gameapi net)
endif()
