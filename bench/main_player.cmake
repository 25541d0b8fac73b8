# The main player on the demo town: a walk path request and a world frame's
# update with 500 actors.
yx_bench(bench_main_player SOURCES ${YX_ROOT}/bench/main_player.cpp LIBS world)
target_compile_definitions(bench_main_player PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
foreach(t game_maps game_text_content game_tables)
  if(TARGET ${t})
    add_dependencies(bench_main_player ${t})
  endif()
endforeach()
