# A 120-cell bag drawn through hook 17 on Kestrix against the same display
# calls replayed.
if(TARGET appshell)
  yx_bench(bench_slots SOURCES ${YX_ROOT}/bench/slots.cpp LIBS gameapi appshell)
  target_compile_definitions(bench_slots PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
  if(TARGET game_tables)
    add_dependencies(bench_slots game_tables)
  endif()
endif()
