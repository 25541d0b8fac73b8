# Item slots with random attribute blocks through the slot hooks (state,
# click, double click, draw, drag), the item use and the drop rules.
yx_fuzz(slot_hooks SOURCES ${YX_ROOT}/fuzz/slot_hooks.cpp LIBS gameapi)
