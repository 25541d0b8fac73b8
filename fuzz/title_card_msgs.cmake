# Titles (28 subs 6 and 9, the entry's ordinary-title block) and the
# ancient-card album (90 sub 22, the entry's card list) into the real modules.
yx_fuzz(title_card_msgs SOURCES ${YX_ROOT}/fuzz/title_card_msgs.cpp LIBS featurestatus featurebase)
