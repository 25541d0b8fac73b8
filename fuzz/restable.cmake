# The record-table loaders (whole-table and slot copies) over arbitrary file bytes.
yx_fuzz(restable SOURCES ${YX_ROOT}/fuzz/restable.cpp LIBS core)
