# Replay files: reading a 100 MiB recording beside a plain read of its bytes,
# and the receive path with and without a recording running.
yx_bench(bench_replay SOURCES ${YX_ROOT}/bench/replay.cpp LIBS net)
target_compile_definitions(bench_replay PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
if(TARGET game_protocol)
  add_dependencies(bench_replay game_protocol)
endif()
