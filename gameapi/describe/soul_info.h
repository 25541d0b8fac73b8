#pragma once
// The soul-part texts of equipment: the status line a soul item's tooltip
// carries, and the seven info texts the soul-refining dialogs show beside a
// piece (its own soul-part state or the worn piece's at its position).
#include <string>

#include "world/item/soul_members.h"

class CItem;
class TextOut;
struct lua_State;

// The soul part whose own item is id (its SoulItemKind), -1 for any other item.
int SoulPartOfItem(int id);
// For the seven soul items: the unsealed or sealed status line and the part's
// info text, appended after a newline.
void AppendSoulStatus(TextOut& out, const CItem& item);
// The info text of part for the thing at (type, index): mode 1 looks at the
// worn piece of its position; "" for anything but equipment, the part's own
// item, an empty slot or a position that names none.
std::string GetSoulPartInfo(SoulItemKind part, int type, int index, int mode);

int LuaGetFaceSoulInfo(lua_State* L);
int LuaGetNeckRingInfo(lua_State* L);
int LuaGetCapSoulInfo(lua_State* L);
int LuaGetRingInfo(lua_State* L);
int LuaGetGloveSoulInfo(lua_State* L);
int LuaGetWingSoulInfo(lua_State* L);
int LuaGetClothSoulInfo(lua_State* L);

// The small bindings of the same unit: the suit switch, the revive
// countdown and the version text.
int LuaCanArmorTransform(lua_State* L);
int LuaTaoZhuangChange(lua_State* L);
int LuaReviveBySecond(lua_State* L);
int LuaGetVersionInfo(lua_State* L);
