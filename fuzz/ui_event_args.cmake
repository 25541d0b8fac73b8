# One arbitrary text argument through the UI event argument builder into a
# real screen handler, in both the typed and the quoted form.
yx_fuzz(ui_event_args SOURCES ${YX_ROOT}/fuzz/ui_event_args.cpp LIBS uiwidget)
