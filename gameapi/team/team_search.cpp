// The team-search page: the players around the main player (filled on
// demand, sorted by a column the page picks), the standby list of at most
// four candidates, the team settings the server also receives, and the
// covenant page's bargain state. The lists are the page's own.
#include <lua.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/team/team_window.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "core/byte_reader.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/player_team.h"
#include "world/game_event.h"
#include "ui/script/script_host.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/player/main_player.h"

namespace {

constexpr int kTeamSearchRange = 1000;
constexpr size_t kNameBytes = 1023;  // a record's name field holds 1,024 bytes

// The position is the profession number, so the order is fixed: TeamProfessionName indexes it
// directly and the filter's allowed flags follow the same order.
constexpr const char* kProfessionNames[] = {
    "初行者",          "战士",           "剑客",           "刺客",           "药师",          "术士",
    "飞天武者/天武战神", "御剑圣者/轩辕剑神", "无双影者/秘影邪神", "圣光使者/妙法灵仙", "冰火行者/诛魔法仙",
};
// Counts the names above, 11. It must not pass kTeamProfessionCount, since LuaSetTeamSetting
// writes allowed[i] up to this count.
constexpr int kProfessionCount = static_cast<int>(sizeof kProfessionNames / sizeof kProfessionNames[0]);

// Values copied from an actor, so a row stays readable after the player has left view.
struct NearPlayer {
    int32_t gender = 0;
    std::string name;
    int32_t profession = 0;
    int32_t level = 0;  // attribute 42
    int32_t value = 0;  // attribute 133
};

struct NearList {
    std::vector<NearPlayer> players;
    int sortKey = -1;
    int lastKey = -1;
    bool ascending = false;
};

NearList& List() {
    static NearList list;
    return list;
}

constexpr size_t kStandbyMax = 4;
std::vector<NearPlayer>& Standby() {
    static std::vector<NearPlayer> standby;
    return standby;
}

bool InStandby(const std::string& name) {
    for (const NearPlayer& p : Standby())
        if (p.name == name) return true;
    return false;
}

void SayFull() { UiMessageBox(1, "对不起，已到达最大组队人数！", "Message", 0); }
void SayTwice() { UiMessageBox(1, "对不起，不能重复添加！", "Message", 0); }

// The main player's own covenant (own != 0) or its team's.
TeamCovenant* Covenant(bool own) {
    const CMainPlayer* me = ApiMainPlayer();
    if (!me) return nullptr;
    if (own) return me->GetCovenant();
    const PlayerTeam* team = me->GetTeam();
    return team ? team->GetCovenant() : nullptr;
}

int32_t SortValue(const NearPlayer& p, int key) {
    switch (key) {
    case 0: return p.gender;
    case 2: return p.profession;
    case 4: return p.value;
    // Any other key sorts by level; key 1, the name, never comes here because the comparator
    // handles it first.
    default: return p.level;
    }
}

}  // namespace

// out.name points into the list and holds only until the next update or sort.
bool GetNearPlayerRow(int index, NearPlayerRow& out) {
    const NearList& list = List();
    if (index < 0 || index >= static_cast<int>(list.players.size())) return false;
    const NearPlayer& p = list.players[static_cast<size_t>(index)];
    out.gender = p.gender;
    out.profession = p.profession;
    out.level = p.level;
    out.value = p.value;
    out.name = p.name.c_str();
    return true;
}

