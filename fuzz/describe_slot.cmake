# Random item, skill and card records and attribute blocks through the
# tooltip builder, the three tips and the soul-part texts.
yx_fuzz(describe_slot PROTOCOL SOURCES ${YX_ROOT}/fuzz/describe_slot.cpp LIBS gameapi net)
if(TARGET fuzz_describe_slot AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_describe_slot game)
endif()
