# Rich-text layout and drawing of chat-like GBK lines with colour codes and
# links through the display loader over Kestrix.so, beside plain DrawText
# calls of the same visible lines.
yx_bench(richtext_bench SOURCES ${YX_ROOT}/bench/richtext_bench.cpp
         ${YX_ROOT}/tests/ui/classes/support/test_tags.cpp LIBS uiclasses uiwidget appshell displayimage)
target_compile_definitions(richtext_bench PRIVATE YX_BENCH_GAME_DIR="${YX_GAME_DIR}")
add_dependencies(richtext_bench Kestrix game_text_content)
if(TARGET fontsheets)
  add_dependencies(richtext_bench fontsheets)
endif()
