# Loading a demo map, drawing its ground on the 2D display, and a grid
# search that runs into its node cap.
if(TARGET kestrix_core)
  yx_bench(bench_maps SOURCES ${YX_ROOT}/bench/maps.cpp LIBS gfxpath gfxmap gfx kestrix_core)
  target_compile_definitions(bench_maps PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
  if(TARGET game_maps)
    add_dependencies(bench_maps game_maps)
  endif()
endif()
