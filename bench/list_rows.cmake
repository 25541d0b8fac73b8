# Hook 17 drawing a 20-row family member list on Kestrix against replaying
# the display calls it made.
if(TARGET appshell)
  yx_bench(bench_list_rows SOURCES ${YX_ROOT}/bench/list_rows.cpp LIBS gameapi appshell)
  target_compile_definitions(bench_list_rows PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
  if(TARGET game_tables)
    add_dependencies(bench_list_rows game_tables)
  endif()
endif()
