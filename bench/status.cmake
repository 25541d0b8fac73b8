# The state bar's frame update over every state slot, and a received chat
# line's item-link attachment decoded with its token rewrite.
if(TARGET world)
  yx_bench(bench_status SOURCES ${YX_ROOT}/bench/status.cpp LIBS world)
  target_compile_definitions(bench_status PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
endif()
