#pragma once
// The seven soul-carrying pieces (face, cap, neck ring, glove, cloth, shoe
// ring, wing) are refined at an NPC in one dialog shape: unseal, process,
// roll back and return to origin. One module class serves all seven; the
// member table below holds everything in which they differ. A module keeps
// the placed piece as a bag place (container 3, slot, item id) and finds it
// again whenever it acts, since item messages replace the bag's items.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/item/soul_members.h"

class CItem;
class CResTable;
struct SlotDrop;

namespace soulparts {

inline constexpr int kUnseal = 0, kProcess = 1, kRollBack = 2, kOrigin = 3, kOperations = 4;
inline constexpr int kEquipBag = 3, kTarget = 14;
inline constexpr int kRequest = 1114, kSubOpen = 5, kSubRelease = 6;
inline constexpr int kArmExtRecord = 143, kArmExtSoulLevel = 4;
inline constexpr int kArmExtCosts[kOperations] = {5, 14, 22, 30};  // id, then count 4 bytes on
inline constexpr int kPerfectGrade = 20, kGoodGrade = 18, kLevelMax = 15, kPerfectValue = 285;
inline constexpr int kTextSize = 512;
inline constexpr int kNpcAction = 12;
// UI events of a member: result, opening unseal, process or roll back, return to origin.
inline constexpr int kR = 0, kU = 1, kP = 2, kO = 3;

// The script names of a member in binding order: operation, attribute text,
// clear slots, level, release, perfect; the info text is the tooltips'.
struct MemberNames {
    const char *operation, *attribText, *clearSlots, *level, *release, *perfect, *infoText;
};

// A member's refining facts; its name, soul word, piece position, compose
// item and tooltip key are the soul table's (SoulMember of its kind).
struct Member {
    SoulItemKind kind;
    int material;      // the one-slot material display
    int sub[kOperations];
    int open[kOperations];
    int npcState;
    int event[4];  // R, U, P, O
    bool ruleB;    // unseal names in /C20
    bool exchange; // binds IsExchange
    MemberNames names;
};

enum MemberIndex : int { kFace, kCap, kNeck, kGlove, kCloth, kShoe, kWing, kMembers };

inline constexpr Member kMemberTable[kMembers] = {
    {SoulItemKind::FaceSoul, 55, {32, 33, 34, 35}, {38, 39, 40, 41}, 16, {310, 311, 312, 313}, true, true,
     {"HandleFaceSoul", "GetFaceSoulInfos", "ClearFaceSoulUI", "GetFaceSoulLevel", "ReleaseFaceSoul",
      "IsPerfectFaceSoul", "FormatFaceSoulInfo"}},
    {SoulItemKind::CapSoul, 58, {38, 39, 40, 41}, {42, 43, 44, 45}, 17, {314, 315, 316, 317}, false, true,
     {"HandleCapSoul", "GetCapSoulInfos", "ClearCapSoulUI", "GetCapSoulLevel", "ReleaseCapSoul", "IsPerfectCapSoul",
      "FormatCapSoulInfo"}},
    {SoulItemKind::NeckRing, 54, {26, 27, 28, 29}, {34, 35, 36, 37}, 15, {295, 296, 297, 298}, true, true,
     {"HandleNeckRing", "GetNeckRingInfos", "ClearNeckRingUI", "GetNeckRingLevel", "ReleaseNeckRing",
      "IsPerfectNeckRing", "FormatNeckRingInfo"}},
    {SoulItemKind::GloveSoul, 51, {8, 9, 10, 11}, {10, 11, 12, 13}, 12, {281, 282, 283, 284}, false, false,
     {"HandleGloveSoul", "GetGloveSoulInfos", "ClearGloveSoulUI", "GetGloveSoulLevel", "ReleaseGloveSoul",
      "IsPerfectGloveSoul", "FormatGloveSoulInfo"}},
    {SoulItemKind::ClothSoul, 53, {20, 21, 22, 23}, {29, 30, 31, 32}, 14, {289, 290, 291, 292}, false, true,
     {"HandleClothSoul", "GetClothSoulInfos", "ClearClothSoulUI", "GetClothSoulLevel", "ReleaseClothSoul",
      "IsPerfectClothSoul", "FormatClothSoulInfo"}},
    {SoulItemKind::ShoeRing, 48, {1, 2, 3, 4}, {1, 2, 3, 4}, 11, {274, 275, 276, 277}, false, false,
     {"HandleShoeRing", "GetShoeRingInfo", "ClearShoeRingUI", "GetShoeRingLevel", "ReleaseShoeRing",
      "IsPerfectShoeRing", "FormatShoeRingInfo"}},
    {SoulItemKind::WingSoul, 52, {14, 15, 16, 17}, {14, 15, 16, 17}, 13, {285, 286, 287, 288}, false, false,
     {"HandleWingSoul", "GetWingSoulInfos", "ClearWingSoulUI", "GetWingSoulLevel", "ReleaseWingSoul",
      "IsPerfectWingSoul", "FormatWingSoulInfo"}},
};

// The member and operation a message 1114 body names (sub-type, and the open
// code for sub-type 5); false when no member takes it.
bool FindMessageOwner(int sub, int code, int& member, int& operation);

// The soul fields of a piece's attribute block.
int SoulCount(const CItem& piece);  // clamped to 0..6
int SoulLevel(const CItem& piece);  // flags bits 16-19
int PerfectLevel(const CItem& piece);  // flags bits 20-23
bool TitleExchanged(const CItem& piece);  // flags bit 24
bool GradeAsBonus(const CItem& piece);    // flags bit 25
// Attribute i (0..5): its card id, value and grade (5 and 6 repeat 1 and 2).
int SoulCard(const CItem& piece, int i);
int SoulValue(const CItem& piece, int i);
int SoulGrade(const CItem& piece, int i);

}  // namespace soulparts

