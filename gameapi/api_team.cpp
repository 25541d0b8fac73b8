// The team window's and the player menu's functions: what team a player is
// in (TeamGetInfo), which team entries a player's menu offers
// (GetTeamMenuType), and the team requests they send, from the main
// player's team, the players in view and the waiting request.
#include "gameapi/api_team.h"

#include <lua.h>

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/social_requests.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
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

// The waiting requests the answers read.
constexpr uint32_t kTeamJoinRequestEvent = 1234;
constexpr uint32_t kTeamInvitationEvent = 1235;

PlayerActor* PlayerInView(const char* name) {
    if (!name || !*name || !g_pActorMgr) return nullptr;
    Actor* a = g_pActorMgr->FindActorByName(name, kActorPlayer);
    return a && a->IsPlayer() ? static_cast<PlayerActor*>(a) : nullptr;
}

// The waiting request the player is answering, when it is of that event.
const QueuedMsg* CurrentRequest(uint32_t eventId) {
    if (!g_pGameData) return nullptr;
    const QueuedMsg* m = g_pGameData->GetMsgQueue(eventId).Current();
    return m && m->eventId == eventId ? m : nullptr;
}

int32_t g_covenantMode = 0;

}  // namespace

int32_t GetTeamCovenantMode() { return g_covenantMode; }

int LuaTeamGetInfo(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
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
    CMainPlayer* me = ApiMainPlayer();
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

int LuaTeamJoin(lua_State* L) {
    const PlayerActor* p = PlayerInView(ApiArgTextOr(L, 1, ""));
    if (!p) return 0;
    CmdTeamJoin(p->GetId(), ApiArgTextOr(L, 2, ""));
    ShowSysMsgText("入队请求正在处理中，请等待对方回应！");
    return 0;
}

// The battlefield status and the team search filter that may refuse an
// invitation belong to modules not built yet: until then nobody is refused.
int LuaTeamInvite(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return ApiPushInt(L, 0);
    const PlayerActor* p = PlayerInView(lua_tostring(L, 1));
    if (!p) return ApiPushInt(L, 0);
    const int32_t id = p->GetId();
    CmdTeamInvite(&id, 1, ApiArgTextOr(L, 2, ""));
    return ApiPushInt(L, 1);
}

int LuaTeamAcceptInvite(lua_State* L) {
    if (const QueuedMsg* m = CurrentRequest(kTeamInvitationEvent)) CmdTeamInviteReply(m->sender, ApiArgAnswer(L, 1));
    return 0;
}

int LuaTeamAcceptJoin(lua_State* L) {
    if (const QueuedMsg* m = CurrentRequest(kTeamJoinRequestEvent)) CmdTeamAcceptJoin(m->sender, ApiArgAnswer(L, 1));
    return 0;
}

int LuaTeamKickout(lua_State* L) {
    CmdTeamKickout(ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaTeamChangePos(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    const char* name = ApiArgTextOr(L, 1, "");
    const PlayerActor* p = PlayerInView(name);
    if (!me || !p || !me->IsTeamMember(name)) {
        ShowSysMsgText("要转让的队员不在视野, 无法转让队长!");
        return 0;
    }
    CmdTeamChangePos(p->GetId(), ApiArgTextOr(L, 2, ""));
    ShowSysMsgText("转让队长请求正在处理中，请等待对方回应！");
    return 0;
}

int LuaTeamLeave(lua_State*) {
    const CMainPlayer* me = ApiMainPlayer();
    const PlayerTeam* team = me ? me->GetTeam() : nullptr;
    CmdTeamLeave(team ? team->Count() : 0);
    return 0;
}

int LuaTeamDismiss(lua_State*) {
    CmdTeamDismiss();
    return 0;
}

int LuaTeamFollow(lua_State*) {
    const CMainPlayer* me = ApiMainPlayer();
    if (me && me->GetStallState() == kStallOpen) {
        ShowSysMsgText("开店或者打工状态不能跟随玩家");
        return 0;
    }
    CmdTeamFollow();
    return 0;
}

int LuaSetTeamCovMode(lua_State* L) {
    g_covenantMode = ApiArgInt(L, 1);
    return 0;
}
