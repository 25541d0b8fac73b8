# The GIF decoder, compositor and sprite conversion over arbitrary bytes. The
# picture sources are compiled into the target so that the fuzzer sees their
# coverage.
set(_gfx ${YX_ROOT}/gfx)
yx_fuzz(gif SOURCES ${YX_ROOT}/fuzz/gif.cpp ${_gfx}/gif_decoder.cpp ${_gfx}/gif_image.cpp ${_gfx}/gif_sprite.cpp
  ${_gfx}/sprite_set.cpp ${_gfx}/bitmap.cpp ${_gfx}/pixel.cpp ${_gfx}/game_file.cpp
  LIBS core displayapi)
