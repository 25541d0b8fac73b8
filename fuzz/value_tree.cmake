# The value-tree reader over arbitrary Lua tables built from the fuzz bytes.
yx_fuzz(value_tree SOURCES ${YX_ROOT}/fuzz/value_tree.cpp LIBS uiscript)
