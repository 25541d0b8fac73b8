// The team window's and the player menu's functions: what team a player is
// in (TeamGetInfo), its members (TeamGetMember), which team entries a
// player's menu offers (GetTeamMenuType), the team requests they send, and
// following, riding together and the two-person actions, from the main
// player's team, the players in view and the waiting request.
#include "gameapi/team/team_window.h"

#include <lua.h>

#include "core/byte_reader.h"
#include "net/world/social_msgs.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/box_answers.h"

#include "gameapi/api_functions.h"
#include "gameapi/game_api.h"
#include "net/requests/feature_requests.h"
#include "net/requests/social_requests.h"
#include "net/world/pet_records.h"
#include "world/client_info.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"
#include "core/log.h"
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

// A stall open (0xFFFF) or being worked at (any other non-zero state) keeps
// the player in place.
bool RefusedByStall(const CMainPlayer* me) {
    if (!me || me->GetStallState() == 0) return false;
    ShowSysMsgText("开店或者打工状态不能跟随玩家");
    return true;
}

const PlayerTeam* OwnTeam() {
    const CMainPlayer* me = ApiMainPlayer();
    return me ? me->GetTeam() : nullptr;
}

// The member a script names by index (a number) or by name; -1 for none.
int MemberIndexArg(lua_State* L, const PlayerTeam& team) {
    if (lua_type(L, 1) == LUA_TNUMBER) {
        const int i = ApiArgInt(L, 1);
        return i >= 0 && i < team.Count() ? i : -1;
    }
    return team.FindMember(ApiArgTextOr(L, 1, ""));
}

constexpr int32_t kMemberPickSkill = 31007;
constexpr int kAvatarActTextMax = 50;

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
    const char* name = ApiArgTextOr(L, 1, "");
    // In an arena room a spectator's menu names anyone but the room's owner.
    if (Features().IsInArenaRoom())
        return ApiPushInt(L, Features().IsArenaWatching() && Features().GetArenaOwnerName() != name ? kMenuSpectator
                                                                                                     : kMenuNone);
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

int LuaTeamInvite(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return ApiPushInt(L, 0);
    const PlayerActor* p = PlayerInView(lua_tostring(L, 1));
    if (!p) return ApiPushInt(L, 0);
    if (Features().HasBattleStatus()) {
        ShowSysMsgText("您当前不能邀请他人加入队伍!");
        return ApiPushInt(L, 0);
    }
    if (!PassesTeamSearchFilter(p->GetName())) {
        ShowSysMsgText("您当前的队伍设置不允许邀请该玩家加入!");
        return ApiPushInt(L, 0);
    }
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
    if (RefusedByStall(ApiMainPlayer())) return 0;
    CmdTeamFollow();
    return 0;
}

int LuaSetTeamCovMode(lua_State* L) {
    g_covenantMode = ApiArgInt(L, 1);
    return 0;
}

int LuaTeamCreate(lua_State* L) {
    const char* name = ApiArgTextOr(L, 1, "");
    const char* list = ApiArgTextOr(L, 2, "");
    const char* text = ApiArgTextOr(L, 3, "");
    SetTeamCreateTexts(name, list);
    SetTeamCreateInfo(list, text);
    CmdTeamCreate(name, 0, TeamCreateInfo().inviteText.c_str(), CurrentTeamSetting());
    return 0;
}

int LuaTeamGetMember(lua_State* L) {
    const PlayerTeam* team = OwnTeam();
    const int i = team ? MemberIndexArg(L, *team) : -1;
    lua_newtable(L);
    if (i < 0) return 1;
    const PlayerTeamMember& m = team->At(i);
    LuaSetFieldString(L, "name", m.name, -1);
    LuaSetFieldInt(L, "hp", m.hp, -1);
    LuaSetFieldInt(L, "maxhp", m.maxHp, -1);
    LuaSetFieldBool(L, "isleader", (m.flag & PlayerTeam::kLeaderFlag) ? 1 : 0, -1);
    LuaSetFieldBool(L, "isonline", (m.flag & PlayerTeam::kOfflineFlag) ? 0 : 1, -1);
    LuaSetFieldInt(L, "level", m.level, -1);
    const char* prof = GetProfessionName(m.profession, m.level);
    LuaSetFieldString(L, "profname", prof ? prof : "", -1);
    LuaSetFieldString(L, "family", m.familyName, -1);
    LuaSetFieldInt(L, "tjlevel", m.tjLevel, -1);
    // The team record's sex too: the team window draws the leader's head by it.
    LuaSetFieldInt(L, "gender", m.gender, -1);
    return 1;
}

int LuaTeamSelectMember(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    const PlayerTeam* team = me ? me->GetTeam() : nullptr;
    const char* name = ApiArgTextOr(L, 1, "");
    const int i = team ? team->FindMember(name) : -1;
    if (i < 0) return 0;
    const PlayerActor* p = PlayerInView(name);
    int32_t target = p ? p->GetId() : 0;
    const int32_t pending = me->GetPendingSkill();
    // The member-pick skill aims at the member wherever it stands.
    if (pending == kMemberPickSkill) target = team->At(i).id;
    me->SetTarget(target);
    // Only a skill waiting for a picked target is cast on the member.
    if (!me->PendingSkillPicksTarget() || !g_pSkillMgr) return 0;
    const CSkill* skill = g_pSkillMgr->FindSkill(pending);
    if (skill && (skill->s.targetFlags & 2) && skill->s.kind != kSkillArea && !Features().IsCoolingDown(pending))
        me->UseSkill(pending, 0);
    return 0;
}

