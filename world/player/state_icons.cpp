/*
 * Turns character state slots into icons, tooltips and UI events. StateIconBar and
 * SpecialStateIcons each load a DescTable, which finds a state's description record, and the free
 * functions read level, icon and visibility data from it. Their update methods compare the current
 * slots with what is already shown, so icons are created on appearance and dropped on expiry.
 * StateIconList is the plain store beneath SpecialStateIcons, holding parallel vectors and a
 * presence flag per position.
 */
#include "world/player/state_icons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/avatar_id.h"
#include "core/byte_reader.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "gfx/avatar_sprite.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/game_event.h"
#include "world/skill/rpg_attrib.h"

namespace stateicons {

// The entries point into the cached table's records and are not copies. Without a usable table
// they all stay null. If two records share an id, the later one wins.
void DescTable::Load() {
    std::fill(std::begin(byState), std::end(byState), nullptr);
    CResTable* t = CResTableCache::Instance().GetTable("ov_exceptdesc.bin");
    if (!t || !t->RequireRecordSize(kExceptDescRecordSize)) return;
    for (int i = 0; i < t->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(t->GetAt(i));
        const int id = static_cast<int32_t>(bytes::LoadLe32(r));
        if (id >= kFirstStateId && id < kFirstStateId + kStates) byState[id - kFirstStateId] = r;
    }
}

// Levels count from 1: level 1 starts at kLevelsAt and level 3 lies two entries further on.
// Callers must handle the null returned for a missing record or a level out of range.
const uint8_t* LevelEntry(const uint8_t* record, int level) {
    if (!record || level < 1 || level > kLevels) return nullptr;
    return record + kLevelsAt + (level - 1) * kLevelEntry;
}

int IconNumber(const uint8_t* record, int level) {
    const uint8_t* e = LevelEntry(record, level);
    const int n = e ? static_cast<int32_t>(bytes::LoadLe32(e + kIconAt)) : 0;
    return n > 0 ? n : kDefaultIcon;
}

// kFlagOf maps a profession to its flag byte, so profession 7 reads flag 6. Professions 0 and 6
// have no flag and count as hidden, as does a missing level entry. The range test must come before
// the array is indexed.
bool HiddenFor(const uint8_t* record, int level, int profession) {
    static constexpr int kFlagOf[] = {-1, 0, 1, 2, 3, 4, -1, 6, 7, 8, 9};
    const uint8_t* e = LevelEntry(record, level);
    if (!e || profession < 0 || profession > 10 || kFlagOf[profession] < 0) return true;
    return e[kHiddenAt + kFlagOf[profession]] != 0;
}

// A slot kind below kFirstStateId is itself the display kind. From there on the record's type byte
// decides, with -1 if there is no record.
int SlotKind(const RPGStateSlot& slot, const uint8_t* record) {
    if (slot.kind < kFirstStateId) return slot.kind;
    return record ? record[kTypeByteAt] : -1;
}

std::string RemainingText(int32_t duration, int32_t elapsed) {
    // The two permanent values are markers, so they must be caught before the subtraction.
    if (duration == kPermanent || duration == kPermanent2) return "剩余时间: 永久";
    const int32_t r = duration - elapsed;
    // Times are in milliseconds: 3,725,000 left gives h = 1, m = (3725 - 3600) / 60 = 2 and s = 5,
    // shown as 1:02:05. Less than one second left gives an empty text.
    const int h = r / 3600000, m = (r / 1000 - 3600 * h) / 60, s = (r / 1000) % 60;
    char buf[64];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "剩余时间: %d:%02d:%02d", h, m, s);
    else if (m > 0)
        std::snprintf(buf, sizeof buf, "剩余时间: %d:%02d", m, s);
    else if (s > 0)
        std::snprintf(buf, sizeof buf, "剩余时间: %d秒", s);
    else
        return {};
    return buf;
}

}  // namespace stateicons

using namespace stateicons;

namespace {

std::unique_ptr<AvatarSprite> MakeIcon(int number) {
    auto s = std::make_unique<AvatarSprite>();
    s->SetAvatar(MakeAvatarId(kIconKind, static_cast<unsigned>(number)));
    return s;
}

bool IsBarKind(int kind) { return kind == kBuff || kind == kDebuff || kind == kEnhance; }

// Where an icon of a kind goes: before the first icon of a later kind.
int Rank(int kind) {
    switch (kind) {
    case kBuff: return 0;
    case kEnhance: return 1;
    case kDebuff: return 2;
    default: return 3;  // the blessing
    }
}

// Appends up to the tooltip's bound.
void Append(std::string& out, const std::string& s) {
    if (out.size() >= static_cast<size_t>(kTipMax)) return;
    out.append(s, 0, static_cast<size_t>(kTipMax) - out.size());
}
void Centred(std::string& out, const std::string& s, int width) {
    // Width is measured in bytes and only the left side is padded: 13 bytes in a width of 33 get
    // 10 spaces. A text wider than that gets none.
    const int pad = width > static_cast<int>(s.size()) ? (width - static_cast<int>(s.size())) / 2 : 0;
    Append(out, std::string(static_cast<size_t>(pad), ' '));
    Append(out, s);
}

}  // namespace

