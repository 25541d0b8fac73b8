# Map files with their walk mask, small map and region companions.
yx_fuzz(gsm SOURCES ${YX_ROOT}/fuzz/gsm.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
