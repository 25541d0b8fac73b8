# The property lock's server messages 52 and 53 through the client's dispatch,
# with the key images' picture decoders (GIF, BMP, JPEG, PNG).
yx_fuzz(secu SOURCES ${YX_ROOT}/fuzz/secu.cpp LIBS net)
if(TARGET fuzz_secu)
  target_compile_definitions(fuzz_secu PRIVATE YX_FUZZ_GAME_DIR="${YX_GAME_DIR}")
  if(TARGET game_protocol)
    add_dependencies(fuzz_secu game_protocol)
  endif()
endif()
