# Demo pictures drawn from shapes by a script under tools/content that paints
# through gsa_painter.py and packs with yxgsa: the content target game_<name>
# runs tools/content/<name>.py once its inputs change.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(yx_painted_pictures name comment)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${YX_ROOT}/tools/content/${name}.py $<TARGET_FILE:yxgsa> ${YX_CONVERT}
            ${CMAKE_CURRENT_BINARY_DIR}/${name} ${YX_GAME_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS yxgsa ${YX_ROOT}/tools/content/${name}.py ${YX_ROOT}/tools/content/gsa_painter.py
    COMMENT "${comment}" VERBATIM)
  add_custom_target(game_${name} DEPENDS ${stamp})
  yx_content(game_${name})
endfunction()
