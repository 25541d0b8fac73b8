// The team-search page's list of the players around the main player: filled
// on request, sorted by the column the player clicks (a second click on the
// same column turns the order round), and the profession names it shows.
#include <lua.h>

#include <algorithm>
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

constexpr int kNearRange = 1000;
constexpr int kAttribLevel = 42, kAttribValue = 133;

struct NearPlayer {
    int32_t gender = 0;
    std::string name;
    int32_t profession = 0;
    int32_t level = 0;
    int32_t value = 0;
};

// The page's list lives as long as the program; the page refills it.
struct NearList {
    std::vector<NearPlayer> players;
    int sortKey = -1;
    int lastKey = -1;
    bool ascending = false;
};
NearList& Near() {
    static NearList list;
    return list;
}

constexpr const char* kProfessionNames[] = {"初行者", "战士", "剑客", "刺客", "药师", "术士",
                                            "飞天武者/天武战神", "御剑圣者/轩辕剑神", "无双影者/秘影邪神",
                                            "圣光使者/妙法灵仙", "冰火行者/诛魔法仙"};

// The column's value; a name compares byte-wise.
bool Less(const NearPlayer& a, const NearPlayer& b, int key) {
    switch (key) {
    case 0: return a.gender < b.gender;
    case 1: return a.name < b.name;
    case 2: return a.profession < b.profession;
    case 4: return a.value < b.value;
    default: return a.level < b.level;
    }
}

}  // namespace

int LuaUpdateNearPlayers(lua_State* L) {
    NearList& n = Near();
    n.players.clear();
    const CMainPlayer* p = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (p && g_pActorMgr) {
        std::vector<Actor*> found;
        g_pActorMgr->CollectNearbyPlayers(found, p->GetPosition(), kNearRange, true);
        for (const Actor* a : found)
            n.players.push_back({a->GetGender(), a->GetName(), a->GetProfession(), a->Attrib().GetValue(kAttribLevel),
                                 a->Attrib().GetValue(kAttribValue)});
    }
    return ApiPushInt(L, static_cast<int64_t>(n.players.size()));
}

int LuaGetNearPlayerListName(lua_State* L) {
    const NearList& n = Near();
    const int i = ApiArgInt(L, 1);
    return ApiPushText(L, i >= 0 && i < static_cast<int>(n.players.size()) ? n.players[static_cast<size_t>(i)].name : std::string());
}

int LuaSortNearPlayers(lua_State* L) {
    NearList& n = Near();
    const int key = ApiArgInt(L, 1);
    if (key == n.lastKey) {
        n.ascending = !n.ascending;
    } else {
        n.sortKey = n.lastKey = key;
        n.ascending = true;
    }
    const bool up = n.ascending;
    std::stable_sort(n.players.begin(), n.players.end(),
                     [&](const NearPlayer& a, const NearPlayer& b) { return up ? Less(a, b, key) : Less(b, a, key); });
    return 0;
}

int LuaGetProfInfo(lua_State* L) {
    lua_createtable(L, 11, 0);
    int i = 1;
    for (const char* name : kProfessionNames) {
        lua_pushstring(L, name);
        lua_rawseti(L, -2, i++);
    }
    ApiPushInt(L, 11);
    return 2;
}

// The player keeps one covenant record, its own or its team's: every form of
// the question asks whether it is there.
int LuaHasTeamConvenant(lua_State* L) {
    const CMainPlayer* p = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return ApiPushInt(L, p && p->GetCovenant() ? 1 : 0);
}
