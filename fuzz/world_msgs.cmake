# The world's item and social message handlers on a demo-world game data.
yx_fuzz(item_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/item_msgs.cpp LIBS net)
yx_fuzz(social_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/social_msgs.cpp LIBS featuresocial featurebase net)
# They read the whole demo game, not only the message tables (the fuzz
# tree runs them on the test tree's game folder through YX_GAME_DIR).
foreach(t fuzz_item_msgs fuzz_social_msgs)
  if(TARGET ${t} AND TARGET game AND NOT YX_FUZZ)
    add_dependencies(${t} game)
  endif()
endforeach()
# The NPC equipment services' messages into the real modules.
yx_fuzz(service_results PROTOCOL SOURCES ${YX_ROOT}/fuzz/service_results.cpp LIBS featureitems featuresocial featurebase gameapi net)
# The soul parts' message 1114 and the ring soul's and Taiji's 90 subs 5
# and 18 into the real modules.
yx_fuzz(soul_part_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/soul_part_msgs.cpp LIBS featureitems featuresocial featurebase gameapi net)
foreach(t fuzz_service_results fuzz_soul_part_msgs)
  if(TARGET ${t} AND TARGET game AND NOT YX_FUZZ)
    add_dependencies(${t} game)
  endif()
endforeach()
# The pet modules' messages and every pet script getter.
yx_fuzz(pet_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/pet_msgs.cpp LIBS featurepets featurebase gameapi net)
if(TARGET fuzz_pet_msgs AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_pet_msgs game)
endif()
# The looks dialogs' messages: the other player's equipment, the flying
# equipment, the wardrobe and the store block of the character record.
yx_fuzz(looks_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/looks_msgs.cpp LIBS featureitems featuresocial featurebase gameapi net)
if(TARGET fuzz_looks_msgs AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_looks_msgs game)
endif()
# The arena's messages 63-84 and the battlefield's 107, 111 and map-entry
# fields into the real modules, then every getter and script function.
yx_fuzz(arena_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/arena_msgs.cpp LIBS featuresocial featurebase gameapi net)
yx_fuzz(battle_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/battle_msgs.cpp LIBS featuresocial featurebase gameapi net)
foreach(t fuzz_arena_msgs fuzz_battle_msgs)
  if(TARGET ${t} AND TARGET game AND NOT YX_FUZZ)
    add_dependencies(${t} game)
  endif()
endforeach()