class SoulPartModule final : public FeatureModule, public WorldMessageFeatures, public TooltipSources {
public:
    explicit SoulPartModule(int member);
    ~SoulPartModule() override;

    const soulparts::Member& Row() const { return soulparts::kMemberTable[member_]; }
    const SoulMemberRow& Soul() const { return SoulMember(Row().kind); }
    const char* Name() const override { return Soul().name; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // binds and loads ov_armext.bin
    void OnRunEnd() override { ReleaseContext(); }

    // Message 1114 from its sub-type byte on.
    void OnSoulMessage(const uint8_t* body, int length);
    // The cursor drop: true when the drop is this module's (done or swallowed).
    bool OnItemDrop(int fromContainer, int fromSlot, int toContainer);

    // Script functions.
    void Operate(int operation);
    void ClearSlots();
    void Release();
    std::string AttribText() const;
    int Level() const;
    int IsPerfect() const;
    int IsExchange() const;
    // The tooltips' info text of an item (false: not this member's piece).
    bool FormatInfo(const CItem* item, char* text, int size, bool noHeader, int* perfectLevel) const;

    void ReleaseContext() { context_.reset(); }
    bool HasContext() const { return context_.has_value(); }
    int operation() const { return operation_; }
    int32_t CostId(int op) const { return cost_[op].id; }
    int32_t CostCount(int op) const { return cost_[op].count; }
    // The placed piece, found again at its bag place (null: none, or gone).
    CItem* Piece() const;

    // WorldMessageFeatures (the shoe ring's step, and the others' fan-out).
    void OnShoeRingRefine(int kind, const uint8_t* body, int length) override;
    void OnSoulRefineModules(const uint8_t* body, int length) override;
    // TooltipSources
    bool GetSoulInfoText(int part, const CItem& item, bool noHeader, int& perfectLevel, std::string& out) override;

private:
    struct Context {
        bool placed = false;
        int slot = -1;
        int32_t id = 0;
        bool hasRecord = false;  // the placed piece found its armext record
    };
    struct Cost {
        int32_t id = 0, count = 0;
    };
    void Open(int operation);
    bool SetTarget(CItem& piece);
    bool CanStart(const CItem& piece) const;
    bool Send(int operation);
    bool Fill(int operation, const uint8_t* result, int length);
    void Result(int a, int b, int c) const;
    void Refuse(const char* format) const;
    const uint8_t* FindRecord(int32_t id, int level) const;

    int member_;
    std::optional<Context> context_;
    int operation_ = 0;
    std::unique_ptr<CResTable> armext_;
    Cost cost_[soulparts::kOperations];
    bool dropAdded_ = false;
};

// The factories of the feature table, one per member.
template <int M>
std::unique_ptr<FeatureModule> MakeSoulPart() {
    return std::make_unique<SoulPartModule>(M);
}
