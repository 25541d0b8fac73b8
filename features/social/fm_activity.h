#pragma once
// The family activity (message 100: vote and bonus rankings, the members'
// registration, the points exchange) and the family PK activity (message
// 106: fighters with a raisable limit, bonus and field rankings, a vote paid
// with collectibles and its own exchange), with message 45 sub-types 19 to
// 21. Offers are shown in item container 8, the exchange cart is container 9.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "features/base/feature_module.h"
#include "features/social/family_mgr.h"
#include "world/world_features.h"

class CItem;
class CItemContainer;
class MsgBody;

// The activity's script names in binding order.
int FmActivityScriptNameCount();
const char* FmActivityScriptName(int i);

struct FmRankEntry {
    std::string name;
    int32_t value = 0;
};

class FmActivity final : public FeatureModule, public WorldFeatures {
public:
    static constexpr int kRankSlots = 20, kMaxMembers = 300, kMaxNames = 40, kMaxOffers = 128, kOfferSize = 77;
    static constexpr int kMaxPkVotes = 300, kMaxResults = 128, kNameWidth = 32, kListed = 5;
    static constexpr int kOfferContainer = 8, kCartContainer = 9, kCollectibles = 2, kPetOfferItem = 3385;
    static constexpr int kQueryFmRegistration = 28, kQueryFpRegistration = 31, kUnlimitedStock = 65535;
    static constexpr int kExchangeAction = 15, kShopInteract = 3;

    FmActivity();
    ~FmActivity() override;
    static FmActivity* Instance();

    const char* Name() const override { return "FmActivity"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterFmActivityFuncs

    // Messages 100 and 106, and 45 sub-types 19 to 21 (bodies start at the sub-type byte).
    void OnFmActivityMsg(const uint8_t* body, int length);
    void OnFpActivityMsg(const uint8_t* body, int length);
    void OnFamilyActivityMsg(const uint8_t* body, int length);

    // ---- seams ----
    int64_t GetExchangePoints() override { return pointsLeft_; }
    // The points group is this module's; the battlefield keeps the honour points.
    int64_t GetHonourPoints() override;
    bool GetListRow(int kind, int index, ListRow& row) override;
    static constexpr int kRowVoteRank = 154, kRowBonusRank = 155, kRowActivityMem = 157, kRowFpVotes = 158,
                         kRowFpBonus = 161, kRowFpActivityMem = 162, kRowFpField = 163, kRowFpMember = 168;

    // ---- rankings ----
    // The table GetFmVoteRankInfo shows for a place: rank (0 none), name, num
    // (-1 none).
    struct RankView {
        int rank = 0;
        std::string name;
        int64_t num = -1;
    };
    RankView VoteRankInfo(int place) const;
    RankView BonusRankInfo() const;
    const std::vector<FmRankEntry>& voteRanking() const { return voteRank_; }
    const std::vector<FmRankEntry>& bonusRanking() const { return bonusRank_; }
    const FmRankEntry* GetFmVoteRankAt(int i) const { return At(voteRank_, i); }
    const FmRankEntry* GetFmBonusRankAt(int i) const { return At(bonusRank_, i); }
    const FmRankEntry* GetFPBonusRankAt(int i) const { return At(fpBonusList_, i); }
    const FmRankEntry* GetFPFieldRankAt(int i) const { return At(fpFieldList_, i); }
    const FmRankEntry* GetFPVoteAt(int i) const { return At(fpVotes_, i); }
    const FmRankEntry& fpBonus() const { return fpBonus_; }
    const FmRankEntry& fpField() const { return fpField_; }

    // ---- registration ----
    const std::vector<FamilyMember>& fmEditList() const { return fmEditList_; }
    const std::vector<FamilyMember>& fpEditList() const { return fpEditList_; }
    const std::vector<FamilyMember>& fpCandidates() const { return fpCandidates_; }
    const std::vector<std::string>& fpRegistered() const { return fpRegistered_; }
    const FamilyMember* GetActivityMemAt(int i) const { return At(fmEditList_, i); }
    const FamilyMember* GetFPActivityMemAt(int i) const { return At(fpEditList_, i); }
    const FamilyMember* GetFPMemberAt(int i) const { return At(fpCandidates_, i); }
    // op 0 adds the source list's member at index (unless its name is in),
    // op 1 takes the edit list's entry at index out; true when it changed.
    static bool OperateEditList(std::vector<FamilyMember>& edit, const std::vector<FamilyMember>& source, int op, int index);
    bool OperateFmEdit(int op, int index);
    bool OperateFpEdit(int op, int index);
    void SetFpOnlineOnly(bool on);
    void RebuildFpCandidates();
    // The two lists of a registration request: the names the server holds
    // that left the edit list (A) and the edit list's new family members
    // (B), at most 40 each; false when both are empty.
    static bool RegistrationLists(const std::vector<std::string>& held, const std::vector<FamilyMember>& edit,
                                  std::vector<std::string>& leave, std::vector<std::string>& join);
    bool SendFmRegistration();
    bool SendFpRegistration();
    int fpRegLimit() const { return fpRegLimit_; }
    int fpRegBonus() const { return fpRegBonus_; }
    int fpPendingAdd = -1;

    // ---- exchange ----
    // The server's points in 64 bits: a total less the used points, or a
    // spent amount taken off, must not overflow.
    int64_t pointsLeft() const { return pointsLeft_; }
    int64_t pointsTotal() const { return pointsTotal_; }
    int exchangeItemCount() const { return exchangeItemCount_; }
    bool IsFmExchangeListedItem(int itemId) const;
    // The cart's (item id, count) pairs in slot order, at most 128.
    static std::vector<std::pair<int32_t, int32_t>> CartPairs();
    static int CartSize();
    bool ClearCart();
    void CancelCartItem(int slot);
    // Closes the shop interaction and returns the player to standing.
    static void EndExchangeDialog();

private:
    template <class T>
    static const T* At(const std::vector<T>& v, int i) {
        return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<size_t>(i)] : nullptr;
    }
    void ShowOffers(const MsgBody& b, bool family);
    void OnExchangeResult(const MsgBody& b);
    void OnPkVoteGoods(const MsgBody& b);
    void OnPkRegistration(const MsgBody& b);
    static std::vector<FamilyMember> ReadMembers(const MsgBody& b);
    static std::vector<std::string> ReadNames(const MsgBody& b, int countAt, int at, int count, int width);
    static std::vector<FamilyMember> EditFromNames(const std::vector<std::string>& names, bool membersOnly);

    std::vector<FmRankEntry> voteRank_, bonusRank_;
    FmRankEntry myVote_, myBonus_;
    int myVotePlace_ = 0, myBonusPlace_ = 0;
    std::vector<FamilyMember> fmEditList_, fpCandidates_, fpEditList_;
    std::vector<std::string> fpRegistered_;
    bool fpOnlineOnly_ = false;
    int fpRegLimit_ = 0, fpRegBonus_ = 0;
    FmRankEntry fpBonus_, fpField_;
    std::vector<FmRankEntry> fpBonusList_, fpFieldList_, fpVotes_;
    std::string fpVoteName_;
    int64_t pointsLeft_ = 0, pointsTotal_ = 0;
    int exchangeItemCount_ = 0;
    std::array<int32_t, kListed> listed_{};
};
