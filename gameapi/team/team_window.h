#pragma once
// The team pages' script functions (the team window and player menu, the
// team search with its standby list and settings, the covenant bargain, and
// the nearby teams), and what they keep for the list drawing: the covenant
// mode the team window set and the selected nearby team.
#include <cstdint>
#include <string>

struct lua_State;
struct TeamSetting;

int32_t GetTeamCovenantMode();
int32_t GetSelectedNearTeam();

// The lists the team pages filled, as the owner-drawn list rows read them
// (views valid until the next update of that list).
struct NearPlayerRow {
    int32_t gender = 0, profession = 0, level = 0, value = 0;
    const char* name = "";
};
bool GetNearPlayerRow(int index, NearPlayerRow& out);
struct NearTeamRow {
    const char* leaderName = "";
    const char* text = "";  // the covenant's name
    int memberCount = 0;
};
bool GetNearTeamRow(int index, NearTeamRow& out);
// The actor id of row `row` of near team `team` (row 0 its leader); 0 for none.
int32_t GetNearTeamMemberId(int team, int row);

// The eleven profession names the team pages offer (0..10).
inline constexpr int kTeamProfessionCount = 11;
const char* TeamProfessionName(int profession);
// The settings filter as the team requests carry it.
TeamSetting CurrentTeamSetting();

// The team search (near players, standby list, settings, bargain).
int LuaAddToStandbyMember(lua_State* L);
int LuaAddToStandbyMemberByName(lua_State* L);
int LuaDelStandbyMember(lua_State* L);
int LuaInitStandbyMember(lua_State* L);
int LuaGetStandbyMemberInfo(lua_State* L);
int LuaFilterStandbyMember(lua_State* L);
int LuaAddTeamMemberCheck(lua_State* L);
int LuaSetTeamSetting(lua_State* L);
int LuaGetTeamSetting(lua_State* L);
int LuaUpdateTeamSetting(lua_State* L);
int LuaGetCurBargainTime(lua_State* L);
int LuaGetBargainInfo(lua_State* L);
int LuaClearBargainStatus(lua_State* L);
int LuaEnableBargain(lua_State* L);

// The team window, player menu, following and two-person actions.
int LuaTeamCreate(lua_State* L);
int LuaTeamGetMember(lua_State* L);
int LuaTeamSelectMember(lua_State* L);
int LuaTeamDBClickMember(lua_State* L);
int LuaGetTeamCovMemberID(lua_State* L);
int LuaIsTeamCovValid(lua_State* L);
int LuaFollowTeamLeader(lua_State* L);
int LuaFollowPlayer(lua_State* L);
int LuaIsFollowOther(lua_State* L);
int LuaInviteHorse(lua_State* L);
int LuaCanInviteHorse(lua_State* L);
int LuaInviteAvatarAct(lua_State* L);
int LuaCanAvatarAct(lua_State* L);
int LuaExitAvatarActState(lua_State* L);
int LuaSingleAvatarAct(lua_State* L);
int LuaIsPlayerInAvatarActStatus(lua_State* L);
int LuaShowHideWing(lua_State* L);

// Nearby teams and the list texts.
int LuaUpdateNearTeams(lua_State* L);
int LuaGetNearTeamItem(lua_State* L);
int LuaGetTeamBargainMemberNum(lua_State* L);
int LuaGetTeamBargainMemberInfo(lua_State* L);
int LuaGetTeamBargainInfo(lua_State* L);
int LuaNearTeamJoin(lua_State* L);
int LuaSetCurSelNearTeam(lua_State* L);
int LuaAddNeighborTeam(lua_State* L);
int LuaIsStringInTable(lua_State* L);
int LuaClipString(lua_State* L);

// Claims the team's message-box rows (box 119: yes keeps the team without
// its contract and invites the players listed at its creation, no
// dismisses it).
void ClaimTeamBoxes();