StateIcon::StateIcon() = default;
StateIcon::~StateIcon() = default;
const RPGStateSlot* StateIcon::Slot() const {
    // The blessing has no slot in the state table and carries its own. Other icons read the table
    // on each call, so a tooltip shows the current level and time.
    if (stateIndex == kBlessing) return &own;
    return table ? table->GetSlot(stateIndex) : nullptr;
}

StateIconBar::StateIconBar() { desc_.Load(); }
StateIconBar::~StateIconBar() = default;

const uint8_t* StateIconBar::GetStateDesc(int stateId) const {
    if (stateId < kFirstStateId || stateId >= kFirstStateId + kStates) return nullptr;
    return desc_.byState[stateId - kFirstStateId];
}

void StateIconBar::Insert(std::unique_ptr<StateIcon> icon) {
    const int rank = Rank(icon->kind);
    // Looking for a strictly greater rank puts a new icon behind those of its own kind, which
    // keeps them in order of arrival.
    auto at = std::find_if(icons_.begin(), icons_.end(), [&](const auto& i) { return Rank(i->kind) > rank; });
    if (rank == 3) at = icons_.end();
    icons_.insert(at, std::move(icon));
}

void StateIconBar::Remove(int stateIndex) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const auto& i) { return i->stateIndex == stateIndex; });
    if (it != icons_.end()) icons_.erase(it);
    // shown_ has one flag per state, and the blessing uses the extra one at index kStates.
    shown_[stateIndex == kBlessing ? kStates : stateIndex] = false;
}

// Brings the bar in line with the table: expired states lose their icon, new ones gain one, then
// the blessing is handled and the scroll position corrected. shown_ remembers what the previous
// call displayed, so an unchanged state costs no new sprite.
void StateIconBar::Update(const CRPGStateTable& table, int blessingLevel) {
    for (int i = 0; i < kStates; ++i) {
        const RPGStateSlot* s = table.GetSlot(i);
        const int kind = s ? SlotKind(*s, desc_.byState[i]) : -1;
        const bool active = s && s->duration > 0 && IsBarKind(kind);
        if (active && !shown_[i]) {
            auto icon = std::make_unique<StateIcon>();
            icon->stateIndex = i;
            icon->kind = kind;
            // The icon keeps this pointer after the call, so the table must outlive the icon.
            icon->table = &table;
            icon->iconNumber = IconNumber(desc_.byState[i], s->level);
            icon->sprite = MakeIcon(icon->iconNumber);
            Insert(std::move(icon));
            shown_[i] = true;
        } else if (!active && shown_[i]) {
            Remove(i);
        }
    }
    bool& blessingShown = shown_[kStates];
    if (blessingLevel <= 0 && blessingShown) {
        Remove(kBlessing);
    } else if (blessingLevel > 0 && !blessingShown) {
        auto icon = std::make_unique<StateIcon>();
        icon->stateIndex = kBlessing;
        icon->kind = kBlessingKind;
        icon->iconNumber = kBlessing;
        icon->own.kind = kBlessingKind;
        icon->own.level = blessingLevel;
        icon->own.duration = kPermanent;
        icon->sprite = MakeIcon(kBlessing);
        Insert(std::move(icon));
        blessingShown = true;
    } else if (blessingShown && blessingLevel != blessingLevel_) {
        // Only the level inside the blessing's own slot changes; its icon number is the same for
        // every level.
        for (auto& i : icons_)
            if (i->stateIndex == kBlessing) i->own.level = blessingLevel;
    }
    blessingLevel_ = blessingLevel;
    // Removals can leave the bar scrolled too far. The loop steps back until the first row is 0 or
    // at least one icon lies beyond the first visible row.
    const int count = iconCount();
    while (firstRow_ > 0 && firstRow_ * kRow + kRow >= count) --firstRow_;
    // The UI hears about hidden rows only when the answer flips. The event's first argument is 0
    // for rows below and 1 for rows above.
    const bool below = firstRow_ * kRow + kVisibleRows * kRow < count;
    if (below != moreBelow_) {
        moreBelow_ = below;
        FireUiEvent(kUiOnStateIconMore, UiEventArgs::Of(0, below ? 1 : 0));
    }
    const bool above = firstRow_ > 0;
    if (above != moreAbove_) {
        moreAbove_ = above;
        FireUiEvent(kUiOnStateIconMore, UiEventArgs::Of(1, above ? 1 : 0));
    }
}

