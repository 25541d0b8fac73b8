# The family manager's name colours: GetFamilyRelation for 200 clan names
# against 50 allies and 50 hostiles.
yx_bench(bench_family_relation SOURCES ${YX_ROOT}/bench/family_relation.cpp LIBS featuresocial featurebase)
target_compile_definitions(bench_family_relation PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
