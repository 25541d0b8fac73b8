# Flowers (90 sub 23) into the real module, then its getters and list rows.
yx_fuzz(flower_msgs SOURCES ${YX_ROOT}/fuzz/flower_msgs.cpp LIBS featureitems featurebase)
