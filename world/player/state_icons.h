#pragma once
// The icons of timed states (the "exception" states 1000..1239 of an actor's
// state table). The state bar holds the player's buffs (kind 0),
// enhancements (kind 6) and debuffs (kind 1), plus the battlefield priest's
// blessing, in rows of 8 with scrolling and a tooltip per icon; the special
// icons hold one icon each for the player's own states of kinds 3 and 4 and
// up to 6 of the selected target's, filtered by the viewer's profession.
// The main player owns both and updates them every frame; the custom-draw
// hook draws them from GetVisibleIcon and the target list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/skill/rpg_state.h"

class AvatarSprite;

namespace stateicons {
inline constexpr int kStates = 240, kFirstStateId = 1000, kLevels = 40;
inline constexpr int kLevelEntry = 308, kLevelsAt = 4, kDescWidth = 256, kNameAt = 256, kNameWidth = 32,
                     kIconAt = 288, kHiddenAt = 292, kHiddenFlags = 10;
inline constexpr int kIconKind = 202, kDefaultIcon = 1001;
inline constexpr int kBlessing = 3096, kBlessingKind = 129;
inline constexpr int kBuff = 0, kDebuff = 1, kOwnSpecial3 = 3, kOwnSpecial4 = 4, kEnhance = 6;
inline constexpr int kRow = 8, kVisibleRows = 2;
inline constexpr int32_t kPermanent = 32767000, kPermanent2 = 32766000;
inline constexpr int kTipMax = 511;
// ov_exceptdesc.bin records by state index (null for a missing record or table).
struct DescTable {
    const uint8_t* byState[kStates] = {};
    void Load();
};
// The level entry (1..40) of a record; null outside.
const uint8_t* LevelEntry(const uint8_t* record, int level);
int IconNumber(const uint8_t* record, int level);
// Whether a level entry hides the state from a viewer's profession.
bool HiddenFor(const uint8_t* record, int level, int profession);
// The kind of an active state: the slot's own kind, or, for a slot the
// server's state message filled (its kind is the state id), the type byte
// of the state's description record; -1 when neither is known.
inline constexpr int kTypeByteAt = 306;
int SlotKind(const RPGStateSlot& slot, const uint8_t* record);
// "剩余时间: ..." of a remaining time; empty when nothing is left to show.
std::string RemainingText(int32_t duration, int32_t elapsed);
}  // namespace stateicons

struct StateIcon {
    std::unique_ptr<AvatarSprite> sprite;
    int stateIndex = 0;  // kBlessing for the priest's blessing
    int kind = 0;
    int iconNumber = 0;
    const CRPGStateTable* table = nullptr;
    RPGStateSlot own;  // the blessing's own state record
    StateIcon();
    ~StateIcon();
    const RPGStateSlot* Slot() const;
};

class StateIconBar {
public:
    StateIconBar();
    ~StateIconBar();
    void Update(const CRPGStateTable& table, int blessingLevel);
    void ScrollDown() { ++firstRow_; }
    // Never above the first row.
    void ScrollUp() {
        if (firstRow_ > 0) --firstRow_;
    }
    // The icon at first row x 8 + index; null outside the list.
    StateIcon* GetVisibleIcon(int index) const;
    std::string GetTip(int index) const;
    const uint8_t* GetStateDesc(int stateId) const;

    int firstRow() const { return firstRow_; }
    int iconCount() const { return static_cast<int>(icons_.size()); }
    const StateIcon* IconAt(int i) const { return i >= 0 && i < iconCount() ? icons_[static_cast<size_t>(i)].get() : nullptr; }

private:
    void Insert(std::unique_ptr<StateIcon> icon);
    void Remove(int stateIndex);

    int firstRow_ = 0;
    std::vector<std::unique_ptr<StateIcon>> icons_;
    bool shown_[stateicons::kStates + 1] = {};
    stateicons::DescTable desc_;
    bool moreBelow_ = false, moreAbove_ = false;
    int blessingLevel_ = 0;
};

// A fixed-capacity ordered list of icons by position.
class StateIconList {
public:
    StateIconList(int capacity, int positions);
    ~StateIconList();
    // The new entry's index; -1 when full or the record is missing.
    int Add(int position, int level, const stateicons::DescTable& desc, int stateIndex);
    int Remove(int position);
    int IndexOf(int position) const;
    bool IsPresent(int position) const;
    int GetPosition(int index) const;
    AvatarSprite* GetSprite(int index) const;
    void ReplaceSprite(int index, int iconNumber);
    void Clear();
    int used() const { return static_cast<int>(positions_.size()); }
    int IconNumberAt(int index) const;

private:
    int capacity_;
    std::vector<int> positions_;
    std::vector<uint8_t> present_;
    std::vector<std::unique_ptr<AvatarSprite>> sprites_;
    std::vector<int> numbers_;
};

class SpecialStateIcons {
public:
    static constexpr int kTargetCapacity = 6;
    SpecialStateIcons();
    ~SpecialStateIcons();
    void UpdateOwn(const CRPGStateTable& table);
    void UpdateTarget(const CRPGStateTable& table, int profession);
    StateIconList& target() { return target_; }
    StateIconList& own() { return own_; }
    // How many active states of the own list's kind at that position (0 for
    // kind 3, 1 for kind 4) the last update counted; 0 outside.
    int OwnCount(int position) const { return position == 0 || position == 1 ? trackers_[position].count : 0; }
    int32_t lastTargetId = 0;

private:
    struct Tracker {
        int previousCount = 0, lastIndex = -1, lastLevel = 0, count = 0;
    };
    StateIconList target_{kTargetCapacity, stateicons::kStates};
    StateIconList own_{2, 2};
    Tracker trackers_[2];
    stateicons::DescTable desc_;
};
