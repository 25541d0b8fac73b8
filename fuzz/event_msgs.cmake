# The instanced events' messages (1107, 1110, 1113 sub 11, 90 sub 14) into
# the real modules, then their getters and draws; and the quiz history reader.
yx_fuzz(event_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/event_msgs.cpp LIBS featureevents featurebase gameapi net)
if(TARGET fuzz_event_msgs AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_event_msgs game)
endif()
yx_fuzz(quiz_history SOURCES ${YX_ROOT}/fuzz/quiz_history.cpp LIBS featureevents)
