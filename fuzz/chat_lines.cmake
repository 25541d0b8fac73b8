# Chat texts from the network through the system-line builder and the colour-code strip.
yx_fuzz(chat_lines SOURCES ${YX_ROOT}/fuzz/chat_lines.cpp LIBS gameapi)
