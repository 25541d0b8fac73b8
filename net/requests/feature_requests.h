#pragma once
// Pets, mounts and wings (43), the small operations of 90, fight teams
// (1112) and the soul effect display (1114).
#include <cstdint>
#include <string>
#include <vector>

// slot < 0 or the selected pet slot recalls the selected pet.
void CmdPetSummon(int32_t slot, int32_t selectedSlot);
void CmdRideMount(int32_t skill, bool flag);
void CmdSetPetValue(int32_t value);
void CmdSetPetNickName(const char* name);
void CmdSetPetCanNotHide(int32_t flag);
void CmdInviteHorse(int32_t actorId);
void CmdHorseInviteReply(bool accept, const char* name);
void CmdExitHorseStat();
void CmdShowHideWing(int32_t flag);

void CmdFamilyVote(int32_t kind, int32_t votes, int32_t value, int32_t firstId, int32_t secondId);

void CmdCloseVoteDlg();
void CmdSetShowBigAvatar(int32_t flag);
// The lottery wheel has begun to stop (90 sub 21, 2).
void CmdLotteryStop();
// Asks for an item's details (60); the answer carries its attribute block.
void QueryItemInfo(int32_t itemId);
void CmdInviteAvatarAct(int32_t actorId);
void CmdAvatarActReply(bool accept, const char* name);
void CmdSingleAvatarAct();
void CmdExitAvatarActState();
void CmdSuitChange(int32_t suit);
void CmdConfirmWearTimeLimited(int32_t a, int32_t b, int32_t c);
void CmdTimeLimitedUse(int32_t a, int32_t b, int32_t c);
void CmdTimeLimitedExpired(int32_t a, int32_t b);
void CmdSetFashionShowFlag(int32_t flag);
void CmdShowTimelimitedOther(const char* name);

void CmdCreateFtTeam(const char* name);
void CmdFtInvitePlayer(const char* name);
void CmdFtInviteReply(bool accept, const char* name);
void CmdApplyFtTeam(const char* name, int32_t value);
void CmdFtApplyReply(bool accept, const char* name);
void CmdFtDelPlayer(const char* name);
// A listed team's members (1112 sub 8: its id and name), and watching a
// tournament fight (90 sub 13).
void CmdPkListTeamDetail(int32_t teamId, const char* name);
void CmdPkFightObserve(int32_t value);

// The soul part codes 7, 13, 19, 25, 31, 37, 43 with their show flag.
void CmdSetSelfShoeRing(int32_t show);
void CmdSetSelfGloveSoul(int32_t show);
void CmdSetSelfWingSoul(int32_t show);
void CmdSetSelfClothSoul(int32_t show);
void CmdSetSelfNeckRingSoul(int32_t show);
void CmdSetSelfFaceSoul(int32_t show);
void CmdSetSelfCapSoul(int32_t show);
