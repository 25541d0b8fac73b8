# Walk pyramid files, and pyramids built from masks.
yx_fuzz(walk_pyramid SOURCES ${YX_ROOT}/fuzz/walk_pyramid.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
