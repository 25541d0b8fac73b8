# The mall's messages (99, 1123, 112, 36, 90 sub 24) into the real mall
# modules, then every script getter and the try-on box.
yx_fuzz(mall_msgs PROTOCOL SOURCES ${YX_ROOT}/fuzz/mall_msgs.cpp LIBS featuremall featureitems featuresocial featurebase gameapi net)
if(TARGET fuzz_mall_msgs AND TARGET game AND NOT YX_FUZZ)
  add_dependencies(fuzz_mall_msgs game)
endif()
