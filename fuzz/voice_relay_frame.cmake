# Bytes from a relay link, read as the network component reads the relay's
# frames and as the relay reads a player's.
yx_fuzz(voice_relay_frame SOURCES ${YX_ROOT}/fuzz/voice_relay_frame.cpp LIBS voicerelay)
