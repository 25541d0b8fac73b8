# Message 29 through the network handler into the real quest manager on the
# demo world, then every getter and every task script function.
yx_fuzz(quest_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/quest_msgs.cpp LIBS featuresocial featurebase net)
if(TARGET fuzz_quest_msgs AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_quest_msgs game)
endif()
