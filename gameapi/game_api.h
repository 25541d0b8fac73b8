#pragma once
// The game-API table: every host function the UI scripts call by name, bound
// as plain globals of the one script host, and the argument and result
// conventions all of them share. A name a feature module binds is first
// bound to a placeholder: called before that module registers, it logs that
// it is unbound and returns nothing, so a page never stops on a script error.
#include <cstdint>
#include <string>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);
class ScriptHost;
class CMainPlayer;

struct GameApiEntry {
    const char* name;
    lua_CFunction binding;  // null: bound by a feature module
};

// The table in registration order (GetMsgType stands twice, with one binding).
const GameApiEntry* GameApiTable(int* count);
// Binds every pair of the table into the host, first to last.
void RegisterGameApiTable(ScriptHost& host);

// ---- argument reading (positions from 1) ----
// A number truncated toward zero to 32 bits; missing or non-numeric 0. A text
// that reads as a number counts as that number.
int32_t ApiArgInt(lua_State* L, int index);
// The text (a number gives its text form); null when missing or no text.
const char* ApiArgText(lua_State* L, int index);
// The same, "" instead of null: functions never pass an absent text on.
const char* ApiArgTextOr(lua_State* L, int index, const char* fallback = "");
// Yes/no read as a number (non-zero is yes).
bool ApiArgNumberFlag(lua_State* L, int index);
// Yes/no read as a Lua truth value (only nil and false are no; 0 is yes).
bool ApiArgBool(lua_State* L, int index);
// An answer as the pages give it: a Lua boolean, else a number (non-zero yes).
bool ApiArgAnswer(lua_State* L, int index);
int ApiArgCount(lua_State* L);

// ---- results ----
int ApiPushInt(lua_State* L, int64_t value);
int ApiPushNumber(lua_State* L, double value);
int ApiPushText(lua_State* L, const char* text);  // null pushes ""
int ApiPushText(lua_State* L, const std::string& text);
int ApiPushBool(lua_State* L, bool value);  // a Lua boolean

// The main player of the running game data; null before one enters a map.
CMainPlayer* ApiMainPlayer();
