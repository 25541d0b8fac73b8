# A 200-line TEXTLIST of mixed GBK chat lines (colour codes, links) over
# Kestrix.so through the display loader: layout, drawing the visible lines
# beside plain DrawText calls of the same lines, and appending chat lines.
yx_bench(textlist_bench SOURCES ${YX_ROOT}/bench/textlist_bench.cpp
         ${YX_ROOT}/tests/ui/classes/support/test_tags.cpp LIBS uiclasses uiwidget appshell displayimage)
target_compile_definitions(textlist_bench PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
add_dependencies(textlist_bench Kestrix game_text_content)
if(TARGET fontsheets)
  add_dependencies(textlist_bench fontsheets)
endif()
