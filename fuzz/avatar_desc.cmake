# Avatar description files (part depths and action frame events).
yx_fuzz(avatar_desc SOURCES ${YX_ROOT}/fuzz/avatar_desc.cpp LIBS gfx)
