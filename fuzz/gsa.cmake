# The sprite set file reader over arbitrary bytes. The picture sources are
# compiled into the target so that the fuzzer sees their coverage.
set(_gfx ${YX_ROOT}/gfx)
yx_fuzz(gsa SOURCES ${YX_ROOT}/fuzz/gsa.cpp ${_gfx}/sprite_set.cpp ${_gfx}/gif_sprite.cpp ${_gfx}/gif_image.cpp
  ${_gfx}/gif_decoder.cpp ${_gfx}/bitmap.cpp ${_gfx}/pixel.cpp ${_gfx}/game_file.cpp
  LIBS core displayapi)
