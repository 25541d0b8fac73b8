# Entering the demo town: the map with its companions, labels, walk grid,
# region map and object and sound slots.
yx_bench(bench_map_entry SOURCES ${YX_ROOT}/bench/map_entry.cpp LIBS world)
target_compile_definitions(bench_map_entry PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
if(TARGET game_maps)
  add_dependencies(bench_map_entry game_maps game_text_content)
endif()
