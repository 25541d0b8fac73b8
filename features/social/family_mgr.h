#pragma once
// The family manager: the list of all families the server pages in, the
// player's own family (its 4,560-byte record, members, allies, hostiles and
// custom positions), the four family record tables, the emblem, the stash
// password dialog's state, the treasury and tax figures, the land votes and
// the family house. It answers message 45 (all but the stash container, the
// activity lists and the land war), the family result codes, the family
// questions of the general queue and the family script functions.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CResTable;
class MsgBody;
struct Image;
struct QueuedMsg;
struct GameEventArgs;

// One entry of the family list: the server's 92 bytes and the relation the
// client keeps beside them (0 ally, 1 hostile, 2 none).
struct FamilyListEntry {
    static constexpr int kWireSize = 92;
    std::array<uint8_t, kWireSize> raw{};
    int32_t relation = 2;

    std::string name() const;
    int32_t createTime() const;
    int32_t familyId() const;
    int32_t prestige() const;
    int level() const;  // int8
    int32_t grade() const;
    int memberCount() const;  // int16
    int64_t money() const;
    int32_t popularity() const;
};

struct FamilyMember {
    static constexpr int kSize = 70;
    std::string name, posName;
    int profession = 0;
    int16_t key5 = 0;  // a value only sort key 5 reads
    int32_t contribution = 0;
    int level = 0;     // int8; negative: no right level
    int position = 0;  // 1 leader, 2 elder, 10 member, 3-9 and 11-15 custom
    int32_t memberId = 0;
    uint8_t flags = 0;  // bit 0 online
    uint8_t sex = 0;    // byte 62
    int32_t key6 = 0;   // a value only sort key 6 reads (seconds since the last login)
    bool online() const { return (flags & 1) != 0; }
    static FamilyMember Read(const uint8_t* p, int length);
};

// A family date as local time in format; "0/0/0" when it cannot be shown.
std::string FormatFamilyDate(int32_t time, const char* format);

struct FamilyLink {
    static constexpr int kSize = 24;
    std::string name;
    int32_t createTime = 0, familyId = 0;
    static FamilyLink Read(const uint8_t* p, int length);
};

struct CustomPosition {
    static constexpr int kSize = 14;
    int id = 0;
    std::string name;
    int rightLevel = 0;
    static CustomPosition Read(const uint8_t* p, int length);
};

// A record of ov_famposperm.bin as the scripts read it.
struct PosPerm {
    int32_t id = 0;
    std::string name, description;
    int32_t rightLevel = 0;
};

struct RevenueInfo {
    int32_t playerType = 0, taxRate = 0;
    int64_t termTax = 0, totalTax = 0, dayTax = 0, taxInHand = 0, privateMoney = 0;
};

struct LandVoteEntry {
    static constexpr int kSize = 20;
    std::string name;
    int32_t votes = 0;
};

// gold = v / 1,000,000, silver = (v mod 1,000,000) / 1,000, copper = v mod 1,000.
struct MoneySplit {
    int64_t gold = 0, silver = 0, copper = 0;
};
MoneySplit SplitMoney(int64_t copper);

// The family script names in binding order (tests check none is left unbound).
int FamilyScriptNameCount();
const char* FamilyScriptName(int i);

