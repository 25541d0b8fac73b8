# The help and hint tables through their builders and searches.
yx_fuzz(help_table SOURCES ${YX_ROOT}/fuzz/help_table.cpp LIBS world)
