// Who is around the main player, for the team pages: the other players within
// reach, nearest first, each marked when the page already listed its name;
// the teams whose leaders stand near with their covenant texts; whether the
// player or its team holds a covenant; and the list texts the pages build.
#include <lua.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "gameapi/team/team_window.h"
#include "net/requests/social_requests.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/game_event.h"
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
        // The last name has no ";" after it, so find gives npos and min turns that into the text's
        // end. Without it, end + 1 would wrap to 0 and the loop would start over. For "A;;B" the
        // pieces are 0-1, an empty one at 2, and 3-4; then from is 5, past the size of 4.
        const size_t end = std::min(list.find(';', from), list.size());
        if (end > from && list.compare(from, end - from, name) == 0 && std::strlen(name) == end - from) return true;
        from = end + 1;
    }
    return false;
}

}  // namespace

// Returns the count, the names and the marks. Both tables are 1-based and built from the same
// vector, so mark i belongs to name i; without a main player the result is 0 and two empty tables.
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

// With a number: its own covenant (non-zero) or its team's (0); without: either.
int LuaHasTeamConvenant(lua_State* L) {
    const CMainPlayer* p = ApiMainPlayer();
    if (!p) return ApiPushInt(L, 0);
    const bool own = p->GetCovenant() != nullptr;
    const bool team = p->GetTeam() && p->GetTeam()->GetCovenant();
    // The type is tested first because a missing argument must differ from 0. With only a team
    // covenant, no argument gives 1, 0 gives 1 and 1 gives 0.
    if (lua_type(L, 1) != LUA_TNUMBER) return ApiPushInt(L, own || team ? 1 : 0);
    return ApiPushInt(L, (ApiArgInt(L, 1) != 0 ? own : team) ? 1 : 0);
}

