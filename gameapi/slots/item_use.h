#pragma once
// Using what lies in a slot: cast its skill, switch the pet, open a window,
// start a targeting mode, ask first, or send the use at once. The one place
// that decides what a double click on an item, a skill or a shortcut means;
// also the work tools and the firework pattern.
#include <cstdint>

struct lua_State;

// Uses (container, slot) on the player's behalf.
void UseSlotItem(int container, int slot);
// 1 fishing, 2 mining: wears the work tool from the equipment bag.
void BeginWork(int kind);

// The firework pattern: 8 rows by 8 cells, each 0..3.
inline constexpr int kFireRows = 8;
inline constexpr int kFireTypes = 4;
inline constexpr uint32_t kFireworkPauseMs = 10000;
void SetFireType(int cell, int type);
// Sends the pending firework use with the pattern; nothing while none is pending.
void AffirmFireType();
// The pattern cell (row, column), -1 outside it; whether a firework use waits.
int GetFireType(int row, int column);
bool IsFireworkPending();
// Forgets the firework and pet-card state (leaving the world, tests).
void ResetItemUseState();

// The pending pet card of a box (120, 130-132, 2/23, 2/24), 0 when none.
int32_t PendingPetCard();

int LuaUseItem(lua_State* L);
int LuaBeginWork(lua_State* L);
int LuaSetFireType(lua_State* L);
int LuaAffirmFireType(lua_State* L);
