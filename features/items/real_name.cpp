/*
 * Gives the UI script one flag, whether the real-name notice is due, read through a file-level
 * pointer to the live module; with no module the script gets 0.
 */
#include "features/items/real_name.h"

extern "C" {
#include <lua.h>
}

#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"

namespace {

RealNameAuth* g_realName = nullptr;

int LuaGetRealnameauthIsShow(lua_State* L) { return ApiPushInt(L, g_realName ? g_realName->showNotice : 0); }

constexpr ScriptName kNames[] = {{"GetRealnameauthIsShow", LuaGetRealnameauthIsShow}};

}  // namespace

RealNameAuth::RealNameAuth() { g_realName = this; }
RealNameAuth::~RealNameAuth() {
    // A newer instance may already own the pointer, so it is cleared only by its owner.
    if (g_realName == this) g_realName = nullptr;
}

void RealNameAuth::Install(FeatureModules& hub) { hub.Claim(MessageGroup::RealName, *this, Name()); }

void RealNameAuth::Register(ScriptHost& host) { BindScriptNames(host, kNames); }
