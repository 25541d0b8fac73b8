# The NPC dialogue read back through GetCurDlgInfo and the item-modification
# list through ItemModSelect, on recipe records the harness makes.
yx_fuzz(npc_dialog_info SOURCES ${YX_ROOT}/fuzz/npc_dialog_info.cpp LIBS gameapi)