class FamilyMgr final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kInfoSize = 4560, kMaxMembers = 300, kMaxLinks = 50, kMaxPositions = 12;
    static constexpr int kEmblemMax = 4100, kEmblemRequestMax = 4096, kEmblemSide = 30, kStockEmblems = 1;
    static constexpr int kLandVoteSlots = 20;
    // Offsets in MyFamilyInfo.
    static constexpr int kName = 0, kCreateTime = 20, kFamilyId = 24, kPrestige = 28, kLevel = 32, kGrade = 33,
                         kMemberCount = 37, kLeader = 39, kState = 71, kLogo = 76, kEmblemLength = 336,
                         kEmblem = 338, kHouse = 4439, kMoney = 4440, kMoney2 = 4510, kPopularity = 4518,
                         kExState = 4522, kSuccessor = 4524;
    // Game events.
    static constexpr uint32_t kEventList = 1324, kEventB = 1329, kEventDetail = 1330, kEventLeft = 1331,
                              kEventStash = 1334, kEventD = 1341, kEventMembersSorted = 135;

    FamilyMgr();
    ~FamilyMgr() override;
    static FamilyMgr* Instance();

    const char* Name() const override { return "FamilyMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterFamilyFuncs
    void OnCharacterChosen() override;
    void AnswerQuestion(const QueuedMsg& current, bool yes) override;  // OnFamilyConfirm

    // Message 45 (the body starts at the sub-type byte).
    void OnFamilyMsg(const uint8_t* body, int length);
    // The family hook of the game-event dispatcher (UI 85, 86, 87, 89, 92).
    static void OnFamilyUiEvent(uint32_t id, const GameEventArgs& args);

    // ---- the family list ----
    int GetFamilyCount() const { return static_cast<int>(list_.size()); }
    const FamilyListEntry* GetFamilyAt(int i) const;
    const FamilyListEntry* FindFamily(const std::string& name) const;
    int FindFamilyIndex(const std::string& name) const;
    int MoveFamily(int from, int to);
    void ClearFamilyList();
    int GetFamilyRelationAt(int i) const;
    bool listComplete() const { return listComplete_; }
    // Sorts by the key (the direction flips each call) and raises the list event.
    void SortFamilyList(int key);

    // ---- my family ----
    void ClearMyFamily();
    bool HasFamily() const { return !members_.empty() || InfoText(kName, 20)[0] != '\0'; }
    const uint8_t* info() const { return info_.data(); }
    std::string FamilyName() const { return InfoText(kName, 20); }
    std::string InfoText(int at, int width) const;
    int32_t InfoI32(int at) const;
    int64_t InfoI64(int at) const;
    int InfoU8(int at) const { return info_[static_cast<size_t>(at)]; }
    int ExState() const;
    const std::vector<FamilyMember>& members() const { return members_; }
    const std::vector<FamilyLink>& allies() const { return allies_; }
    const std::vector<FamilyLink>& hostiles() const { return hostiles_; }
    const std::vector<CustomPosition>& positions() const { return positions_; }

    // 0 ally, 1 hostile, 2 none (through the name map built when the lists change).
    int GetRelationByName(const std::string& name) const;
    bool IsFamilyMember(const std::string& name) const;
    const FamilyMember* FindMember(const std::string& name) const;
    int32_t GetMemberId(const std::string& name) const;
    int GetMemberRank(const std::string& name) const;
    int GetMyRank() const;
    // The position flag frame of a member row (-1: none).
    int PositionFlagFrame(const FamilyMember& m) const;
    bool HasPermission(int kind) const;
    std::string GetLevelPermName(int level) const;
    int GetLevelRankCap(int level) const;
    int PosPermCount() const;
    bool GetPosPerm(int i, PosPerm& out) const;
    bool FindPosPermByRank(int value, PosPerm& out) const;
    bool GetCustomPosPerm(int i, PosPerm& out) const;
    const CustomPosition* FindPosition(const std::string& name) const;
    const CustomPosition* FindPositionById(int id) const;
    // The right level a member's position gives (1, 2, 10, a custom one's, 10).
    int PositionRank(int position) const;
    // The next free custom position id (3..9, 11..15); -1 when none or at 12.
    int NextPositionId(bool announce) const;
    // Refresh with its throttle; announce shows the texts.
    void Refresh(bool announce);
    bool IsLeaderWarFlag() const;
    // Member sort with the member key; flip: the member direction flips after.
    void SortMembers(bool flip);
    int memberSortKey = 2;
    bool memberAscending = true;
    bool showOnline = false;
    // The land war's wage book lists members by contribution, highest first
    // (the member list keeps that order until its next sort).
    void SortMembersByContribution();
    // The family activity's registration (message 45 sub 19 and 21): the
    // names the server holds, the registration limit, and the member list
    // and links the activity messages replace.
    const std::vector<std::string>& activityRegistered() const { return activityRegistered_; }
    void SetActivityRegistered(std::vector<std::string> names) { activityRegistered_ = std::move(names); }
    void SetRegLimit(int32_t limit) { regLimit_ = limit; }
    void ReplaceMembers(std::vector<FamilyMember> members);
    void ReplaceLinks(std::vector<FamilyLink> allies, std::vector<FamilyLink> hostiles);
    // 0 .. 5 (after a silent refresh).
    int MenuType(const std::string& name);
    // Relation change; byFamilyList: the name must be in the family list.
    void ChangeRelation(const std::string& name, int wanted, int32_t createTime, int32_t familyId, bool byList);
    void OpenRelationPanel();
    void CloseRelationPanel();
    bool relationPanelOpen() const { return relationPanelOpen_; }

    // ---- record tables of ov_famstash.bin ----
    const char* GetStashLevelName(int i) const;
    int32_t GetStashValue(int i) const;

    // ---- emblem ----
    // The picture of an emblem (stock number >= 0 or a picture file), 30 x
    // 30 for a picture; null with the text shown when it cannot be had.
    // Free with DestroyImage.
    static Image* LoadEmblemImage(int number, const char* file);
    // Builds a create request's emblem block; the length (0 when none).
    int FillEmblemData(int number, const char* file, uint8_t* block, int capacity);
    // Shows a block from the network or a request (checked before use).
    void ShowEmblem(int length, uint8_t* block);
    // What the emblem image shows: -2 nothing yet, -1 a picture, else the stock number.
    int shownEmblem() const { return shownEmblem_; }
    // Tests see each picture put into the emblem image instead of the effect manager.
    using EmblemSink = std::function<void(const Image*)>;
    void SetEmblemSink(EmblemSink sink) { emblemSink_ = std::move(sink); }

    // ---- stash password, treasury, votes, house ----
    int stashNumber = 0;
    int stashMode = 0;
    const RevenueInfo& revenue() const { return revenue_; }
    const std::vector<LandVoteEntry>& landVotes() const { return landVotes_; }
    int32_t landVoteCount() const { return landVoteCount_; }
    int32_t landVoteFallback() const { return landVoteFallback_; }
    int32_t regLimit() const { return regLimit_; }
    int32_t joinDeny() const { return joinDeny_; }
    int32_t houseRevive() const { return houseRevive_; }
    // The text of event 221 for the two map ids.
    static std::string RevenueMapText(const RevenueInfo& r, int extra, int32_t map1, int32_t map2, int& a, int& b);

    // Calendar seconds and device ticks (tests move them).
    using Clock = std::function<int64_t()>;
    void SetCalendarClock(Clock clock) { calendar_ = std::move(clock); }
    void SetTickClock(std::function<uint32_t()> clock) { tick_ = std::move(clock); }

    // ---- seams ----
    int GetFamilyRelation(const char* familyName) override;
    int FamilyFindByName(const char* name) override;
    std::string GetFamilyListItemName(int index) override;
    std::string GetFamilyMemberListItemName(int index) override;
    bool GetListRow(int kind, int index, ListRow& row) override;
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;
    void OnFamilyResult(int result) override;
    bool HasFamilyHouseRevive() override { return houseRevive_ != 0; }
    // The console's view of a family in the list ("//getfamily"); more for the player's own.
    bool DescribeFamily(const char* name, std::string& out) override;
    // The collectibles the family PK vote lists (the item-slot rules ask).
    bool IsOnFamilyExchangeList(int itemId) override;

    // The rows carry: families (143) text 0 the name, 1 the level, 2 the
    // member count, 3 the creation date ("%Y/%m/%d", "0/0/0"), number 0 the
    // prestige, 1 the funds, 2 the relation; members (145) text 0 the name,
    // 1 the position text, 2 the right level's name, number 0 the
    // contribution, 1 the rank, 2 the profession, 3 the level, 4 the seconds
    // since the last login, 5 the sex, 6 the position flag's frame (-1:
    // none), flag bit 0 on line; stash levels (127) text 0 the name, number
    // 0 the price.
    // List kinds of GetListRow: the family list (with each family's
    // relation), the member rows, the two member-name lists, the stash
    // levels and the land votes.
    static constexpr int kRowFamilies = 143, kRowMembers = 145, kRowMemberNames = 135, kRowMemberNames2 = 156,
                         kRowStash = 127, kRowLandVotes = 172;
    static constexpr int kWidgetEmblem = 14;

private:
    void OnMyFamily(const MsgBody& b);
    void OnMembers(int sub, const MsgBody& b);
    void OnFieldUpdate(const MsgBody& b);
    void OnListPage(const MsgBody& b);
    void OnRevenue(const MsgBody& b);
    void ListEvent();
    void RebuildRelations();
    void LoadTables();
    const uint8_t* TableRecord(int which, int i) const;
    int TableCount(int which) const;
    void PutEmblem(const Image* image, int stock);
    void SetInfoText(int at, int width, const std::string& text);

    std::vector<FamilyListEntry> list_;
    std::array<uint8_t, kInfoSize> info_{};
    std::vector<FamilyMember> members_;
    std::vector<FamilyLink> allies_, hostiles_;
    std::vector<CustomPosition> positions_;
    std::vector<std::string> activityRegistered_;
    std::unordered_map<std::string, int> relationByName_;
    bool relationPanelOpen_ = false;
    std::unique_ptr<CResTable> tables_[4];
    int64_t lastRelationQuery_ = 0;
    bool listComplete_ = false;
    int32_t regLimit_ = 0, joinDeny_ = 0, houseRevive_ = 0;
    int familySortKey_ = 6;
    bool familyAscending_ = false;
    uint32_t lastRefreshTick_ = 0;  // 0: never refreshed
    RevenueInfo revenue_;
    std::vector<LandVoteEntry> landVotes_;
    int32_t landVoteCount_ = 0, landVoteFallback_ = 0;
    int shownEmblem_ = -2;
    EmblemSink emblemSink_;
    Clock calendar_;
    std::function<uint32_t()> tick_;
};
