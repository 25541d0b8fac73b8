# Tile grid blocks of map files.
yx_fuzz(dhft SOURCES ${YX_ROOT}/fuzz/dhft.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
