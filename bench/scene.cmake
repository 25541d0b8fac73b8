# Ordering the draw list of a busy frame.
yx_bench(bench_scene SOURCES ${YX_ROOT}/bench/scene.cpp LIBS gfx)
# A whole scene frame (ground, dressed actors, effects) on the 2D display.
if(TARGET Kestrix AND TARGET appshell)
  yx_bench(bench_scene_frame SOURCES ${YX_ROOT}/bench/scene_frame.cpp LIBS gfxmap gfx appshell)
  target_compile_definitions(bench_scene_frame PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
  foreach(t Kestrix game_maps game_resource_pictures game_tiles_effects)
    if(TARGET ${t})
      add_dependencies(bench_scene_frame ${t})
    endif()
  endforeach()
endif()
