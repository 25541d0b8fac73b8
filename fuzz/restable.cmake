# The record-table loaders (whole-table and slot copies) over arbitrary file
# bytes, and the item modules' tables read from the same bytes.
yx_fuzz(restable SOURCES ${YX_ROOT}/fuzz/restable.cpp LIBS core featureitems)
