# The three edits fed random characters, keys, pastes and mouse positions,
# the rich ones with the tag forms of the tests.
yx_fuzz(edit_stream SOURCES ${YX_ROOT}/fuzz/edit_stream.cpp ${YX_ROOT}/tests/ui/classes/support/test_tags.cpp
        LIBS uiclasses uiwidget)
