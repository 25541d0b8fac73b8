# The main player's reader of server data: the movement message.
yx_fuzz(move_msg SOURCES ${YX_ROOT}/fuzz/move_msg.cpp LIBS world)
