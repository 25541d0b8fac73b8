# Replay files through the recorder's reader and writer.
yx_fuzz(replay_file PROTOCOL SOURCES ${YX_ROOT}/fuzz/replay_file.cpp LIBS net)
