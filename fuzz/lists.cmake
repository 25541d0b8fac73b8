# The chat pane and the list box fed chat lines, item texts, keys, wheel turns
# and clicks decoded from arbitrary bytes, with the tag forms of the tests.
yx_fuzz(lists SOURCES ${YX_ROOT}/fuzz/lists.cpp ${YX_ROOT}/tests/ui/classes/support/test_tags.cpp
        ${YX_ROOT}/tests/app/display/testdisplay/recording_display.cpp LIBS uiclasses uiwidget)
