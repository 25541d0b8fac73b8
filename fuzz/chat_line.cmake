# Channel, flags and three texts through the chat and arena line builders: the lines read back as given.
yx_fuzz(chat_line SOURCES ${YX_ROOT}/fuzz/chat_line.cpp ${YX_ROOT}/tests/gameapi/support/script_sandbox.cpp
        LIBS gameapi)
