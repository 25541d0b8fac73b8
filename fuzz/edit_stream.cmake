# The single-line edit fed random characters, keys, pastes and mouse positions.
yx_fuzz(edit_stream SOURCES ${YX_ROOT}/fuzz/edit_stream.cpp LIBS uiclasses uiwidget)
