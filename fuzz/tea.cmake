# TEA decipherment of arbitrary streams under arbitrary keys, and round trips.
yx_fuzz(tea SOURCES ${YX_ROOT}/fuzz/tea.cpp LIBS core)
