/*
 * Keeps the waiting times of items and skills and draws their clocks. The functions share one
 * static state: the table's records, the map from item id to group, and the running entries keyed
 * by group. Starting, setting, stopping and querying turn an id into its group first, so one used
 * item holds back its whole group. TickCoolDowns advances the entries and drops them a little
 * after their end, which leaves DrawCoolDownMask time for a flash. Groups are filled only by
 * ReloadCoolDownTable, which runs on world entry.
 */
#include "features/items/cooldowns.h"

#include <algorithm>
#include <map>

#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "gfx/avatar_part_set.h"
#include "gfx/avatar_sprite.h"
#include "gfx/sprite_image.h"
#include "world/effect/effect_mgr.h"
#include "world/item/item_desc.h"
#include "world/skill/skill_mgr.h"
#include "platform/clock.h"

namespace {

constexpr int kRecordSize = 12;  // {item id, seconds, group}
constexpr uint32_t kClockColour = 0xB4FFFFFFu;
constexpr int32_t kFreshSkillPad = 20;

struct CoolDownEntry {
    int32_t group = 0, ms = 0, itemId = 0;
};

struct State {
    CoolDownEntry entries[kCoolDownEntryMax];
    int entryCount = 0;
    std::map<int32_t, int32_t> groupOf;
    std::map<int32_t, CoolDownState> running;
};
// Built on first use, so it does not depend on the order in which static objects are constructed.
State& S() {
    static State s;
    return s;
}

// 3,000,000 seconds would be 3,000,000,000 ms, past int32, and is cut to INT32_MAX; negative times
// become 0.
int32_t ClampedMs(int32_t seconds) {
    const int64_t ms = static_cast<int64_t>(seconds) * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

}  // namespace

int LoadCoolDownTable() {
    State& s = S();
    // Zeroed first, so a failed load leaves no records instead of the old ones.
    s.entryCount = 0;
    CResTable table("ov_itemcool.bin");
    if (!table.IsLoaded() || !table.RequireRecordSize(kRecordSize)) return 0;
    if (table.count > kCoolDownEntryMax) {
        LogError("ov_itemcool.bin holds %d records: the first %d are kept", table.count, kCoolDownEntryMax);
    }
    const int n = std::min(table.count, kCoolDownEntryMax);
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(table.GetAt(i));
        s.entries[i] = {RecI32(r, 8), ClampedMs(RecI32(r, 4)), RecI32(r, 0)};
    }
    s.entryCount = n;
    return n;
}

void ReloadCoolDownTable() {
    State& s = S();
    LoadCoolDownTable();
    s.running.clear();
    s.groupOf.clear();
    // When an item id is repeated, its last record sets the group, while GetCoolDownTime takes the
    // time of its first.
    for (int i = 0; i < s.entryCount; ++i) s.groupOf[s.entries[i].itemId] = s.entries[i].group;
}

bool HasCoolDownGroup(int id) { return S().groupOf.count(id) != 0; }

// Ids and group numbers share one key space in the running map: an ungrouped id equal to a group's
// number uses that group's entry.
int32_t GetCoolDownGroup(int id) {
    const auto& m = S().groupOf;
    const auto it = m.find(id);
    return it == m.end() ? id : it->second;
}

int32_t GetCoolDownTime(int id, int32_t defaultMs) {
    const State& s = S();
    for (int i = 0; i < s.entryCount; ++i)
        if (s.entries[i].itemId == id) return s.entries[i].ms;
    return defaultMs;
}

// The time comes from the id itself but applies to its whole group, replacing an entry already
// running. An id without a record gets a total of 0: it does not count as cooling down, yet its
// flash still shows.
void StartCoolDown(int id) { S().running[GetCoolDownGroup(id)] = {GetCoolDownTime(id, 0), 0}; }

void SetCoolDownRemaining(int id, int32_t remaining) {
    const int32_t group = GetCoolDownGroup(id);
    CoolDownState c;
    const CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(id) : nullptr;
    const int32_t full = skill ? skill->s.cooldownMs : 0;
    // With a known full time the clock resumes part-way: 4000 left of 10000 gives elapsed 6000 and
    // frame 21. If nothing has elapsed yet, the total is padded by 20 ms.
    if (skill && full != 0 && remaining <= full) {
        c.total = full;
        c.elapsed = full - remaining;
        if (c.elapsed == 0) c.total = full + kFreshSkillPad;
    } else {
        // Without a usable full time the remaining time becomes the total and the clock starts
        // from its first frame.
        c.total = remaining == 0 ? kFreshSkillPad : remaining;
    }
    S().running[group] = c;
}

