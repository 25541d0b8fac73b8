# The bitmap reader (game pictures and the loading screen) over arbitrary bytes.
yx_fuzz(bmp_picture SOURCES ${YX_ROOT}/fuzz/bmp_picture.cpp LIBS gfx)
