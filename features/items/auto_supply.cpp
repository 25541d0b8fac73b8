/*
 * Uses up chosen recovery items when HP or SP falls to a set percentage, and serves the rows of
 * the choice lists to Lua. Register loads the table; Reload then filters it by level into
 * candidates, corrects the role's stored choices against them and copies those into two sorted
 * entry lists. Update works from these copies, so a changed item or percentage counts only after
 * the next Reload, while the enabled switch is read at each check. Pass walks one list and sends
 * at most one use request.
 */
#include "features/items/auto_supply.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/account_data.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "gameapi/game_api.h"
#include "net/requests/item_requests.h"
#include "ui/script/script_host.h"
#include "world/game_event.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

using namespace autosupply;

// The Lua functions get no object, so they reach the manager through this pointer and do without
// it when it is null.
AutoItemMgr* g_autoItems = nullptr;

constexpr int kConsumables = 1;
constexpr int kAttrLevel = 42, kAttrHp = 33, kAttrHpMax = 34, kAttrSp = 35, kAttrSpMax = 36;
constexpr int kAlive = 1;
constexpr int kBusyAction = 6;
constexpr int kRowBytes = 128, kPercentRowBytes = 16;

RoleRecord* Role() {
    AccountData* a = GetAccountData();
    return a ? a->GetRoleRecord() : nullptr;
}

// Without a player the level is 0, so Reload admits only records whose minimum level is 0.
int PlayerLevel() {
    const CMainPlayer* me = GetMainPlayer();
    return me ? me->Attrib().GetValue(kAttrLevel) : 0;
}

bool HasCandidate(const std::vector<SupplyCandidate>& list, int32_t id) {
    return std::any_of(list.begin(), list.end(), [id](const SupplyCandidate& c) { return c.itemId == id; });
}

// Lowest threshold first: with entries at 40 and 20, a player at 15% gets the 20 entry, while one
// at 35% skips it and gets the 40 entry. The stable sort keeps the first choice ahead when both
// percentages are equal.
void SortByPercent(std::vector<SupplyEntry>& v) {
    std::stable_sort(v.begin(), v.end(), [](const SupplyEntry& a, const SupplyEntry& b) { return a.percent < b.percent; });
}