namespace {

constexpr size_t kNearTeamText = 1023;
constexpr int kNearTeamItemMin = 12;  // a team text longer than this is shown
constexpr int kClipBuffer = 512;
constexpr int kNeighborTeamBuffer = 4096;

// One team seen near the main player. Actors may leave view between the
// update and a read, so the entry keeps their ids and looks them up at
// each read.
struct NearTeam {
    std::string name;
    std::string leaderName;
    std::string texts[3];
    int memberCount = 0;
    int32_t leader = 0;              // 0: no leader seen
    std::vector<int32_t> members;    // the other members seen
};

std::vector<NearTeam>& NearTeams() {
    static std::vector<NearTeam> teams;
    return teams;
}
int32_t g_selectedNearTeam = 0;

// The pointer leads into the vector and holds only until the next LuaUpdateNearTeams; callers use
// it at once and test it for null.
const NearTeam* NearTeamAt(int index) {
    const auto& teams = NearTeams();
    return index >= 0 && index < static_cast<int>(teams.size()) ? &teams[static_cast<size_t>(index)] : nullptr;
}

std::string Cut(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// A leader brings the team's count and covenant texts.
void TakeLeader(NearTeam& e, const PlayerActor& p) {
    const PlayerTeam& t = *p.GetTeam();
    e.name = Cut(t.name, kNearTeamText);
    e.memberCount = t.MemberCount();
    // The team's covenant goes before the leader's own; with neither, or with no record, the three
    // texts keep what they had, which is empty for a new entry.
    const TeamCovenant* c = t.GetCovenant() ? t.GetCovenant() : p.GetCovenant();
    const TeamCovenantRecord* r = c ? c->GetRecord() : nullptr;
    if (r) {
        e.texts[0] = r->name;
        e.texts[1] = r->text1;
        e.texts[2] = r->text2;
    }
    // A non-zero leader is what saves the entry from the removal at the end of LuaUpdateNearTeams.
    e.leader = p.GetId();
    e.leaderName = Cut(p.GetName(), kNearTeamText);
}

const char* ProfessionText(int profession) {
    const char* s = TeamProfessionName(profession);
    return s ? s : "";
}

}  // namespace

int32_t GetSelectedNearTeam() { return g_selectedNearTeam; }

// The pointers in out borrow the entry's strings, so they must be used or copied before the next
// update.
bool GetNearTeamRow(int index, NearTeamRow& out) {
    const NearTeam* e = NearTeamAt(index);
    if (!e) return false;
    out.leaderName = e->leaderName.c_str();
    out.text = e->texts[0].c_str();
    out.memberCount = e->memberCount;
    return true;
}

// Row 0 is the leader and row n is members[n - 1]. With leader 50 and members 61 and 62, row 2
// gives 62 and row 3 gives 0.
int32_t GetNearTeamMemberId(int team, int row) {
    const NearTeam* e = NearTeamAt(team);
    if (!e || row < 0) return 0;
    if (row == 0) return e->leader;
    return static_cast<size_t>(row - 1) < e->members.size() ? e->members[static_cast<size_t>(row - 1)] : 0;
}

// Rebuilds the list in one pass, whichever order the players come in. If member A1, leader A and
// member B1 are near, A1 opens an entry, A fills it in, and B1's entry is dropped for want of a
// leader, so the answer is 1.
int LuaUpdateNearTeams(lua_State* L) {
    auto& teams = NearTeams();
    teams.clear();
    const CMainPlayer* me = ApiMainPlayer();
    std::vector<Actor*> near;
    if (me && g_pActorMgr) g_pActorMgr->CollectNearbyPlayers(near, me->GetPosition(), kNeighborRange, true);
    const PlayerTeam* own = me ? me->GetTeam() : nullptr;
    for (Actor* a : near) {
        if (!a->IsPlayer()) continue;
        const auto* p = static_cast<const PlayerActor*>(a);
        const PlayerTeam* t = p->GetTeam();
        if (!t) continue;
        // Teams are told apart by name; the bounded compare stops at the field's size even if the
        // name fills it.
        if (own && std::strncmp(own->name, t->name, sizeof t->name) == 0) continue;
        const bool leads = p->IsTeamLeader();
        // Cut exactly as TakeLeader cuts it, or the search below could miss an entry and open a
        // second one for the same team.
        const std::string name = Cut(t->name, kNearTeamText);
        auto it = std::find_if(teams.begin(), teams.end(), [&](const NearTeam& e) { return e.name == name; });
        if (it == teams.end()) {
            NearTeam e;
            e.name = name;
            if (leads) {
                TakeLeader(e, *p);
            } else {
                // A placeholder: the leader's count replaces it, or the entry is removed.
                e.memberCount = 1;
                e.members.push_back(p->GetId());
            }
            teams.push_back(std::move(e));
        } else if (leads) {
            TakeLeader(*it, *p);
        } else {
            it->members.push_back(p->GetId());
        }
    }
    teams.erase(std::remove_if(teams.begin(), teams.end(), [](const NearTeam& e) { return e.leader == 0; }), teams.end());
    return ApiPushInt(L, static_cast<int64_t>(teams.size()));
}

int LuaGetNearTeamItem(lua_State* L) {
    const NearTeam* e = NearTeamAt(ApiArgInt(L, 1));
    // A bad index returns no value at all, while a name of 12 bytes or less returns an empty text.
    if (!e) return 0;
    return ApiPushText(L, e->name.size() > static_cast<size_t>(kNearTeamItemMin) ? e->name : std::string());
}

int LuaGetTeamBargainMemberNum(lua_State* L) {
    const NearTeam* e = NearTeamAt(ApiArgInt(L, 1));
    return ApiPushInt(L, e && e->leader ? e->memberCount : 0);
}

int LuaGetTeamBargainMemberInfo(lua_State* L) {
    const NearTeam* e = NearTeamAt(ApiArgInt(L, 1));
    const int member = ApiArgInt(L, 2);
    std::string name, level, prof, family;
    if (e && member >= 0 && member < e->memberCount) {
        const size_t listed = e->members.size() + 1;  // the leader, then the listed members
        // The team counts more members than were seen. With a count of 5 and two listed members,
        // member 0 is the leader, 1 and 2 are listed, 3 and 4 get this text, and 5 fails the test
        // above and leaves the fields empty.
        if (static_cast<size_t>(member) >= listed) {
            name = "不在该线";
        } else {
            const int32_t id = member == 0 ? e->leader : e->members[static_cast<size_t>(member - 1)];
            Actor* a = g_pActorMgr ? g_pActorMgr->FindActor(id) : nullptr;
            if (a && a->IsPlayer() && g_pActorMgr->IsNearOwnPlayer(a, kNeighborRange)) {
                name = a->GetName();
                level = std::to_string(a->Attrib().GetValue(42));
                prof = ProfessionText(a->GetProfession());
                family = static_cast<const PlayerActor*>(a)->GetClanName();
            } else {
                // Gone from view or walked off since the update.
                name = "距离太远";
            }
        }
    }
    // The table is built even for a bad index, so the script can read its four fields without a
    // nil check.
    lua_newtable(L);
    LuaSetFieldString(L, "name", name.c_str(), -1);
    LuaSetFieldString(L, "level", level.c_str(), -1);
    LuaSetFieldString(L, "prof", prof.c_str(), -1);
    LuaSetFieldString(L, "family", family.c_str(), -1);
    return 1;
}

int LuaGetTeamBargainInfo(lua_State* L) {
    const NearTeam* e = NearTeamAt(ApiArgInt(L, 1));
    const bool ok = e && e->leader;
    for (int i = 0; i < 3; ++i) ApiPushText(L, ok ? e->texts[i] : std::string());
    return 3;
}

int LuaNearTeamJoin(lua_State* L) {
    const NearTeam* e = NearTeamAt(ApiArgInt(L, 1));
    if (!e) return 0;
    if (!e->leader) {
        ShowSysMsgText("无法找到队长，请求失败！");
        return 0;
    }
    CmdTeamJoin(e->leader, "");
    ShowSysMsgText("入队请求正在处理中，请等待对方回应！");
    return 0;
}

int LuaSetCurSelNearTeam(lua_State* L) {
    g_selectedNearTeam = ApiArgInt(L, 1);
    return 0;
}

int LuaAddNeighborTeam(lua_State* L) {
    const char* text = ApiArgTextOr(L, 1, "");
    const char* word = ApiArgTextOr(L, 2, "");
    // A text that already holds the word comes back unchanged, so repeated calls don't pile up
    // copies.
    if (ContainsGbkText(text, word)) return ApiPushText(L, text);
    std::string joined = std::string(text) + " " + word;
    if (joined.size() > static_cast<size_t>(kNeighborTeamBuffer - 1)) joined.resize(kNeighborTeamBuffer - 1);
    return ApiPushText(L, joined);
}

int LuaIsStringInTable(lua_State* L) {
    const char* word = ApiArgText(L, 1);
    const char* text = ApiArgText(L, 2);
    return ApiPushInt(L, word && text && ContainsGbkText(text, word) ? 1 : 0);
}

int LuaClipString(lua_State* L) {
    const char* text = ApiArgTextOr(L, 1, "");
    const int length = ApiArgInt(L, 2);
    const int size = static_cast<int>(std::strlen(text));
    // With length 2 or less there is no room for text beside the dots, and a text that fits needs
    // no clipping; the empty second text tells the script that nothing was cut.
    if (length <= 2 || length >= size) {
        ApiPushText(L, text);
        ApiPushText(L, "");
        return 2;
    }
    // The clipped text fits its 512 bytes with the dots and never ends in
    // half a character.
    int keep = std::min(length - 2, kClipBuffer - 3);
    int at = 0;
    while (at < keep) {
        // A set high bit starts a two-byte character; testing the next byte keeps a lone lead byte
        // at the end from stepping over the terminator. Five such characters with length 7 give
        // keep 5: at goes 0, 2, 4, the step to 6 is refused, and the result is 4 bytes plus the
        // dots.
        const int step = (static_cast<unsigned char>(text[at]) & 0x80) && text[at + 1] ? 2 : 1;
        if (at + step > keep) break;
        at += step;
    }
    std::string clipped(text, static_cast<size_t>(at));
    clipped += "..";
    ApiPushText(L, clipped);
    ApiPushText(L, text);
    return 2;
}
