# A typed chat line through the chat request builder: whatever the text and
# kind, the record that leaves is one the tables can carry.
yx_fuzz(chat_request PROTOCOL SOURCES ${YX_ROOT}/fuzz/chat_request.cpp LIBS net)
