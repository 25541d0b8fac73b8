# Chat text from other players through the game's rich-text hooks: parsed,
# measured and drawn with its item links, and every link clicked with both buttons.
yx_fuzz(link_hooks SOURCES ${YX_ROOT}/fuzz/link_hooks.cpp LIBS gameapi)
