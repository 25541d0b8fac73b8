# The rich-text engine over arbitrary bytes, with the tag forms of the tests.
yx_fuzz(richtext SOURCES ${YX_ROOT}/fuzz/richtext.cpp ${YX_ROOT}/tests/ui/classes/support/test_tags.cpp
        ${YX_ROOT}/tests/app/display/testdisplay/recording_display.cpp LIBS uiclasses uiwidget)
