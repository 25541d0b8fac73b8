# The GIF decoder, compositor and sprite conversion over arbitrary bytes.
yx_fuzz(gif SOURCES ${YX_ROOT}/fuzz/gif.cpp LIBS gfx)
