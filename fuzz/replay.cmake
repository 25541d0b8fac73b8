# Replay files through the recorder's reader and writer.
yx_fuzz(replay_file PROTOCOL SOURCES ${YX_ROOT}/fuzz/replay_file.cpp LIBS net)
if(TEST fuzz.replay_file)
  # Each input starts a recording whose storage worker is started and stopped:
  # a run costs about 0.13 s of waiting on a loaded machine.
  set_property(TEST fuzz.replay_file APPEND PROPERTY ENVIRONMENT "YX_FUZZ_RUNS=500")
endif()