StateIcon* StateIconBar::GetVisibleIcon(int index) const {
    // A script's index may be anything: the sum is taken in 64 bits.
    const int64_t at = static_cast<int64_t>(firstRow_) * kRow + index;
    if (index < 0 || at < 0 || at >= iconCount()) return nullptr;
    return icons_[static_cast<size_t>(at)].get();
}

std::string StateIconBar::GetTip(int index) const {
    const StateIcon* icon = GetVisibleIcon(index);
    const RPGStateSlot* s = icon ? icon->Slot() : nullptr;
    if (!s) return {};
    const bool blessing = icon->stateIndex == kBlessing;
    // kBlessing is a marker and not a row of byState, so the blessing must not be looked up there.
    // A state without a level entry gets an empty name and description.
    const uint8_t* entry = blessing ? nullptr : LevelEntry(desc_.byState[icon->stateIndex], s->level);
    const std::string name = entry ? MsgBody::FieldText(entry + kNameAt, kNameWidth) : std::string();
    const std::string desc = entry ? MsgBody::FieldText(entry, kDescWidth) : std::string();
    const char* colour = icon->kind == kBuff ? "/C16" : icon->kind == kDebuff ? "/C20" : "/C06";
    std::string title;
    if (blessing)
        title = "强化状态: 增加属性";
    else
        title = std::string(icon->kind == kBuff ? "增益状态: " : icon->kind == kDebuff ? "有害状态: " : "强化状态: ") + name;
    // The title and time lines are centred over the description, up to 33 bytes: a 20-byte
    // description gives a width of 20.
    const int width = blessing ? 33 : std::min(static_cast<int>(desc.size()), 33);
    std::string out;
    Append(out, colour);
    Centred(out, title, width);
    if (blessing) {
        char body[160];
        std::snprintf(body, sizeof body, "\n/C11战场祭司给你施加的%d级增益状态，增强部分属性;\n", s->level);
        Append(out, body);
    } else {
        Append(out, "\n/C11" + desc + "\n");
    }
    Append(out, colour);
    if (!blessing) Centred(out, RemainingText(s->duration, s->elapsed), width);
    return out;
}

// ---- StateIconList -----------------------------------------------------------

StateIconList::StateIconList(int capacity, int positions)
    : capacity_(capacity), present_(static_cast<size_t>(positions), 0) {}
StateIconList::~StateIconList() = default;

// The position identifies the entry, while the key picks its description. A negative stateIndex
// makes the position serve as both. Returns the new entry's index, or -1 if the list is full, a
// number is out of range or the state has no record.
int StateIconList::Add(int position, int level, const DescTable& desc, int stateIndex) {
    const int key = stateIndex >= 0 ? stateIndex : position;
    if (used() >= capacity_ || position < 0 || position >= static_cast<int>(present_.size()) || key < 0 ||
        key >= kStates || !desc.byState[key])
        return -1;
    positions_.push_back(position);
    present_[static_cast<size_t>(position)] = 1;
    numbers_.push_back(IconNumber(desc.byState[key], level));
    sprites_.push_back(MakeIcon(numbers_.back()));
    return used() - 1;
}

int StateIconList::Remove(int position) {
    // The three vectors are parallel, so the same index must be erased from each. Later entries
    // move down by one, which makes indexes fetched earlier stale. The result is the number of
    // entries left, or -1 if the position was not listed.
    const int i = IndexOf(position);
    if (i < 0) return -1;
    positions_.erase(positions_.begin() + i);
    sprites_.erase(sprites_.begin() + i);
    numbers_.erase(numbers_.begin() + i);
    present_[static_cast<size_t>(position)] = 0;
    return used();
}

int StateIconList::IndexOf(int position) const {
    const auto it = std::find(positions_.begin(), positions_.end(), position);
    return it == positions_.end() ? -1 : static_cast<int>(it - positions_.begin());
}

bool StateIconList::IsPresent(int position) const {
    // An invalid position reads as present, so a caller that adds only absent positions skips it.
    if (position < 0 || position >= static_cast<int>(present_.size())) return true;
    return present_[static_cast<size_t>(position)] != 0;
}

