/*
 * Connects the script host to the table of native functions and gives those functions one shared
 * way to read arguments from the Lua stack and to push results. Registration walks the table from
 * first row to last and then adds the secu-lock scripts. The readers turn missing or unsuitable
 * arguments into plain defaults instead of raising a Lua error. Each push helper leaves one value
 * on the stack and returns 1, the result count Lua expects, so a binding can end with "return
 * ApiPushInt(...)".
 */
#include "gameapi/game_api.h"

#include <cmath>
#include <lua.h>

#include "gameapi/secu_lock_api.h"

#include "ui/script/script_host.h"
#include "world/game_data.h"

// Rows with a null binding are handed to the host like the others, since filtering them here would
// leave those names undefined until a feature module binds them.
void RegisterGameApiTable(ScriptHost& host) {
    int count = 0;
    const GameApiEntry* table = GameApiTable(&count);
    for (int i = 0; i < count; ++i) host.RegisterGlobal(table[i].name, table[i].binding);
    RegisterSecuLockScripts(host);
}

int32_t ApiArgInt(lua_State* L, int index) {
    const double x = lua_tonumber(L, index);
    // Truncation toward zero; values beyond 32 bits saturate instead of
    // being undefined.
    if (std::isnan(x)) return 0;
    // NaN has to be ruled out first because it fails both comparisons and would reach the cast.
    // Both limits are exact as doubles: 3000000000 gives INT32_MAX, and -2.9 passes both tests and
    // becomes -2.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// The range check turns relative and pseudo indices into null. lua_tostring rewrites a number in
// its stack slot as a string, and the returned pointer belongs to Lua, so it must not be kept
// after the value leaves the stack.
const char* ApiArgText(lua_State* L, int index) {
    if (index < 1 || index > lua_gettop(L)) return nullptr;
    return lua_tostring(L, index);
}

const char* ApiArgTextOr(lua_State* L, int index, const char* fallback) {
    const char* text = ApiArgText(L, index);
    return text ? text : fallback;
}

bool ApiArgNumberFlag(lua_State* L, int index) { return ApiArgInt(L, index) != 0; }

bool ApiArgBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// The type is tested first because lua_tonumber reads a boolean as 0, so the integer path alone
// would turn true into no.
bool ApiArgAnswer(lua_State* L, int index) {
    return lua_isboolean(L, index) ? lua_toboolean(L, index) != 0 : ApiArgInt(L, index) != 0;
}

CMainPlayer* ApiMainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

int ApiArgCount(lua_State* L) { return lua_gettop(L); }

// Where lua_Number is a double, whole numbers beyond 2^53 lose their low digits.
int ApiPushInt(lua_State* L, int64_t value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

int ApiPushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

int ApiPushText(lua_State* L, const char* text) {
    lua_pushstring(L, text ? text : "");
    return 1;
}

// The length is passed along, so zero bytes inside the text survive; the const char* overload
// stops at the first one.
int ApiPushText(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int ApiPushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}
