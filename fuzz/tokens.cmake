# The token, line and expression readers of the text tables over arbitrary text.
yx_fuzz(tokens SOURCES ${YX_ROOT}/fuzz/tokens.cpp LIBS core)
