# Hot paths of the 2D display beside pixman doing the same work, and memcpy
# of the same bytes as the floor.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
yx_bench(kestrix_bench SOURCES ${YX_ROOT}/bench/kestrix_bench.cpp LIBS kestrix_core PkgConfig::PIXMAN)
target_compile_definitions(kestrix_bench PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
if(TARGET fontsheets)
  add_dependencies(kestrix_bench fontsheets)
endif()
