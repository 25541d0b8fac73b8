# The town frame on the 2D, the OpenGL and the Direct3D-shaped display libraries in one run.
if(TARGET Kestrix AND TARGET Osprix AND TARGET Merlix AND TARGET appshell)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  yx_bench(bench_display_frame SOURCES ${YX_ROOT}/bench/display_frame.cpp
    LIBS world appshell yxscenario displayimage PkgConfig::SDL2)
  target_compile_definitions(bench_display_frame PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}" YX_BENCH_SOURCE_DIR="${YX_ROOT}")
  add_dependencies(bench_display_frame game Kestrix Osprix Merlix)
endif()