// Gives Lua two results, the rows under keys from 1 and their number.
int LuaGetAutoItemListItem(lua_State* L) {
    const std::vector<std::string> rows =
        g_autoItems ? g_autoItems->ListRows(ApiArgInt(L, 1), ApiArgTextOr(L, 2)) : std::vector<std::string>{};
    lua_newtable(L);
    for (size_t i = 0; i < rows.size(); ++i) {
        lua_pushstring(L, rows[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_pushinteger(L, static_cast<lua_Integer>(rows.size()));
    return 2;
}

// Takes over choices changed in the role's settings; false leaves the thresholds alone, unlike map
// entry.
int LuaLoadAutoItemAccount(lua_State*) {
    if (g_autoItems) g_autoItems->Reload(PlayerLevel(), false);
    return 0;
}

}  // namespace

// The division rounds down, so 409 of 1000 gives 40 and already meets a threshold of 40.
int64_t SupplyPercent(int64_t value, int64_t max) { return max > 0 ? value * 100 / max : 0; }

AutoItemMgr::AutoItemMgr() { g_autoItems = this; }
AutoItemMgr::~AutoItemMgr() {
    // Cleared only while it still points here, so destroying an older manager does not cut off a
    // newer one.
    if (g_autoItems == this) g_autoItems = nullptr;
}

void AutoItemMgr::Install(FeatureModules& hub) { hub.ClaimEntryModule(EntryModule::AutoItem, *this, Name()); }

void AutoItemMgr::Register(ScriptHost& host) {
    host.RegisterGlobal("GetAutoItemListItem", LuaGetAutoItemListItem);
    host.RegisterGlobal("LoadAutoItemAccount", LuaLoadAutoItemAccount);
    LoadTable();
}

void AutoItemMgr::LoadTable() {
    table_ = std::make_unique<CResTable>("ov_supply.bin");
    // The 41 bytes asked for just reach the level byte at offset 40, the last one Reload reads. On
    // a mismatch the table is dropped and Reload finds no candidates.
    if (table_->IsLoaded() && !table_->RequireRecordSize(kRecordSize - 3)) table_.reset();
}

void AutoItemMgr::TickWorld(uint32_t) { Update(FeatureTick()); }

void AutoItemMgr::LoadEntryModule(EntryModule module, const uint8_t*, int) {
    if (module == EntryModule::AutoItem) ReloadForPlayer();
}

void AutoItemMgr::ReloadForPlayer() { Reload(PlayerLevel(), true); }

// The pointer leads into the candidate vector, so the next Reload makes it invalid.
const SupplyCandidate* AutoItemMgr::GetHpCandidate(int i) const {
    return i >= 0 && i < GetHpCandidateCount() ? &hp_[static_cast<size_t>(i)] : nullptr;
}
const SupplyCandidate* AutoItemMgr::GetSpCandidate(int i) const {
    return i >= 0 && i < GetSpCandidateCount() ? &sp_[static_cast<size_t>(i)] : nullptr;
}

void AutoItemMgr::Reload(int level, bool resetThresholds) {
    if (resetThresholds) thresholds_ = {40, 30, 20};
    hp_.clear();
    sp_.clear();
    hpEntries_.clear();
    spEntries_.clear();
    for (int i = 0; table_ && i < table_->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(table_->GetAt(i));
        if (r[40] > level) continue;
        SupplyCandidate c{RecI32(r, 0), std::string(reinterpret_cast<const char*>(r + 8), RecTextLen(r, 8, 32))};
        // Records of a kind other than 0 or 1 go into neither list.
        const int32_t kind = RecI32(r, 4);
        if (kind == 0) hp_.push_back(std::move(c));
        else if (kind == 1) sp_.push_back(std::move(c));
    }
    RoleRecord* role = Role();
    if (!role) return;  // no role: nothing chosen, nothing used
    // The settings must be corrected before they are copied into the entries below. A percentage
    // that is not a threshold becomes the first one, so 55 turns into 40; an item that is not a
    // candidate becomes 0, which Pass skips.
    for (int at : {kHpPercent1, kHpPercent2, kSpPercent1, kSpPercent2})
        if (std::find(thresholds_.begin(), thresholds_.end(), role->GetSetting(at)) == thresholds_.end())
            role->SetSetting(at, thresholds_.empty() ? 0 : thresholds_.front());
    for (int at : {kHpItem1, kHpItem2})
        if (!HasCandidate(hp_, role->GetSetting(at))) role->SetSetting(at, 0);
    for (int at : {kSpItem1, kSpItem2})
        if (!HasCandidate(sp_, role->GetSetting(at))) role->SetSetting(at, 0);
    hpEntries_ = {{role->GetSetting(kHpItem1), role->GetSetting(kHpPercent1)},
                  {role->GetSetting(kHpItem2), role->GetSetting(kHpPercent2)}};
    spEntries_ = {{role->GetSetting(kSpItem1), role->GetSetting(kSpPercent1)},
                  {role->GetSetting(kSpItem2), role->GetSetting(kSpPercent2)}};
    SortByPercent(hpEntries_);
    SortByPercent(spEntries_);
}

void AutoItemMgr::Update(uint32_t now) {
    // Unsigned subtraction keeps the interval right when the tick wraps. The tick is stored before
    // the player is checked, so a check that ends early also waits the full interval.
    if (now - lastCheck_ < kCheckMs) return;
    lastCheck_ = now;
    CMainPlayer* me = GetMainPlayer();
    const RoleRecord* role = Role();
    if (!me || me->GetLifeState() != kAlive || me->GetActionState() == kBusyAction || !role ||
        role->GetSetting(kEnabled) == 0)
        return;
    const CRPGAttrib& a = me->Attrib();
    Pass(hpEntries_, a.GetValue(kAttrHp), a.GetValue(kAttrHpMax), now, lastHpNotice_);
    Pass(spEntries_, a.GetValue(kAttrSp), a.GetValue(kAttrSpMax), now, lastSpNotice_);
}

void AutoItemMgr::Pass(const std::vector<SupplyEntry>& entries, int64_t value, int64_t max, uint32_t now,
                       uint32_t& noticeTick) {
    const int64_t p = SupplyPercent(value, max);
    CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(kConsumables) : nullptr;
    CMainPlayer* me = GetMainPlayer();
    for (const SupplyEntry& e : entries) {
        if (e.itemId == 0 || e.percent < p) continue;
        const int slot = bag ? bag->FindItem(e.itemId) : -1;
        if (slot < 0) {
            // Update hands in separate ticks for HP and SP, so each list has its own notice
            // interval, shared by its two entries.
            if (now - noticeTick > kNoticeMs) {
                const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(e.itemId) : nullptr;
                if (desc) {
                    char text[128];
                    std::snprintf(text, sizeof text, "你所选择的道具%s已经使用完了, 请尽快补充.", RecItemName(desc).c_str());
                    ShowSysMsgText(text);
                } else {
                    ShowSysMsgText("你所选择的道具已经使用完了, 请尽快补充.");
                }
                noticeTick = now;
            }
            // An item that has run out gives the next entry, with an equal or higher threshold,
            // its turn.
            continue;
        }
        // A cooldown ends the pass instead of moving on, so the second item is not spent while the
        // first is merely waiting.
        if (Features().IsCoolingDown(e.itemId) || !me || me->GetActionState() == kBusyAction) return;
        if (Features().HasCoolDownGroup(e.itemId)) Features().StartCoolDown(e.itemId);
        CmdItemUse(kConsumables, slot, me->GetId());
        return;
    }
}

std::vector<std::string> AutoItemMgr::ListRows(int kind, const char* current) const {
    std::vector<std::string> rows;
    char row[kRowBytes];
    // Kinds 1 and 2 list HP items, 5 and 6 SP items; 3, 4, 7 and 8 list percentages, and other
    // kinds give no rows.
    const std::vector<SupplyCandidate>* list = kind == 1 || kind == 2 ? &hp_ : kind == 5 || kind == 6 ? &sp_ : nullptr;
    if (list) {
        const CItemContainer* bag = g_pItemMgr ? g_pItemMgr->GetContainer(kConsumables) : nullptr;
        for (size_t i = 0; i < list->size(); ++i) {
            const SupplyCandidate& c = (*list)[i];
            // The first row keeps the /C00 prefix even when the bag lacks the item.
            const bool grey = i != 0 && (!bag || bag->FindItem(c.itemId) < 0);
            std::snprintf(row, sizeof row, grey ? "/C18%s" : "/C00%s", c.name.c_str());
            rows.emplace_back(row);
        }
        return rows;
    }
    if (kind == 3 || kind == 4 || kind == 7 || kind == 8) {
        // atoi stops at the percent sign, so "40%" reads as 40 and leaves the rows 30% and 20%.
        const int chosen = std::atoi(current ? current : "");
        for (int32_t t : thresholds_) {
            if (t == chosen) continue;
            char text[kPercentRowBytes];
            std::snprintf(text, sizeof text, "%d%%", t);
            rows.emplace_back(text);
        }
    }
    return rows;
}
