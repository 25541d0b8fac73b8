# The game-drawn widgets' pictures (dialog heads, pets, the radio's
# equalizer, the arena map's pictures), drawn from shapes.
include(${CMAKE_CURRENT_LIST_DIR}/painted_pictures.cmake)
yx_painted_pictures(widget_pictures "Drawing the custom widgets' pictures")
