# The small social modules' server messages (notices, the healer's question,
# the zone picture, gift codes, divination, boss and bulb, the lottery) into
# the real modules, then every getter and a draw.
yx_fuzz(social_small_msgs SOURCES ${YX_ROOT}/fuzz/social_small_msgs.cpp LIBS featuresocial featurebase)
