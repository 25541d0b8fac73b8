# Message 45 (every sub-type the family manager reads) into the real family
# manager, then every getter and list row; and the emblem block alone.
yx_fuzz(family_msgs SOURCES ${YX_ROOT}/fuzz/family_msgs.cpp LIBS featuresocial featurebase)
