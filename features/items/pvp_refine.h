#pragma once
// Named-item souls: three NPC dialogs set a soul into a flown-up equipment
// (refine, container 36), raise the soul an equipment carries by sacrificing
// another equipment (ex-refine, 37), and fuse two or three like souls and
// fuse stones into the soul of the next level (fuse, 38). The module loads
// the soul tables, decides which bag items may go into the dialogs, fills
// them, sends the requests, announces the results and writes the soul texts
// of the item tooltips. What a dialog holds of a bag place cannot move again
// (the movable count subtracts it) until it leaves the dialog.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CItem;
struct SlotDrop;

namespace pvprefine {
inline constexpr int kRefine = 0, kExRefine = 1, kFuse = 2, kDialogs = 3;
struct Dialog {
    int service, query, container, slots, uiEvent, result;
};
inline constexpr Dialog kDialogTable[kDialogs] = {
    {9, 38, 36, 3, 202, 9}, {11, 39, 37, 3, 203, 11}, {10, 40, 38, 5, 204, 10}};
inline constexpr int kSubRefine = 14, kSubFuse = 15, kSubExRefine = 16;
inline constexpr int kFuseStone = 25232, kFuseStoneSlot = 3, kFuseSpecialSlot = 4;
inline constexpr int kRefuseMs = 10000;
inline constexpr int kStarRecord = 348, kSoulRecord = 20, kSpecialRecord = 12;
inline constexpr int kClassLists = 4, kClassListMax = 16, kLevelMax = 6;
inline constexpr int kDescSoul = 668, kDescExMaterial = 669, kDescExAny = 670;
// The result body: sub-type, result, item id, soul id.
inline constexpr int kResultAt = 5, kItemIdAt = 7, kSoulIdAt = 88;
}  // namespace pvprefine

struct SoulRecord {
    int32_t id = 0, category = 0, level = 0, fee = 0, fusable = 0;
};
struct StarRecord {
    int32_t category = 0, kind = 0, step = 0, levels = 0;
    int32_t min[pvprefine::kLevelMax] = {}, max[pvprefine::kLevelMax] = {};
    std::vector<int32_t> classes[pvprefine::kClassLists];  // perfect, excellent, normal, secondary
    // Levels 1..this index the six ranges.
    int ValidLevels() const;
};
struct GradeEntry {
    int plusLevel = 0, sockets = 0;
};
struct SpecialMaterial {
    int32_t id = 0, kind = 0, effect = 0, value = 0;
};

const char* EquipClassName(int cls);
const char* StarText(int level);
// The fuse stones the next level needs (0, 1, 2, 4, 8, 16 for levels 1..6).
int FuseStonesFor(int nextLevel);

class PvpRefineMgr final : public FeatureModule,
                           public WorldFeatures,
                           public WorldMessageFeatures,
                           public TooltipSources {
public:
    PvpRefineMgr();
    ~PvpRefineMgr() override;

    const char* Name() const override { return "PvpRefine"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // binds and loads the tables
    // The hub's frame call. The dialogs change on messages and clicks only:
    // nothing runs per frame.
    void Tick(uint32_t ms) override { Update(ms); }
    void Update(uint32_t /*elapsed*/) {}
    void OnRunEnd() override { ReleaseTables(); }
    // The name of an attribute category ("" for one without a name).
    static const char* GetAttrCategoryName(int category);
    void LoadTables();
    void ReleaseTables();
    // Tables from parsed records (tests).
    void SetTables(std::vector<SoulRecord> souls, std::vector<StarRecord> stars,
                   std::map<int, std::vector<GradeEntry>> grades, std::vector<SpecialMaterial> specials);

    // Lookups.
    const SoulRecord* FindSoul(int32_t soulId) const;
    const SoulRecord* FindSoulByLevel(int category, int level) const;
    const StarRecord* FindStar(int category) const;
    const SpecialMaterial* FindSpecial(int32_t itemId) const;
    int Synergy(int category, int cls) const;
    static int EffectiveLevel(int level, int synergy) { return level + synergy - 4; }
    static int StarGrade(int level, int synergy) { return std::min(6, level - synergy + 4); }
    int MaterialGrade(const CItem& item) const;
    int32_t GetGradeSoulId(int32_t soulId, int cls) const;

    // Dialogs.
    void Open(int dialog);
    void OpenRefine() { Open(pvprefine::kRefine); }
    void OpenExRefine() { Open(pvprefine::kExRefine); }
    void OpenFuse() { Open(pvprefine::kFuse); }
    int OpenDialog() const;  // the first open of refine, ex-refine, fuse; -1 none
    bool IsSoulDialogOpen() const { return OpenDialog() >= 0; }
    void Refresh();
    void CloseSoulDialogs();
    void CloseSoulService();
    void OnResult(const uint8_t* body, int length);
    bool IsItemEligible(const CItem& item) const;
    int CountPlacedInSoulDialog(int container, int slot) const;
    bool CheckItemMove(const CItem& item, int fromContainer, int fromSlot, int toContainer) const;
    bool HandleItemDrop(const CItem& item, int fromContainer, int fromSlot, int toContainer, int toSlot);
    bool HasFuseStones() override { return carried_ >= needed_; }

    // Requests.
    void SendRefine();
    void SendExRefine();
    void SendFuse();

    // Script answers.
    bool IsPRMaterialFit() const;
    bool IsPREquipHasEffect() const;
    int GetPELavelCompare() const;

    // Tooltip texts.
    std::string FormatSoulItemName(const CItem& item) const;
    std::string BuildSoulAttribText(const CItem& item) const;
    std::string BuildSoulItemTooltip(int32_t itemId) const;
    const char* GetSoulColorCode(int32_t itemId);

    int stonesNeeded() const { return needed_; }

    // WorldFeatures
    bool AllowsMove(MoveCheck check, int container, int slot, const CItem& item) override;
    int CountInSoulRefine(int container, int slot) override { return CountPlacedInSoulDialog(container, slot); }
    // WorldMessageFeatures
    void RefreshItemDialogs() override { Refresh(); }
    bool OpenServiceDialog(int kind) override;
    void OnServiceResult(int /*operation*/, const uint8_t* body, int length) override { OnResult(body, length); }
    // TooltipSources
    bool FormatSoulItemName(const CItem& item, std::string& out) override;
    void BuildSoulAttribText(const CItem& item, std::string& out) override { out = BuildSoulAttribText(item); }
    const char* GetSoulColorCode(const CItem& item) override;
    void BuildSoulItemTooltip(const CItem& item, std::string& out) override;

private:
    bool TooSoon();
    int64_t ShownFee(int64_t fee) const;
    void RefreshRefine();
    void RefreshExRefine();
    void RefreshFuse();
    bool DropRefine(const CItem& item, int fc, int fs, int tc, int ts);
    bool DropExRefine(const CItem& item, int fc, int fs, int tc, int ts);
    bool DropFuse(const CItem& item, int fc, int fs, int tc, int ts);
    bool TakeBack(int dialog, int fc, int fs, int tc);
    void Put(int dialog, const CItem& item, int fc, int fs, int ts);
    void SendPair(int dialog, int sub);

    std::map<int32_t, SoulRecord> souls_;
    std::map<int32_t, SoulRecord> soulLevels_;  // keyed by category << 16 | level
    std::map<int32_t, StarRecord> stars_;
    std::map<int32_t, std::vector<GradeEntry>> grades_;
    std::map<int32_t, SpecialMaterial> specials_;
    uint32_t lastTick_ = 0;
    bool sent_ = false;
    int needed_ = 0, carried_ = 0;
    char colour_[512] = {};
};
