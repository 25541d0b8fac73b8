# The game master's console: typed lines through the console without a world,
# and generated gmcommand.lua files through the help list's loader.
yx_fuzz(gm_command PROTOCOL SOURCES ${YX_ROOT}/fuzz/gm_command.cpp LIBS gameapi)
