# The hover tooltip of the richest demo equipment, built every frame.
yx_bench(bench_tooltips SOURCES ${YX_ROOT}/bench/tooltips.cpp LIBS gameapi)
target_compile_definitions(bench_tooltips PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
if(TARGET game_tables)
  add_dependencies(bench_tooltips game_tables)
endif()
