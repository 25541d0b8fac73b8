# The actor, state-change and map-entry handlers on the built demo world.
foreach(t actor_msgs state_change_msg world_entry_msg)
  yx_fuzz(${t} PROTOCOL SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS net)
  if(TARGET fuzz_${t} AND TARGET game AND NOT YX_FUZZ)
    add_dependencies(fuzz_${t} game)
  endif()
endforeach()
