# UI events into a loaded screen's handler beside lua_pcall of the same
# handler, and update and draw of a 500-widget screen through the display
# loader over Kestrix.so beside the same calls issued straight to the display.
yx_bench(widget_bench SOURCES ${YX_ROOT}/bench/widget_bench.cpp LIBS uiwidget appshell displayimage)
target_compile_definitions(widget_bench PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
add_dependencies(widget_bench Kestrix game_text_content)
if(TARGET fontsheets)
  add_dependencies(widget_bench fontsheets)
endif()
