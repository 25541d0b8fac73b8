# The pictures actors show over their heads (HP and gathering bars, stall
# bubbles, leader and quiz flags, the trade mark), drawn from shapes.
include(${CMAKE_CURRENT_LIST_DIR}/painted_pictures.cmake)
yx_painted_pictures(actor_pictures "Drawing the actor head pictures")
