#pragma once
// What the NPC windows read and answer: the dialogue, the transport list,
// the item-modification recipe choice and the compose window's lists.
#include <cstdint>
#include <string>

#include "world/item/item_mgr.h"  // recipefield

struct lua_State;

// The sentence as the page shows it: the text from the first '#' to the
// last '#' (both included) goes when there are two.
std::string DialogSentence(const std::string& text);

// Selects recipe n (1-based) of the list: stages its materials, tells the
// page the material count and the cost. -1 when nothing was selected, else
// 1 when the recipe's first tool is in the collectibles bag, 0 otherwise.
int ItemModSelect(int recipe);
// The cost the player pays for a recipe: its cost times the PK price
// percentage of the service (combine 0, refine 1; others pay the cost).
int64_t ItemModCost(int64_t cost, int serviceKind);
void ResetNpcDialogState();  // leaving the world, tests

int LuaNpcDialog(lua_State* L);
int LuaGetCurDlgInfo(lua_State* L);
int LuaGetTransport(lua_State* L);
int LuaTransportTo(lua_State* L);
int LuaTransportClose(lua_State* L);
int LuaItemModSelect(lua_State* L);
int LuaItemModConfirm(lua_State* L);
int LuaItemModSort(lua_State* L);
int LuaSetComposeInfo(lua_State* L);
int LuaGetComposeInfo(lua_State* L);
