yx_fuzz(kestrix_surfacefile SOURCES ${YX_ROOT}/fuzz/kestrix_surfacefile.cpp LIBS kestrix_core)
