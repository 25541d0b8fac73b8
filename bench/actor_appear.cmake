# 200 other players coming into view through the appearance message.
yx_bench(bench_actor_appear SOURCES ${YX_ROOT}/bench/actor_appear.cpp LIBS net)
target_compile_definitions(bench_actor_appear PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
foreach(t game_maps game_protocol game_text_content game_tables)
  if(TARGET ${t})
    add_dependencies(bench_actor_appear ${t})
  endif()
endforeach()
