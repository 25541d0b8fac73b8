/*
 * Keeps the shop's two repair price lists and carries a repair from choice to request. The lists
 * are asked for when a shop opens, and RepairItem then sets the mode: repairing everything fetches
 * the second list again, while the pick modes wait for PickRepairItem. Both ways raise the cost
 * event; ShowRepairPrompt prices the choice, and SendRepair builds the request from the same
 * lists. mode_ and the picked place link these steps, so a reset in between makes the later ones
 * do nothing.
 */
#include "features/items/repair.h"

#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "ov_cs_layout.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"

// The price lists are the shop message's union member for kinds 4 and 5.
static_assert(repair::kEntriesAt == ov_cs::SvrShopList::entries + ov_cs::RepairPriceList::entries &&
              repair::kEntrySize == ov_cs::RepairPriceEntry::kSize && repair::kEntryMax == ov_cs::RepairPriceList::entries_count &&
              repair::kListBody == ov_cs::SvrShopList::kSize && repair::kTaxRateAt == ov_cs::SvrShopList::taxRate);

using namespace repair;

namespace {

EquipRepair* g_repair = nullptr;

int LuaRepairItem(lua_State* L) {
    if (g_repair) g_repair->RepairItem(ApiArgInt(L, 1));
    return 0;
}
int LuaEndRepair(lua_State*) {
    if (g_repair) g_repair->SendRepair();
    return 0;
}

constexpr ScriptName kNames[] = {{"RepairItem", LuaRepairItem}, {"EndRepair", LuaEndRepair}};

// Zero when there is no game data; otherwise the NPC being dealt with, which each shop request
// here carries in its first four bytes.
int32_t OpenNpcId() { return g_pGameData ? g_pGameData->npcInteract().npcId : 0; }

// The entry's container code without the list's offset.
int PlainCode(uint8_t code) { return code >= kCodeOffset ? code - kCodeOffset : code; }

}  // namespace

