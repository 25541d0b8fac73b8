#pragma once
// Team (27), master and apprentice (31), buddies (32) and the arena (63..81).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kTeamInviteMax = 5;

struct TeamSetting {
    int32_t value = 0;
    int32_t flags = 0;  // u16 on the wire
};

// The team being created: the players to invite once the server has made
// the team (at most 256 names), the invitation's text, and whether the
// creation is pending. The team handler reads the record and clears it.
inline constexpr int kTeamInviteListMax = 256;
inline constexpr int kTeamInviteTextField = 256;
struct TeamCreateRecord {
    bool pending = false;
    std::vector<std::string> inviteNames;
    std::string inviteText;
};
TeamCreateRecord& TeamCreateInfo();
// Clears the record and keeps the names (';'-separated) and the text.
void SetTeamCreateInfo(const char* names, const char* text);
// Sends the creation (27 sub 0) and marks it pending.
void CmdTeamCreate(const char* name, int32_t value, const char* text, const TeamSetting& setting);
void CmdTeamInviteReply(const char* leader, bool accept);
void CmdTeamJoin(int32_t actorId, const char* text);
void CmdTeamAcceptJoin(const char* name, bool accept);
void CmdTeamKickout(const char* name);
// 9 when the team has one member, else 8.
void CmdTeamLeave(int32_t memberCount);
void CmdTeamDismiss();
void CmdTeamFollow();
void CmdTeamInvite(const int32_t* ids, int32_t n, const char* text);
void CmdTeamChangePos(int32_t value, const char* text);
void CmdTeamAnswer(const char* name, bool yes);
void CmdTeamSetting(const TeamSetting& setting);

// kind 0 master, 1 apprentice, 2 leave.
void CmdMasterRequest(const char* name, int32_t kind, const char* text);
void CmdMasterReply(const char* name, int32_t kind, bool agree);
void CmdMasterKickout(const char* name);
void CmdMasterBetray(const char* name);
void CmdOweMaster(const char* name);

// sub 0 add, 1 remove, 2 accept, 3 refuse.
void CmdGmBuddyRequest(const char* name, int32_t sub, const char* text);
void CmdGmBuddySetFlag(bool flag, bool flag2);
void CmdYxBuddyAdd(const char* name, const char* text);
// Accepting also keeps the group the new buddy goes in.
void CmdYxBuddyReply(const char* name, const char* text, int32_t group, bool accept);
// The messenger groups of the buddies accepted so far.
std::vector<int32_t>& AcceptedYxGroups();

void CmdCreateArena(const char* name, int32_t a, int32_t b, int32_t c, int32_t d);
void CmdArenaEnter(int32_t a, int32_t b, int32_t c);
void CmdArenaExit(int32_t a, int32_t b, int32_t c);
void CmdOpenArenaMember(int32_t a, int32_t b, int32_t c);
void CmdCloseArenaMember(int32_t a, int32_t b, int32_t c);
void CmdChangeMyArenaTeam(int32_t a, int32_t b, int32_t c, int32_t d);
void CmdArenaChat(int32_t a, int32_t b, int32_t c, const char* text);
void CmdStartArena(int32_t a, int32_t b);
void CmdArenaChangeSight(int32_t actorId);
void CmdArenaAudienceChat(int32_t kind, int32_t value);
void CmdExitArenaList(int32_t value);
void CmdArenaListRefresh(int32_t value);
