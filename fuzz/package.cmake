# The package archive reader and the file manager over arbitrary archive bytes.
yx_fuzz(package SOURCES ${YX_ROOT}/fuzz/package.cpp LIBS core)
