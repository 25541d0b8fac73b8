# A received line's item-link attachment and the rewrite of its tokens, then
# the same line sent on with the stored items.
yx_fuzz(chat_links SOURCES ${YX_ROOT}/fuzz/chat_links.cpp LIBS world)