int LuaUpdateNearPlayers(lua_State* L) {
    NearList& list = List();
    // The old rows go even when there is no main player or actor manager, so such an update
    // answers 0 and leaves no stale rows.
    list.players.clear();
    CMainPlayer* me = ApiMainPlayer();
    ActorMgr* actors = g_pGameData ? g_pGameData->actorMgr() : nullptr;
    if (me && actors) {
        std::vector<Actor*> near;
        actors->CollectNearbyPlayers(near, me->GetPosition(), kTeamSearchRange, true);
        for (const Actor* a : near) {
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

int LuaGetNearPlayerListName(lua_State* L) {
    const NearList& list = List();
    const int index = ApiArgInt(L, 1);
    if (index < 0 || index >= static_cast<int>(list.players.size())) return ApiPushText(L, "");
    return ApiPushText(L, list.players[static_cast<size_t>(index)].name);
}

int LuaSortNearPlayers(lua_State* L) {
    NearList& list = List();
    const int key = ApiArgInt(L, 1);
    // The same column twice turns the direction; another column starts ascending again. Keys 3, 3,
    // 2 give ascending, descending, ascending.
    if (key == list.lastKey) {
        list.ascending = !list.ascending;
    } else {
        list.sortKey = key;
        list.lastKey = key;
        list.ascending = true;
    }
    const bool up = list.ascending;
    // Stable, so equal rows keep their earlier order: sorting by name and then by profession
    // leaves names in order within each profession. Both directions compare strictly, as
    // std::stable_sort requires; <= would break its ordering rule.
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

int LuaGetProfInfo(lua_State* L) {
    lua_newtable(L);
    // Profession 0 goes to key 1, so a key is the profession number plus 1.
    for (int i = 0; i < kProfessionCount; ++i) LuaSetIndexString(L, i + 1, kProfessionNames[i], -1);
    lua_pushnumber(L, kProfessionCount);
    return 2;
}

const char* TeamProfessionName(int profession) {
    return profession >= 0 && profession < kProfessionCount ? kProfessionNames[profession] : "";
}

int LuaAddToStandbyMember(lua_State* L) {
    const NearList& list = List();
    // Four refusals in turn: a full list, a bad index, the filter and a name already there. Each
    // returns 0, and the bad index alone says nothing.
    if (Standby().size() >= kStandbyMax) {
        SayFull();
        return ApiPushInt(L, 0);
    }
    const int index = ApiArgInt(L, 1);
    if (index < 0 || index >= static_cast<int>(list.players.size())) return ApiPushInt(L, 0);
    const NearPlayer& p = list.players[static_cast<size_t>(index)];
    if (!PassesTeamSearchFilter(p.name.c_str())) {
        ShowSysMsgText("不满足组队条件，无法添加该成员！");
        return ApiPushInt(L, 0);
    }
    if (InStandby(p.name)) {
        SayTwice();
        return ApiPushInt(L, 0);
    }
    // A copy, so the candidate outlasts the next LuaUpdateNearPlayers.
    Standby().push_back(p);
    return ApiPushInt(L, 1);
}

int LuaAddToStandbyMemberByName(lua_State* L) {
    const char* name = ApiArgTextOr(L, 1, "");
    // Here the filter comes before the full check, so a refused name gets the filter's message
    // even when four candidates stand by.
    if (!PassesTeamSearchFilter(name)) {
        ShowSysMsgText("不满足组队契约，无法添加该成员！");
        return ApiPushInt(L, 0);
    }
    if (Standby().size() >= kStandbyMax) {
        SayFull();
        return ApiPushInt(L, 0);
    }
    // Looks among the actor manager's players, not the near list, so the name need not be on the
    // page; when it isn't found, 0 returns without a message.
    const Actor* a = g_pActorMgr ? g_pActorMgr->FindActorByName(name, kActorPlayer) : nullptr;
    if (!a) return ApiPushInt(L, 0);
    if (InStandby(name)) {
        SayTwice();
        return ApiPushInt(L, 0);
    }
    NearPlayer p;
    p.gender = a->GetGender();
    p.name.assign(a->GetName(), strnlen(a->GetName(), kNameBytes));
    p.profession = a->GetProfession();
    p.level = a->Attrib().GetValue(42);
    Standby().push_back(std::move(p));
    return ApiPushInt(L, 1);
}

int LuaDelStandbyMember(lua_State* L) {
    auto& standby = Standby();
    const int index = ApiArgInt(L, 1);
    if (index < 0 || index >= static_cast<int>(standby.size())) return ApiPushInt(L, 0);
    standby.erase(standby.begin() + index);
    return ApiPushInt(L, 1);
}

int LuaInitStandbyMember(lua_State*) {
    Standby().clear();
    return 0;
}

int LuaGetStandbyMemberInfo(lua_State* L) {
    const auto& standby = Standby();
    lua_newtable(L);
    // Names sit at keys from 1 while LuaDelStandbyMember counts from 0: the name at key 3 is
    // deleted with index 2.
    for (size_t i = 0; i < standby.size(); ++i) LuaSetIndexString(L, static_cast<int>(i + 1), standby[i].name.c_str(), -1);
    lua_pushnumber(L, static_cast<double>(standby.size()));
    return 2;
}

int LuaFilterStandbyMember(lua_State*) {
    auto& standby = Standby();
    // Drops the candidates the current filter no longer passes and keeps the others in order;
    // remove_if only moves the kept ones forward, and erase then cuts the tail.
    standby.erase(std::remove_if(standby.begin(), standby.end(),
                                 [](const NearPlayer& p) { return !PassesTeamSearchFilter(p.name.c_str()); }),
                  standby.end());
    return 0;
}

int LuaAddTeamMemberCheck(lua_State* L) { return ApiPushInt(L, PassesTeamSearchFilter(ApiArgTextOr(L, 1, "")) ? 1 : 0); }

int LuaSetTeamSetting(lua_State* L) {
    const int32_t first = ApiArgInt(L, 1), professionOn = ApiArgInt(L, 2);
    const char* text = ApiArgTextOr(L, 3, "");
    int32_t allowed[kTeamProfessionCount] = {};
    // Each name is searched for in the text, so the separator doesn't matter and the ";" list from
    // LuaGetTeamSetting can be given back as it is.
    if (professionOn)
        for (int i = 0; i < kProfessionCount; ++i) allowed[i] = ContainsGbkText(text, kProfessionNames[i]) ? 1 : 0;
    BuildTeamSearchFilter(first, allowed, professionOn ? kProfessionCount : 0, ApiArgInt(L, 4), ApiArgInt(L, 5));
    return 0;
}

int LuaGetTeamSetting(lua_State* L) {
    const TeamSearchSettings s = ReadTeamSearchFilter();
    std::string names;
    // The switch is part of the loop condition, so names stays empty while it is off. With flags 1
    // and 4 set the text is "战士;药师"; the ';' goes before every name but the first.
    for (int i = 0; s.professionOn && i < kProfessionCount; ++i) {
        if (!s.allowed[i]) continue;
        if (!names.empty()) names += ';';
        names += kProfessionNames[i];
    }
    ApiPushInt(L, s.firstSwitch);
    ApiPushInt(L, s.professionOn);
    ApiPushInt(L, s.sameFamily);
    ApiPushInt(L, s.genderCode);
    ApiPushText(L, names);
    return 5;
}

// The request carries the six filter bytes as {i32, u16}.
TeamSetting CurrentTeamSetting() {
    const TeamSearchFilter& f = GetTeamSearchFilter();
    TeamSetting s;
    // Read as little-endian whatever the machine: bytes 01 00 00 00 02 00 give value 1 and flags
    // 2. LuaTeamCreate sends the same setting with a new team.
    s.value = static_cast<int32_t>(bytes::LoadLe32(f.bytes));
    s.flags = bytes::LoadLe16(f.bytes + 4);
    return s;
}

int LuaUpdateTeamSetting(lua_State*) {
    CmdTeamSetting(CurrentTeamSetting());
    return 0;
}

int LuaGetCurBargainTime(lua_State* L) {
    const TeamCovenant* c = Covenant(ApiArgInt(L, 1) != 0);
    return ApiPushText(L, c ? c->FormatRemainingTime() : std::string());
}

int LuaGetBargainInfo(lua_State* L) {
    const TeamCovenant* c = Covenant(ApiArgInt(L, 1) != 0);
    const TeamCovenantRecord* r = c ? c->GetRecord() : nullptr;
    ApiPushText(L, r ? r->name : std::string());
    // A non-null r means c is non-null too, so c is read only when it exists. Without a record the
    // script still gets four values: "", 0, "" and "".
    ApiPushInt(L, r && c->IsBargainEnabled() ? 1 : 0);
    ApiPushText(L, r ? r->text1 : std::string());
    ApiPushText(L, r ? r->text2 : std::string());
    return 4;
}

int LuaClearBargainStatus(lua_State* L) {
    // Nothing is sent without a covenant, since the request needs its id.
    if (const TeamCovenant* c = Covenant(ApiArgInt(L, 1) != 0)) CmdClearBargainStatus(c->GetId());
    return 0;
}

int LuaEnableBargain(lua_State*) {
    // A toggle for the player's own covenant only: enabled sends 0, disabled sends 1. The covenant
    // itself isn't changed here.
    if (const TeamCovenant* c = Covenant(true)) CmdEnableBargain(c->IsBargainEnabled() ? 0 : 1);
    return 0;
}
