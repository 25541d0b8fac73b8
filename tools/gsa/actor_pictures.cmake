# The pictures actors show over their heads (HP and gathering bars, stall
# bubbles, leader and quiz flags, the trade mark), drawn from shapes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_actor_stamp ${CMAKE_CURRENT_BINARY_DIR}/actor_pictures.stamp)
add_custom_command(OUTPUT ${_actor_stamp}
  COMMAND ${Python3_EXECUTABLE} ${YX_ROOT}/tools/content/actor_pictures.py $<TARGET_FILE:yxgsa> ${YX_CONVERT}
          ${CMAKE_CURRENT_BINARY_DIR}/actor_pictures ${YX_GAME_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${_actor_stamp}
  DEPENDS yxgsa ${YX_ROOT}/tools/content/actor_pictures.py ${YX_ROOT}/tools/content/gsa_painter.py
  COMMENT "Drawing the actor head pictures" VERBATIM)
add_custom_target(game_actor_pictures DEPENDS ${_actor_stamp})
yx_content(game_actor_pictures)
