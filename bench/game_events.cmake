# Game events and chat lines against a bare FireUiEvent of the same arguments.
yx_bench(bench_game_events SOURCES ${YX_ROOT}/bench/game_events.cpp LIBS gameapi)
