# Walk mask files.
yx_fuzz(msk SOURCES ${YX_ROOT}/fuzz/msk.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
