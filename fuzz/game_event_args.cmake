# Numbers and texts through every typed game-event row: the arguments read back as given.
yx_fuzz(game_event_args SOURCES ${YX_ROOT}/fuzz/game_event_args.cpp ${YX_ROOT}/tests/gameapi/support/script_sandbox.cpp
        LIBS gameapi)
