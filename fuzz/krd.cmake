# Route line files and steps along them.
yx_fuzz(krd SOURCES ${YX_ROOT}/fuzz/krd.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
