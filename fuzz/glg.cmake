# Region grid files and the route searches over them.
yx_fuzz(glg SOURCES ${YX_ROOT}/fuzz/glg.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
