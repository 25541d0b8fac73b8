// The team-search page's list of the players around the main player: filled
// on demand, sorted by a column the page picks, and the profession names the
// page offers as filters. The list is the page's own; nothing else reads it.
#include <lua.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "ui/script/script_host.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

constexpr int kNearRange = 1000;
// Leaves one byte of the field for the terminating zero.
constexpr size_t kNameBytes = 1023;  // a record's name field holds 1,024 bytes

constexpr const char* kProfessionNames[] = {
    "初行者",          "战士",           "剑客",           "刺客",           "药师",          "术士",
    "飞天武者/天武战神", "御剑圣者/轩辕剑神", "无双影者/秘影邪神", "圣光使者/妙法灵仙", "冰火行者/诛魔法仙",
};
constexpr int kProfessionCount = static_cast<int>(sizeof kProfessionNames / sizeof kProfessionNames[0]);

struct NearPlayer {
    int32_t gender = 0;
    std::string name;
    int32_t profession = 0;
    int32_t level = 0;  // attribute 42
    int32_t value = 0;  // attribute 133
};

// Kept between script calls. The starting values make the first sort ascending whichever key comes
// first.
struct NearList {
    std::vector<NearPlayer> players;
    int sortKey = -1;
    int lastKey = -1;
    bool ascending = false;
};

// Built on first use and shared by the functions below, so a row number means the same player to
// them until the next update or sort.
NearList& List() {
    static NearList list;
    return list;
}

// Column 1, the name, is compared as text in LuaSortNearPlayers and does not come here; an unknown
// key sorts by level.
int32_t SortValue(const NearPlayer& p, int key) {
    switch (key) {
    case 0: return p.gender;
    case 2: return p.profession;
    case 4: return p.value;
    default: return p.level;
    }
}

}  // namespace

// Clearing first means that without a main player or actor manager the page gets 0 and an empty
// list, not old rows. New rows stand in the order they were collected until the page sorts again.
int LuaUpdateNearPlayers(lua_State* L) {
    NearList& list = List();
    list.players.clear();
    CMainPlayer* me = ApiMainPlayer();
    ActorMgr* actors = g_pGameData ? g_pGameData->actorMgr() : nullptr;
    if (me && actors) {
        std::vector<Actor*> near;
        actors->CollectNearbyPlayers(near, me->GetPosition(), kNearRange, true);
        for (const Actor* a : near) {
            // The values are copied, so the list holds no actor pointers that could outlive their
            // actors.
            NearPlayer p;
            p.gender = a->GetGender();
            p.name.assign(a->GetName(), strnlen(a->GetName(), kNameBytes));
            p.profession = a->GetProfession();
            p.level = a->Attrib().GetValue(42);
            p.value = a->Attrib().GetValue(133);
            list.players.push_back(std::move(p));
        }
    }
    return ApiPushInt(L, static_cast<int64_t>(list.players.size()));
}

// The index counts from 0 and follows the current sort order; one outside the list gives an empty
// name.
int LuaGetNearPlayerListName(lua_State* L) {
    const NearList& list = List();
    const int index = ApiArgInt(L, 1);
    if (index < 0 || index >= static_cast<int>(list.players.size())) return ApiPushText(L, "");
    return ApiPushText(L, list.players[static_cast<size_t>(index)].name);
}

// Asking for the same column again reverses the direction and a new column starts ascending: keys
// 4, 4, 0 give ascending, descending, ascending.
int LuaSortNearPlayers(lua_State* L) {
    NearList& list = List();
    const int key = ApiArgInt(L, 1);
    if (key == list.lastKey) {
        list.ascending = !list.ascending;
    } else {
        list.sortKey = key;
        list.lastKey = key;
        list.ascending = true;
    }
    const bool up = list.ascending;
    // Being stable, the sort keeps the previous order among equal rows, so sorting by level and
    // then by profession leaves levels ordered within each profession. Both directions must return
    // false for equal values, as the standard sort requires.
    std::stable_sort(list.players.begin(), list.players.end(), [key, up](const NearPlayer& a, const NearPlayer& b) {
        if (key == 1) {
            const int c = std::strcmp(a.name.c_str(), b.name.c_str());
            return up ? c < 0 : c > 0;
        }
        const int32_t x = SortValue(a, key), y = SortValue(b, key);
        return up ? x < y : x > y;
    });
    return 0;
}

// The table comes first and the count second, with name i stored at index i + 1.
int LuaGetProfInfo(lua_State* L) {
    lua_newtable(L);
    for (int i = 0; i < kProfessionCount; ++i) LuaSetIndexString(L, i + 1, kProfessionNames[i], -1);
    lua_pushnumber(L, kProfessionCount);
    return 2;
}