// Splits by thousands: 1000 copper make a silver and 1000 silver a gold. Units that are zero are
// left out, so 5000020 gives "5金币20铜币" and a cost of 0 gives an empty text.
std::string FormatRepairCost(int64_t cost) {
    std::string out;
    const struct {
        int64_t n;
        const char* unit;
    } parts[] = {{cost / 1000000, "金币"}, {(cost / 1000) % 1000, "银币"}, {cost % 1000, "铜币"}};
    for (const auto& p : parts) {
        if (p.n <= 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%lld%s", static_cast<long long>(p.n), p.unit);
        out += text;
    }
    return equipsvc::Bounded(out, 255);
}

EquipRepair::EquipRepair() { g_repair = this; }
EquipRepair::~EquipRepair() {
    if (g_repair == this) g_repair = nullptr;
}

void EquipRepair::Install(FeatureModules& hub) {
    hub.Claim(CursorGroup::Repair, *this, Name());
    hub.Claim(WorldGroup::Repair, *this, Name());
    hub.Claim(MessageGroup::ShopExtra, *this, Name());
}

void EquipRepair::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

bool EquipRepair::OnRightPress() {
    // Only a pick takes the press; the mode ends either way.
    const bool picking = IsRepairPickMode();
    // The mode must be read before this line, since the reset would make every press look like no
    // pick.
    ResetRepairMode();
    return picking;
}

void EquipRepair::RepairItem(int mode) {
    mode_ = mode;
    // Prices may have changed since the shop opened, so repairing everything waits for a new
    // second list; pending_ marks that wait for StoreRepairList.
    if (mode == kAll) {
        RequestWriter w(kRequestShop);
        w.I32(0, OpenNpcId()).U8(4, kListSecond).U8(5, 0);
        w.Send();
        pending_ = 1;
        return;
    }
    // In a pick mode no cost is known yet: the cursor changes and the price follows once an item
    // is picked.
    DispatchGameEvent(kEventCursor, 0, 0);
    DispatchGameEvent(kEventCursorKind, 2, 0);
}

void EquipRepair::RequestRepairLists() {
    // Both lists are the open shop's: its NPC id goes with them.
    for (int kind : {kListFirst, kListSecond}) {
        RequestWriter w(kRequestShop);
        w.I32(0, OpenNpcId()).U8(4, kind).U8(5, 0);
        w.Send();
    }
}

void EquipRepair::StoreRepairList(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int kind = b.U8(ov_cs::SvrShopList::kind);
    if (kind != kListFirst && kind != kListSecond) return;
    // The entries stop before the tax rate; a short or hostile body gives
    // only the whole entries it holds.
    const MsgBody entries(body, std::min(b.length(), kTaxRateAt));
    // The count byte is only an upper wish: the result is limited by the bytes present and by
    // kEntryMax. A full list of 128 entries of 81 bytes from offset 6 ends at 10374, exactly where
    // the tax rate starts.
    const int n = entries.Entries(b.I8(ov_cs::SvrShopList::count), kEntriesAt, kEntrySize, kEntryMax);
    std::vector<RepairEntry>& list = kind == kListFirst ? first_ : second_;
    // Each message replaces its whole list, so an empty one removes the old prices.
    list.clear();
    LogMessage("repair list %d: %d entries", kind, n);
    for (int i = 0; i < n; ++i) {
        namespace f = ov_cs::RepairPriceEntry;
        const MsgBody e = b.From(kEntriesAt + i * kEntrySize);
        list.push_back({e.U8(f::code), e.U8(f::slot), e.I32(f::itemId), e.I32(f::quantity), e.I32(f::cost)});
    }
    // Lists that arrive because a shop opened leave pending_ at 0 and raise no prompt; only the
    // answer to a repair-all request does.
    if (kind == kListSecond && pending_ == 1) {
        pending_ = 0;
        DispatchGameEvent(kEventCheckCost, 0, 0);
    }
}

bool EquipRepair::PickRepairItem(int container, int slot) {
    if (container != kEquipBag && container != kWorn) {
        ShowSysMsgText("此物品不能修理");
        return false;
    }
    // The place must be stored before the event, because ShowRepairPrompt and SendRepair read it
    // from here.
    pickedContainer_ = container;
    pickedSlot_ = slot;
    DispatchGameEvent(kEventCheckCost, 0, 0);
    return true;
}

// List codes may carry an offset of 64, so 65 and 1 name the same container. The returned pointer
// goes into the list and is valid only until that list changes.
const RepairEntry* EquipRepair::FindEntry(const std::vector<RepairEntry>& list, int container, int slot) const {
    const int code = ContainerToPackType(container);
    for (const RepairEntry& e : list)
        if (PlainCode(e.code) == code && e.slot == slot) return &e;
    return nullptr;
}

int64_t EquipRepair::GetRepairCost(int container, int slot) const {
    if (mode_ == kAll) {
        // 64 bits, so that adding many 32-bit costs cannot overflow.
        int64_t sum = 0;
        for (const RepairEntry& e : second_) sum += e.cost;
        return sum;
    }
    if (!IsRepairPickMode()) return 0;
    const RepairEntry* e = FindEntry(mode_ == kPickFirst ? first_ : second_, container, slot);
    return e ? e->cost : 0;
}

void EquipRepair::ShowRepairPrompt() {
    if (mode_ != kAll && !IsRepairPickMode()) return;  // the mode ended before the answer
    int64_t cost = GetRepairCost(pickedContainer_, pickedSlot_);
    int32_t itemId = 0;
    if (IsRepairPickMode()) {
        const CItem* item = equipsvc::ItemAt(pickedContainer_, pickedSlot_);
        if (!item) return;
        itemId = item->id;
        // The list may be older than the item's state; full durability overrides its price and
        // leads to the "no repair needed" message.
        if (equipsvc::Durability(*item) == equipsvc::DurabilityMax(*item)) cost = 0;
    }
    if (cost == 0) {
        ShowSysMsgText(mode_ == kAll ? "没有需要修理的物品" : "此物品不需要修理");
        return;
    }
    if (cost > equipsvc::Money()) {
        ShowSysMsg("金钱不够，不能修理，需要修理费%s", FormatRepairCost(cost).c_str());
        return;
    }
    equipsvc::UiValues(kUiConfirm, UiEventArgs::Of(mode_, itemId, static_cast<double>(cost), "修理物品"));
}

// Entries start at offset 6 and take 10 bytes each: the second has its code at 16, slot at 17,
// item id at 18 and quantity at 22. Codes go back as received, with any offset still on them.
void EquipRepair::SendRepair() {
    RequestWriter w(kRequestShop);
    w.I32(0, OpenNpcId());
    auto entry = [&w](int i, const RepairEntry& e, int32_t quantity) {
        const int at = 6 + i * kRequestEntrySize;
        w.U8(at, e.code).U8(at + 1, e.slot).I32(at + 2, e.itemId).I32(at + 6, quantity);
    };
    if (mode_ == kAll) {
        w.U8(4, kSubRepairSecond).U8(5, static_cast<int>(second_.size()));
        for (size_t i = 0; i < second_.size(); ++i) entry(static_cast<int>(i), second_[i], second_[i].quantity);
        // The sent entries are used up; new ones come with the next second list.
        second_.clear();
    } else if (IsRepairPickMode()) {
        // Only the picked place's own entry: never another item's.
        const RepairEntry* e = FindEntry(mode_ == kPickFirst ? first_ : second_, pickedContainer_, pickedSlot_);
        if (!e) {
            ShowSysMsgText("此物品不需要修理");
            return;
        }
        w.U8(4, mode_ == kPickFirst ? kSubRepairFirst : kSubRepairSecond).U8(5, 1);
        // A pick repairs a single piece, so the quantity is 1 and not the one in the list.
        entry(0, *e, 1);
    } else {
        return;
    }
    w.Send();
}
