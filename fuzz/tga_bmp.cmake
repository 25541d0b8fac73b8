# The TGA and BMP readers over arbitrary bytes.
yx_fuzz(tga_bmp SOURCES ${YX_ROOT}/fuzz/tga_bmp.cpp LIBS gfx)
