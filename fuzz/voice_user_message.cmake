# Bytes from another player's client as one user message on a voice channel.
yx_fuzz(voice_user_message SOURCES ${YX_ROOT}/fuzz/voice_user_message.cpp LIBS voice)
