# Colour field blocks of map files.
yx_fuzz(dhcf SOURCES ${YX_ROOT}/fuzz/dhcf.cpp LIBS yxmapwriter gfxpath gfxmap gfx core)
