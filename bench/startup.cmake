# Start-up to the first presented frame on the demo game folder, and the cost
# of a static screen after it (run under Xvfb).
yx_bench(bench_startup SOURCES ${YX_ROOT}/bench/startup.cpp LIBS appshell uiclasses)
target_compile_definitions(bench_startup PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
if(TARGET game)
  add_dependencies(bench_startup game)
endif()
