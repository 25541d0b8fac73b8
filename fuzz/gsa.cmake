# The sprite set file reader over arbitrary bytes.
yx_fuzz(gsa SOURCES ${YX_ROOT}/fuzz/gsa.cpp LIBS gfx)
