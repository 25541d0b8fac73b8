# The costume tables and the skill areas of the actor questions.
foreach(t costume_rules skill_area skill_targets)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS world)
endforeach()
if(TEST fuzz.costume_rules)
  # Every input writes two tables: fewer mutations in the test tree.
  set_property(TEST fuzz.costume_rules APPEND PROPERTY ENVIRONMENT "YX_FUZZ_RUNS=500")
endif()
if(TEST fuzz.skill_targets)
  # Every input lays out a crowd of actors.
  set_property(TEST fuzz.skill_targets APPEND PROPERTY ENVIRONMENT "YX_FUZZ_RUNS=2000")
endif()
