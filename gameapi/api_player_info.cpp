// GetMainPlayerInfo: a live view of the main player for the character
// panel. Each key is read from the player when the page asks for it, so the
// panel never shows a stale copy; a key that names no value here is read
// from the attribute block by its name.
#include <lua.h>

#include <algorithm>
#include <cstring>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_attrib.h"

namespace {

constexpr int32_t kMaxShownMoveSpeed = 9999;

bool Is(const char* key, const char* name) { return std::strcmp(key, name) == 0; }

int PlayerIndex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    const CMainPlayer* p = ApiMainPlayer();
    if (!key) return ApiPushInt(L, 0);
    const bool text = Is(key, "name") || Is(key, "family") || Is(key, "title");
    if (!p) return text ? ApiPushText(L, "") : ApiPushInt(L, 0);
    if (Is(key, "name")) return ApiPushText(L, p->GetName());
    if (Is(key, "family")) return ApiPushText(L, p->GetClanName());
    if (Is(key, "title")) return ApiPushText(L, p->GetTitleName());
    if (Is(key, "race")) return ApiPushInt(L, p->GetProfession() > 0 ? p->GetProfession() : p->GetBaseProfession());
    if (Is(key, "gender")) return ApiPushInt(L, p->GetGender());
    if (Is(key, "isinteam")) return ApiPushInt(L, p->IsInTeam() ? 1 : 0);
    if (Is(key, "suitid")) return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->GetSuitId() : 0);
    if (Is(key, "curwear")) return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->GetActiveSet() : 0);
    if (Is(key, "ASPD")) return ApiPushInt(L, p->GetAttackSpeed());
    CMainPlayer* mp = g_pGameData->mainPlayer();
    if (Is(key, "MSPD")) return ApiPushInt(L, mp->GetMoveSpeed());
    if (Is(key, "sec_mspd")) return ApiPushInt(L, std::min(mp->GetMoveSpeed(), kMaxShownMoveSpeed));
    return ApiPushInt(L, p->Attrib().GetValueByName(key));
}

// Points are not distributed from this view yet: a write changes nothing.
int PlayerNewIndex(lua_State*) { return 0; }

}  // namespace

int LuaGetMainPlayerInfo(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, PlayerIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, PlayerNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    return 1;
}
