yx_fuzz(kestrix_fontsheet SOURCES ${YX_ROOT}/fuzz/kestrix_fontsheet.cpp LIBS displayfonts)
