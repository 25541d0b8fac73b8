# The loading screen's bitmap reader over arbitrary file bytes.
yx_fuzz(bmp_picture SOURCES ${YX_ROOT}/fuzz/bmp_picture.cpp ${YX_ROOT}/app/bmp_picture.cpp)
