# The effect manager's and the HUD's demo pictures (digits, miss, rings,
# weather, name plates, emotes, coins, wear warnings), drawn from shapes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_hud_stamp ${CMAKE_CURRENT_BINARY_DIR}/hud_pictures.stamp)
add_custom_command(OUTPUT ${_hud_stamp}
  COMMAND ${Python3_EXECUTABLE} ${YX_ROOT}/tools/content/hud_pictures.py $<TARGET_FILE:yxgsa> ${YX_CONVERT}
          ${CMAKE_CURRENT_BINARY_DIR}/hud_pictures ${YX_GAME_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${_hud_stamp}
  DEPENDS yxgsa ${YX_ROOT}/tools/content/hud_pictures.py ${YX_ROOT}/tools/content/gsa_painter.py
  COMMENT "Drawing the HUD and effect pictures" VERBATIM)
add_custom_target(game_hud_pictures DEPENDS ${_hud_stamp})
yx_content(game_hud_pictures)