int LuaTeamDBClickMember(lua_State* L) {
    const PlayerTeam* team = OwnTeam();
    const int i = team ? team->FindMember(ApiArgTextOr(L, 1, "")) : -1;
    if (i >= 0 && Features().IsInArenaRoom() && Features().IsArenaWatching()) CmdArenaChangeSight(team->At(i).id);
    return 0;
}

int LuaGetTeamCovMemberID(lua_State* L) {
    const PlayerTeam* team = OwnTeam();
    const int i = team ? team->FindMember(ApiArgTextOr(L, 1, "")) : -1;
    return ApiPushInt(L, i >= 0 ? team->At(i).covenantMemberId : 0);
}

int LuaIsTeamCovValid(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    const TeamCovenant* c = nullptr;
    if (me) c = ApiArgInt(L, 1) != 0 ? me->GetCovenant() : (me->GetTeam() ? me->GetTeam()->GetCovenant() : nullptr);
    ApiPushInt(L, c ? 1 : 0);
    ApiPushInt(L, c && c->IsBargainEnabled() ? 1 : 0);
    return 2;
}

int LuaFollowTeamLeader(lua_State*) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me || RefusedByStall(me)) return 0;
    me->SetFollow(true, nullptr);
    DispatchGameEvent(1236, 1, 0);
    return 0;
}

int LuaFollowPlayer(lua_State* L) {
    CMainPlayer* me = ApiMainPlayer();
    if (!me || RefusedByStall(me)) return 0;
    me->SetFollow(true, ApiArgTextOr(L, 1, ""));
    return 0;
}

int LuaIsFollowOther(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    return ApiPushBool(L, me && me->IsFollowing(false));
}

// An invitation to the player the script names, when in view.
static int InviteInView(lua_State* L, void (*send)(int32_t actorId)) {
    const PlayerActor* p = PlayerInView(ApiArgTextOr(L, 1, ""));
    if (!p) {
        ShowSysMsgText("要邀请的玩家不在视野, 无法邀请!");
        return 0;
    }
    send(p->GetId());
    return 0;
}

int LuaInviteHorse(lua_State* L) { return InviteInView(L, CmdInviteHorse); }

int LuaCanInviteHorse(lua_State* L) {
    const CItem* pet = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    PetGrowLooks grow;
    return ApiPushInt(L, pet && Features().FindPetGrow(PetMonsterId(*pet), grow) && grow.kind == 5 ? 1 : 0);
}

int LuaInviteAvatarAct(lua_State* L) { return InviteInView(L, CmdInviteAvatarAct); }

int LuaCanAvatarAct(lua_State* L) {
    char text[kAvatarActTextMax + 1] = {};
    const int r = g_pActorMgr ? g_pActorMgr->MatchAvatarAction(ApiArgInt(L, 1), ApiArgTextOr(L, 2, ""), text, sizeof text) : 0;
    ApiPushInt(L, r);
    ApiPushText(L, text);
    return 2;
}

int LuaExitAvatarActState(lua_State*) {
    CmdExitAvatarActState();
    return 0;
}

int LuaSingleAvatarAct(lua_State*) {
    CmdSingleAvatarAct();
    return 0;
}

int LuaIsPlayerInAvatarActStatus(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    return ApiPushInt(L, me && me->inPairAction ? 1 : 0);
}

int LuaShowHideWing(lua_State* L) {
    CmdShowHideWing(ApiArgInt(L, 1));
    return 0;
}

// ---- box 119: the contract refused the team (message 97) ----

namespace {
constexpr int32_t kTeamContractBox = 119;

void AnswerTeamContractBox(bool yes, const BoxContext&) {
    if (yes) {
        // The team goes on without the contract: its switch off, the listed
        // players invited.
        TeamSearchFilter f = GetTeamSearchFilter();
        f.bytes[0] &= static_cast<uint8_t>(~TeamSearchFilter::kFirstSwitch);
        TeamSetting s;
        s.value = static_cast<int32_t>(bytes::LoadLe32(f.bytes));
        s.flags = bytes::LoadLe16(f.bytes + 4);
        CmdTeamSetting(s);
        if (const CMainPlayer* me = (g_pGameData ? g_pGameData->mainPlayer() : nullptr)) InviteListedPlayers(me);
    } else {
        CmdTeamDismiss();
    }
    // The list is spent either way: a later team message invites nobody.
    TeamCreateInfo().pending = false;
    FireUiEvent(kUiOnTeamListDone, UiEventArgs::Of(0));
}
}  // namespace

void ClaimTeamBoxes() { ClaimBoxAnswer(kTeamContractBox, kAnyBoxSub, &AnswerTeamContractBox); }
