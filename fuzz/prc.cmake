# Region polygon files.
yx_fuzz(prc SOURCES ${YX_ROOT}/fuzz/prc.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
