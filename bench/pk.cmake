# PK and fight teams: the tournament list of 1000 rows sorted and searched,
# and the name colour and attack check asked for 200 players a frame.
yx_bench(bench_pk SOURCES ${YX_ROOT}/bench/pk.cpp LIBS featureitems featurebase)
target_compile_definitions(bench_pk PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
