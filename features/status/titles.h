#pragma once
// Player titles: the owned lists of titles by kind, the current title, and
// the names from ov_title.bin and ov_honorattr.bin. The server fills it (the
// current kind on entry, message 28 subs 6 and 9); the title window reads
// and changes it through five script names, and changes go out as request
// 28 sub 6.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CResTable;
struct GameEventArgs;

namespace titles {
// The script's kind index (1-based) to the title kind; kind 8 hides the title.
inline constexpr int kKindCount = 9;
inline constexpr int kKindTable[kKindCount] = {0, 3, 2, 1, 4, 5, 6, 7, 8};
inline constexpr int kHonourKind = 4, kAttributeKind = 7, kHiddenKind = 8, kTaskKind = 3;
inline constexpr int kTitleRecord = 516, kNamesPerClass = 16, kNameWidth = 32;
inline constexpr int kHonorRecord = 565, kHonorValueAt = 4, kHonorCardsAt = 5, kHonorCards = 6, kHonorDescAt = 53,
                     kHonorDescWidth = 512;
inline constexpr int kMaxOrdinary = 128, kMaxHonour = 16, kMaxAttribute = 64;
inline constexpr int kEntrySize = 7;
// Message 28 sub 9 after its sub-type byte.
inline constexpr int kHonourCountAt = 0, kHonourListAt = 2, kCurrentAt = 114, kAttributeCountAt = 116,
                     kAttributeListAt = 118;
inline constexpr uint32_t kTitleEvent = 1343;
const char* KindName(int kind);
// The script index (0-based) of a kind; 0 when the kind is not in the table.
int KindToIndex(int kind);
}  // namespace titles

struct TimedTitle {
    int16_t id = 0;
    int32_t expiry = 0;  // seconds since 1970
};

class TitleMgr final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    TitleMgr();
    ~TitleMgr() override;

    const char* Name() const override { return "PlayerTitles"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterTitleFuncs: binds, then loads both tables
    void OnRunEnd() override;
    void LoadTables();

    // Names and the honour-attribute table.
    std::string TitleName(int id) const;
    bool IsHonorTitle(int titleId) override;
    int GetHonorTitleIcon(int titleId) override { return GetHonorAttrValue(titleId); }
    int GetHonorAttrValue(int titleId) const;
    const uint8_t* FindHonorAttr(int titleId) const;

    // Server data.
    void OnTitleUpdate(const uint8_t* body, int length) override { OnTitleChange(body, length); }
    void SetTitleLists(const uint8_t* body, int length) override;
    void SetTitleKind(int kind) override { currentKind_ = kind; }
    void OnTitleChange(const uint8_t* body, int length);
    void SetOrdinaryTitles(const uint8_t* block, int length);
    // A first map entry: the ordinary list and the two timed lists.
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;

    // The script functions' work (positions are 1-based, as the script gives them).
    void SetPlayerTitle(int index, int position);
    void DelPlayerTaskTitle(int position);
    void DelPlayerHonorTitle(int position);
    // The list a selector names (1 honour, 2 attribute, else ordinary) as ids.
    std::vector<int16_t> SelectedIds(int selector) const;
    const std::vector<TimedTitle>* SelectedTimed(int selector) const;
    // The 1-based position of the current title in the current kind's list (1 when absent).
    int CurrentPosition() const;
    static std::string ExpiryText(int32_t seconds);
    std::string NatureAbility(int position) const;

    int currentKind() const { return currentKind_; }
    int16_t currentOrdinary() const { return currentOrdinary_; }
    int16_t currentAttribute() const { return currentAttribute_; }
    const std::vector<int16_t>& ordinaryTitles() const { return ordinaryTitles_; }
    const std::vector<TimedTitle>& honourTitles() const { return honourTitles_; }
    const std::vector<TimedTitle>& attributeTitles() const { return attributeTitles_; }

private:
    int16_t CurrentIdOfKind(int kind) const;
    int16_t IdAt(int kind, int position, bool* found) const;

    const CResTable* titles_ = nullptr;
    const CResTable* honours_ = nullptr;
    int currentKind_ = 0;
    int16_t currentOrdinary_ = 0, currentHonour_ = 0, currentAttribute_ = 0;
    std::vector<int16_t> ordinaryTitles_;
    std::vector<TimedTitle> honourTitles_, attributeTitles_;
};

// The title game event's hook: 1343 becomes UI event 94.
void OnTitleGameEvent(uint32_t id, const GameEventArgs& args);
