#pragma once
// The attribute points the character page distributes: writes of the player
// view move free points into the main player's preview, the recommended
// split fills it for the profession, and a confirmation sends it. Every
// change recomputes the preview's derived halves and tells the panels (game
// event 1124).
#include <cstdint>

class CMainPlayer;
struct lua_State;

// Moves v points into the distributable attribute `type` (1, 3, 5, 7, 9,
// 61). Refused when the attribute or the free points would go below zero,
// or the attribute's preview would not fit the request's 16-bit field.
bool AddPreviewPoints(CMainPlayer& player, int type, int64_t v);
// The recommended split of the free points for the player's profession
// (the base profession while the current one is 0); nothing for a
// profession outside the table's 1..10.
void DistributePlayerPoints(CMainPlayer& player);
// Sends the preview when commit is set; in either case empties it.
void ConfirmPlayerPoints(CMainPlayer* player, bool commit);

// The recommended attributes and weights of a profession (null outside 1..10).
struct PointSplit {
    int attribs[3];
    int weights[3];  // 0: no third attribute
};
const PointSplit* FindPointSplit(int profession);

int LuaConfirmUsePoints(lua_State* L);
int LuaDistributePoints(lua_State* L);
int LuaAssignPoints(lua_State* L);
