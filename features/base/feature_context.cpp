/*
 * Gives feature code the running game's services and script host through g_pGameData, looked up on
 * each call, with fallbacks when there is none: null, tick 0 or a 1024 x 768 screen. The two
 * script calls build on FeatureScript and do nothing without a host.
 */
#include "features/base/feature_context.h"

#include <cstdarg>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/text_util.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "world/game_data.h"
#include "world/game_services.h"

IDisplay* FeatureDisplay() { return g_pGameData ? g_pGameData->services().Display() : nullptr; }

uint32_t FeatureTick() { return g_pGameData ? g_pGameData->services().GetTick() : 0; }

void FeatureScreenSize(int& width, int& height) {
    width = g_pGameData ? g_pGameData->services().ClientWidth() : 1024;
    height = g_pGameData ? g_pGameData->services().ClientHeight() : 768;
}

ScriptHost* FeatureScript() { return g_pGameData ? g_pGameData->scriptHost() : nullptr; }

void RunScriptFormat(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    SafeVsnprintf(text, sizeof text, -1, format, args);
    va_end(args);
    if (ScriptHost* host = FeatureScript()) host->DoString(text);
}

bool CallScriptPath(const char* path, const UiEventArgs& args) {
    ScriptHost* host = FeatureScript();
    lua_State* L = host ? host->GetLuaState() : nullptr;
    if (!L || !path) return false;
    const int top = lua_gettop(L);
    lua_checkstack(L, static_cast<int>(args.Count()) + 4);
    // Walk the path segment by segment from the globals.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const char* p = path;
    while (*p) {
        const char* dot = std::strchr(p, '.');
        const size_t n = dot ? static_cast<size_t>(dot - p) : std::strlen(p);
        if (!lua_istable(L, -1)) break;
        lua_pushlstring(L, p, n);
        lua_gettable(L, -2);
        // Dropping the parent leaves one value on top for the next round. A missing name leaves
        // nil there, which ends the walk at the table test.
        lua_remove(L, -2);
        p += n;
        if (*p == '.') ++p;
    }
    bool ok = false;
    // The end-of-path test matters: for "a.f.g" where f is a function, the walk stops with f on
    // top, and f must not be called in place of g.
    if (!*p && lua_isfunction(L, -1)) {
        const int n = args.Push(L);
        ok = lua_pcall(L, n, 0, 0) == 0;
        if (!ok) LogError("CallScriptPath %s: %s", path, lua_tostring(L, -1) ? lua_tostring(L, -1) : "error");
    } else {
        LogError("CallScriptPath %s: not a function", path);
    }
    // Clears whatever is left on every path, including the error message, which is why it is
    // logged first.
    lua_settop(L, top);
    return ok;
}
