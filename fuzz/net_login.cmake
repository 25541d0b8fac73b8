# The log-in road's parsers: world lists, any server message through the
# client's dispatch, version-server replies, verification replies and
# character lists.
foreach(t login_dispatch char_list)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS net)
  if(TARGET fuzz_${t})
    target_compile_definitions(fuzz_${t} PRIVATE YX_FUZZ_GAME_DIR="${YX_GAME_DIR}")
    if(TARGET game_protocol)
      add_dependencies(fuzz_${t} game_protocol)
    endif()
  endif()
endforeach()
yx_fuzz(worldlist SOURCES ${YX_ROOT}/fuzz/worldlist.cpp LIBS net)
yx_fuzz(version_reply SOURCES ${YX_ROOT}/fuzz/version_reply.cpp LIBS net)
yx_fuzz(login_reply SOURCES ${YX_ROOT}/fuzz/login_reply.cpp LIBS netproto)
