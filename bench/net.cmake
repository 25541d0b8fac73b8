# The receive path of the wire layer: frame, decipher and decode per message.
yx_bench(bench_net_receive SOURCES ${YX_ROOT}/bench/net_receive.cpp LIBS netproto)
target_compile_definitions(bench_net_receive PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
if(TARGET game_protocol)
  add_dependencies(bench_net_receive game_protocol)
endif()
# The world messages' handlers over a recorded mixed stream, in the same run.
target_sources(bench_net_receive PRIVATE ${YX_ROOT}/bench/world_dispatch.cpp)
target_link_libraries(bench_net_receive PRIVATE net)
