# Small map files, read and drawn.
yx_fuzz(smp SOURCES ${YX_ROOT}/fuzz/smp.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
