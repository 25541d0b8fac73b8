# A line typed into the chat input with its goal: shortcuts, goals and hand-
# typed links; whatever leaves is one record the tables can carry.
yx_fuzz(chat_input PROTOCOL SOURCES ${YX_ROOT}/fuzz/chat_input.cpp LIBS gameapi)
