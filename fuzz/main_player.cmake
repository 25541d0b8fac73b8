# The main player's readers of server data: movement messages, game
# variables and map signs.
foreach(t move_msg game_vars map_signs)
  yx_fuzz(${t} SOURCES ${YX_ROOT}/fuzz/${t}.cpp LIBS world)
endforeach()
