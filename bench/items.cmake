# The item cooldown overlay: 200 bag icons asked and drawn on Kestrix.
if(TARGET featureitems)
  yx_bench(bench_items SOURCES ${YX_ROOT}/bench/items.cpp LIBS featureitems)
  target_compile_definitions(bench_items PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
endif()
