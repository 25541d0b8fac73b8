# The world model's readers of server blocks, tables and script data.
foreach(t skill_entries skill_bar service_timers item_attribs avatar_res actor_templates skill_pages item_records)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS world)
endforeach()
# Targets that run a script host or write whole tables per input replay fewer
# mutations in the test tree; long runs go through scripts/fuzz.sh.
foreach(pair "actor_templates=1000" "skill_pages=1000" "item_records=500")
  string(REPLACE "=" ";" kv ${pair})
  list(GET kv 0 t)
  list(GET kv 1 n)
  if(TEST fuzz.${t})
    set_property(TEST fuzz.${t} APPEND PROPERTY ENVIRONMENT "YX_FUZZ_RUNS=${n}")
  endif()
endforeach()
