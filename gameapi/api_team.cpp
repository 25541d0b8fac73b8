// The team window's and the player menu's queries: what team a player is
// in (TeamGetInfo) and which team entries a player's menu offers
// (GetTeamMenuType), from the main player's team and the players in view.
#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

// The menu types: what the menu for a player offers.
enum MenuType : int {
    kMenuNone = -1,
    kMenuInvite = 0,      // neither is in a team
    kMenuJoin = 1,        // the other leads a team, the main player has none
    kMenuInviteOwn = 2,   // the main player leads, the other has no team
    kMenuLeaderOf = 3,    // a member of the team the main player leads
    kMenuMemberOf = 4,    // a member of the main player's team, led by another
    kMenuSpectator = 5,   // watching an arena fight
};

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

PlayerActor* PlayerInView(const char* name) {
    if (!name || !*name || !g_pActorMgr) return nullptr;
    Actor* a = g_pActorMgr->FindActorByName(name, kActorPlayer);
    return a && a->IsPlayer() ? static_cast<PlayerActor*>(a) : nullptr;
}

}  // namespace

int LuaTeamGetInfo(lua_State* L) {
    CMainPlayer* me = Me();
    const PlayerActor* who = PlayerInView(ApiArgTextOr(L, 1, ""));
    if (!who) who = me;
    const PlayerTeam* team = who ? who->GetTeam() : nullptr;
    lua_newtable(L);
    if (!team) {
        LuaSetFieldString(L, "name", "none", -1);
        LuaSetFieldInt(L, "nmember", 0, -1);
        return 1;
    }
    LuaSetFieldString(L, "name", team->name, -1);
    if (team->Count() == 0) {
        // A team the server has not listed yet holds its own player.
        LuaSetFieldInt(L, "nmember", 1, -1);
        LuaSetFieldBool(L, "isleader", me ? 1 : 0, -1);
    } else {
        LuaSetFieldInt(L, "nmember", team->Count(), -1);
        if (me) LuaSetFieldInt(L, "isleader", me->IsLeaderOfOwnTeam() ? 1 : 0, -1);
        else LuaSetFieldBool(L, "isleader", 0, -1);
    }
    return 1;
}

int LuaGetTeamMenuType(lua_State* L) {
    CMainPlayer* me = Me();
    if (!me) return ApiPushInt(L, kMenuNone);
    // In an arena room only a spectator's menu has an entry.
    if (Features().IsInArenaRoom()) return ApiPushInt(L, Features().IsArenaWatching() ? kMenuSpectator : kMenuNone);
    const char* name = ApiArgTextOr(L, 1, "");
    const bool leader = me->IsLeaderOfOwnTeam();
    const PlayerActor* other = PlayerInView(name);
    if (!other) return ApiPushInt(L, leader && me->IsTeamMember(name) ? kMenuLeaderOf : kMenuNone);
    const bool meIn = me->IsInTeam(), otherIn = other->IsInTeam();
    if (!meIn && !otherIn) return ApiPushInt(L, kMenuInvite);
    if (!meIn && other->IsTeamLeader()) return ApiPushInt(L, kMenuJoin);
    if (leader && !otherIn) return ApiPushInt(L, kMenuInviteOwn);
    if (meIn && me->IsTeamMember(name)) return ApiPushInt(L, leader ? kMenuLeaderOf : kMenuMemberOf);
    return ApiPushInt(L, kMenuNone);
}
