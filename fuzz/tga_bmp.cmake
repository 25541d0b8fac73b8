# The TGA and BMP readers over arbitrary bytes, their sources compiled into
# the target so that the fuzzer sees their coverage.
set(_gfx ${YX_ROOT}/gfx)
yx_fuzz(tga_bmp SOURCES ${YX_ROOT}/fuzz/tga_bmp.cpp ${_gfx}/tga_file.cpp ${_gfx}/bmp_file.cpp ${_gfx}/game_file.cpp
  LIBS core)
