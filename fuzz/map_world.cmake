# The world's readers of server bodies and map files: map-target messages,
# map labels, the map list, map signs, game variables and banned lists.
foreach(_t map_target_move map_labels map_defs map_signs game_vars banned_lists)
  yx_fuzz(${_t} SOURCES ${YX_ROOT}/fuzz/${_t}.cpp LIBS world gfxpath gfxmap gfx core)
endforeach()
