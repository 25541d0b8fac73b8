# The effect manager's readers: slash codes of chat text, the credits file and
# the server effect table (Lua generated from the input).
foreach(t chat_code credit_txt svreffect)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS world)
endforeach()
# The table target runs a script host per input: fewer replays in the test tree.
if(TEST fuzz.svreffect)
  set_property(TEST fuzz.svreffect APPEND PROPERTY ENVIRONMENT "YX_FUZZ_RUNS=1000")
endif()