// The pointer is good only until the entry is erased by a tick, a stop or a clear.
const CoolDownState* FindCoolDown(int id) {
    const auto& m = S().running;
    const auto it = m.find(GetCoolDownGroup(id));
    return it == m.end() ? nullptr : &it->second;
}

bool IsCoolingDown(int id) {
    const CoolDownState* c = FindCoolDown(id);
    return c && c->elapsed < c->total;
}

void TickCoolDowns(int32_t ms) {
    auto& m = S().running;
    for (auto it = m.begin(); it != m.end();) {
        it->second.elapsed = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(it->second.elapsed) + ms, INT32_MAX));
        // Ended entries stay for the flash, so being in the map does not mean cooling down;
        // IsCoolingDown compares the times. erase returns the next entry, which keeps the loop
        // valid.
        if (static_cast<int64_t>(it->second.elapsed) >= static_cast<int64_t>(it->second.total) + kCoolDownFlashMs)
            it = m.erase(it);
        else
            ++it;
    }
}

int CoolDownFrame(const CoolDownState& c) {
    // Also keeps the division below from dividing by zero.
    if (c.total <= 0) return kCoolDownFrames - 1;
    // 64 bits: a long cooldown times 36 passes int32 after about 16 hours.
    const int64_t f = static_cast<int64_t>(std::max(0, c.elapsed)) * kCoolDownFrames / c.total;
    return static_cast<int>(std::clamp<int64_t>(f, 0, kCoolDownFrames - 1));
}

bool DrawCoolDownMask(int id, const Rect& rect) {
    const CoolDownState* c = FindCoolDown(id);
    if (!c) return false;
    EffectMgr* effects = EffectMgr::Instance();
    SpriteImage* image = effects ? effects->GetCachedImage(kCoolDownImage) : nullptr;
    const int w = image ? image->GetWidth() : 0, h = image ? image->GetHeight() : 0;
    // Without the image its size counts as 0, so this point is the rectangle's centre.
    const int x = rect.x + (rect.w - w) / 2, y = rect.y + (rect.h - h) / 2;
    if (c->elapsed < c->total) {
        if (image) image->DrawFrame(x, y, kClockColour, CoolDownFrame(*c));
        return true;
    }
    if (AvatarSprite* flash = effects ? effects->GetFlashSprite() : nullptr) {
        int n = 1;
        if (AvatarPartSet* set = flash->GetActionInfo()) n = std::max(1, set->framesPerDirection());
        flash->x = x + 16;
        flash->y = y + 16;
        // One flash frame lasts 100 ms: 250 ms past the end gives frame 2 when there are at least
        // three. n is at least 1, so the remainder is defined.
        flash->DrawAt(3, 0, -1, ((c->elapsed - c->total) / 100) % n);
    }
    return true;
}

void ClearCoolDowns() { S().running.clear(); }

// Erasing the entry also skips the flash, and it frees the whole group.
void StopCoolDown(int id) { S().running.erase(GetCoolDownGroup(id)); }

// ---- the module ------------------------------------------------------------

void ItemCoolDowns::Install(FeatureModules& hub) { hub.Claim(WorldGroup::Cooldowns, *this, Name()); }
void ItemCoolDowns::Tick(uint32_t ms) { TickCoolDowns(platform::StepMs(ms)); }
void ItemCoolDowns::OnEnterWorld() { ReloadCoolDownTable(); }
// The :: is needed in these forwarding methods: without it the member's own name would be found
// first and the method would call itself endlessly.
bool ItemCoolDowns::IsCoolingDown(int id) { return ::IsCoolingDown(id); }
void ItemCoolDowns::SetCoolDownRemaining(int id, int ms) { ::SetCoolDownRemaining(id, ms); }
bool ItemCoolDowns::HasCoolDownGroup(int id) { return ::HasCoolDownGroup(id); }
void ItemCoolDowns::StartCoolDown(int id) { ::StartCoolDown(id); }
void ItemCoolDowns::StopCoolDown(int id) { ::StopCoolDown(id); }
void ItemCoolDowns::DrawCoolDownMask(int id, const Rect& rect) { ::DrawCoolDownMask(id, rect); }
bool ItemCoolDowns::ClearCoolCommand() {
    ::ClearCoolDowns();
    return true;
}
