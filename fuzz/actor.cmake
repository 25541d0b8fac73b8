# Actors fed server bytes (gathering, equipment effects), hostile tables and
# byte-driven operations.
foreach(t gather_message equip_effects actor_tables actor_ops)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS world)
endforeach()
# Whole tables per input: fewer replayed mutations in the test tree.
if(TEST fuzz.actor_tables)
  set_property(TEST fuzz.actor_tables APPEND PROPERTY ENVIRONMENT "YX_FUZZ_RUNS=500")
endif()
