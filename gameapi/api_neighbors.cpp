// Who is around the main player, for the team pages: the other players within
// reach, nearest first, each marked when the page already listed its name;
// and whether the player holds a team covenant.
#include <lua.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

constexpr int kNeighborRange = 1000;

// The page's ";"-separated names; empty entries name nobody.
bool Listed(const std::string& list, const char* name) {
    size_t from = 0;
    while (from <= list.size()) {
        const size_t end = std::min(list.find(';', from), list.size());
        if (end > from && list.compare(from, end - from, name) == 0 && std::strlen(name) == end - from) return true;
        from = end + 1;
    }
    return false;
}

}  // namespace

int LuaGetNeighborList(lua_State* L) {
    const std::string list = ApiArgTextOr(L, 1);
    std::vector<Actor*> near;
    const CMainPlayer* p = ApiMainPlayer();
    if (p && g_pActorMgr) g_pActorMgr->CollectNearbyPlayers(near, p->GetPosition(), kNeighborRange, true);
    ApiPushInt(L, static_cast<int64_t>(near.size()));
    lua_createtable(L, static_cast<int>(near.size()), 0);
    for (size_t i = 0; i < near.size(); ++i) {
        lua_pushstring(L, near[i]->GetName());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_createtable(L, static_cast<int>(near.size()), 0);
    for (size_t i = 0; i < near.size(); ++i) {
        lua_pushnumber(L, Listed(list, near[i]->GetName()) ? 1 : 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 3;
}

// The player keeps one covenant record, its own or its team's: every form of
// the question asks whether it is there.
int LuaHasTeamConvenant(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    return ApiPushInt(L, p && p->GetCovenant() ? 1 : 0);
}