int StateIconList::GetPosition(int index) const { return index >= 0 && index < used() ? positions_[static_cast<size_t>(index)] : -1; }
AvatarSprite* StateIconList::GetSprite(int index) const {
    return index >= 0 && index < used() ? sprites_[static_cast<size_t>(index)].get() : nullptr;
}
int StateIconList::IconNumberAt(int index) const { return index >= 0 && index < used() ? numbers_[static_cast<size_t>(index)] : 0; }

void StateIconList::ReplaceSprite(int index, int iconNumber) {
    if (index < 0 || index >= used()) return;
    // The number and the sprite change together, while the entry keeps its position and its index.
    numbers_[static_cast<size_t>(index)] = iconNumber;
    sprites_[static_cast<size_t>(index)] = MakeIcon(iconNumber);
}

void StateIconList::Clear() {
    positions_.clear();
    sprites_.clear();
    numbers_.clear();
    // The presence flags are zeroed but not removed, since their number sets the valid range of
    // positions.
    std::fill(present_.begin(), present_.end(), 0);
}

// ---- SpecialStateIcons -------------------------------------------------------

SpecialStateIcons::SpecialStateIcons() { desc_.Load(); }
SpecialStateIcons::~SpecialStateIcons() = default;

// Shows at most one icon for each of the two special kinds, however many states of that kind are
// active. The first pass counts them and notes the last one found, the second adds or removes
// entries, and the third reacts to a rising count.
void SpecialStateIcons::UpdateOwn(const CRPGStateTable& table) {
    for (Tracker& t : trackers_) t.count = 0;
    for (int i = 0; i < kStates; ++i) {
        const RPGStateSlot* s = table.GetSlot(i);
        const int kind = s ? SlotKind(*s, desc_.byState[i]) : -1;
        if (!s || s->duration <= 0 || (kind != kOwnSpecial3 && kind != kOwnSpecial4)) continue;
        // The subtraction gives tracker 0 or 1, which is also the kind's position in own_.
        Tracker& t = trackers_[kind - kOwnSpecial3];
        ++t.count;
        t.lastIndex = i;
        t.lastLevel = s->level;
    }
    for (int k = 0; k < 2; ++k) {
        Tracker& t = trackers_[k];
        if (t.count > 0 && !own_.IsPresent(k)) {
            const int entry = own_.Add(k, t.lastLevel, desc_, t.lastIndex);
            // The UI is told the entry's index in the list plus one, not the tracker number: if
            // only the second kind is active, it is entry 0 and is announced as 1.
            if (entry >= 0) FireUiEvent(kUiOnStateIcon, UiEventArgs::Of(entry + 1, 1));
        } else if (t.count == 0 && own_.IsPresent(k)) {
            // The index has to be taken before Remove, as the position can no longer be found
            // afterwards.
            const int entry = own_.IndexOf(k);
            own_.Remove(k);
            FireUiEvent(kUiOnStateIcon, UiEventArgs::Of(entry + 1, 0));
        }
    }
    for (int k = 0; k < 2; ++k) {
        Tracker& t = trackers_[k];
        // Another state of the same kind switches the icon to the last one found. A first
        // appearance passes here too: going from 0 to 1 at entry 0 sends 1 from the pass above and
        // then 3. A falling count leaves the sprite alone.
        if (t.count > t.previousCount) {
            const int entry = own_.IndexOf(k);
            FireUiEvent(kUiOnStateIcon, UiEventArgs::Of(entry + 3, 1));
            const RPGStateSlot* s = table.GetSlot(t.lastIndex);
            own_.ReplaceSprite(entry, IconNumber(desc_.byState[t.lastIndex], s ? s->level : 0));
        }
        t.previousCount = t.count;
    }
}

// Unlike the own icons, each state has its own entry here, with the state index as its position,
// and no UI event is sent. The profession's hidden flag is checked only when an icon is added, so
// a change of profession does not remove icons already listed.
void SpecialStateIcons::UpdateTarget(const CRPGStateTable& table, int profession) {
    for (int i = 0; i < kStates; ++i) {
        const RPGStateSlot* s = table.GetSlot(i);
        const int kind = s ? SlotKind(*s, desc_.byState[i]) : -1;
        if (!s || (kind != kOwnSpecial3 && kind != kOwnSpecial4)) continue;
        const bool active = s->duration > 0;
        if (active && !target_.IsPresent(i) && desc_.byState[i] && !HiddenFor(desc_.byState[i], s->level, profession))
            target_.Add(i, s->level, desc_, -1);
        else if (!active && target_.IsPresent(i))
            target_.Remove(i);
    }
}
