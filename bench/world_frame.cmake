# The client's whole frame in the demo town: the game data with its UI, the
# dressed main player and 200 actors in view on the 2D display library.
if(TARGET Kestrix AND TARGET appshell)
  yx_bench(bench_world_frame SOURCES ${YX_ROOT}/bench/world_frame.cpp LIBS world appshell yxscenario)
  target_compile_definitions(bench_world_frame PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}" YX_BENCH_SOURCE_DIR="${YX_ROOT}")
  foreach(t Kestrix game game_maps game_resource_pictures game_tiles_effects game_tables game_actor_pictures fontsheets
          game_text_content game_ui_pictures game_page_pictures)
    if(TARGET ${t})
      add_dependencies(bench_world_frame ${t})
    endif()
  endforeach()
endif()
