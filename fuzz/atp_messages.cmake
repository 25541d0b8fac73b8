# The test agent's handling of controller messages over arbitrary bytes.
yx_fuzz(atp_messages SOURCES ${YX_ROOT}/fuzz/atp_messages.cpp LIBS core)
