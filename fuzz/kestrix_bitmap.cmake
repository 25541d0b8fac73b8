yx_fuzz(kestrix_bitmap SOURCES ${YX_ROOT}/fuzz/kestrix_bitmap.cpp LIBS kestrix_core)
