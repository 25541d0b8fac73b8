# Picking an actor under the mouse and collecting a skill's targets among 500 actors.
yx_bench(bench_actor_query SOURCES ${YX_ROOT}/bench/actor_query.cpp LIBS world)
