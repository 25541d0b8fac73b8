# A whole world frame with 500 walking actors, names and HP bars on the 2D
# display, beside the same ground with 200 bare sprites.
if(TARGET Kestrix AND TARGET appshell)
  yx_bench(bench_actor_frame SOURCES ${YX_ROOT}/bench/actor_frame.cpp LIBS world gfxmap gfx appshell)
  target_compile_definitions(bench_actor_frame PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
  foreach(t Kestrix game_maps game_resource_pictures game_tiles_effects game_tables game_actor_pictures game_text_content fontsheets)
    if(TARGET ${t})
      add_dependencies(bench_actor_frame ${t})
    endif()
  endforeach()
endif()
