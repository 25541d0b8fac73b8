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

// The family vote's candidates, which the vote indexes: 32-byte records
// {name (20 bytes), i32 first id, i32 second id, i32 votes}, the most votes
// first, found by their pair of ids.
struct VoteCandidate {
    std::string name;
    int32_t firstId = 0, secondId = 0, votes = 0;
};
class FamilyVoteCandidates {
public:
    static constexpr int kRecordSize = 32;
    static constexpr int kNameSize = 20;
    // Replaces the list with n records (clamped to the bytes given) and sorts it.
    void SetRecords(const uint8_t* records, int length, int n);
    int Count() const { return static_cast<int>(list_.size()); }
    // Null outside the list.
    const VoteCandidate* At(int index) const;
    // The index of the candidate with both ids, -1 when none.
    int Find(int32_t firstId, int32_t secondId) const;
    void Clear() { list_.clear(); }

private:
    std::vector<VoteCandidate> list_;
};
FamilyVoteCandidates& GetFamilyVoteCandidates();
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

// The soul part codes 7, 13, 19, 25, 31, 37, 43 with their show flag.
void CmdSetSelfShoeRing(int32_t show);
void CmdSetSelfGloveSoul(int32_t show);
void CmdSetSelfWingSoul(int32_t show);
void CmdSetSelfClothSoul(int32_t show);
void CmdSetSelfNeckRingSoul(int32_t show);
void CmdSetSelfFaceSoul(int32_t show);
void CmdSetSelfCapSoul(int32_t show);
