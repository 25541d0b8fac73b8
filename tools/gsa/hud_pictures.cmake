# The effect manager's and the HUD's demo pictures (digits, miss, rings,
# weather, name plates, emotes, coins, wear warnings), drawn from shapes.
include(${CMAKE_CURRENT_LIST_DIR}/painted_pictures.cmake)
yx_painted_pictures(hud_pictures "Drawing the HUD and effect pictures")
