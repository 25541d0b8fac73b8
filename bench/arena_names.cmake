# The arena's name colours: IsInArenaRoom and ArenaSlotByName for 200 players.
yx_bench(bench_arena_names SOURCES ${YX_ROOT}/bench/arena_names.cpp LIBS featuresocial featurebase)
target_compile_definitions(bench_arena_names PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
