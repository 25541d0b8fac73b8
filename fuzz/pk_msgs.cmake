# PK and revival: fight-team messages (1112), revive offers (55) and the map
# entry's PK block into the real modules, then every getter, the script
# functions and the tournament rows drawn.
yx_fuzz(pk_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/pk_msgs.cpp ${YX_ROOT}/tests/app/display/testdisplay/recording_display.cpp
        LIBS featureitems featurebase gameapi net)
if(TARGET fuzz_pk_msgs AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_pk_msgs game)
endif()
