/*
 * Mirrors the server's wardrobe in three item containers plus small arrays, and turns script calls
 * into requests. A store block rebuilds the whole mirror; later changes arrive through
 * OnWardrobeSlot, OnWardrobeBarSlot and OnStoreMsg. Sending a request changes nothing here: the
 * mirror moves once the server answers. The script functions and the message handler are free
 * functions that reach the object through g_store, so they do nothing or answer 0 while no store
 * exists. Parts and looks come from the tables that Register loads, so without them items resolve
 * to -1.
 */
#include "features/social/magic_store.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "core/text_util.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/request_writer.h"
#include "net/world/item_records.h"
#include "ov_cs_layout.h"
#include "ui/script/script_host.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/res_tables.h"

using namespace magicstore;

// Ties the offsets in the header to the shared layout. The 200 items of 34 bytes from offset 2 end
// at 6802, before bar A at 6803; bar B's five pairs from 6820 end exactly at the block size, 6830.
static_assert(kItemsAt == ov_cs::MagicStoreBlock::items && kItemSize == ov_cs::StoreItem::kSize &&
              kBarAAt == ov_cs::MagicStoreBlock::barA && kOpenedAt == ov_cs::MagicStoreBlock::opened &&
              kBarBAt == ov_cs::MagicStoreBlock::barB && kBlockSize == ov_cs::MagicStoreBlock::kSize);

namespace {

// Set by the constructor and cleared by the destructor of the same object. It does not own the
// store.
MagicStore* g_store = nullptr;

// Used here with 0 when the capacity reaches its maximum, 2 when the store is opened and 3 when
// the bar levels change.
void FireStore(int what) { FireGameUiEvent(kUiStore, UiEventArgs::Of(what, 0, 0)); }

CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }
// Gives null for a missing manager, a missing container, a slot out of range or an empty slot, so
// callers need to test only the result.
CItem* ItemIn(int container, int slot) {
    CItemContainer* c = Container(container);
    return c && slot >= 0 && slot < c->GetCapacity() ? c->GetAt(slot) : nullptr;
}

// Bytes 0 and 1 are taken by the sub-type and the action, so the fields that callers append start
// at offset 2.
RequestWriter Request(int action) {
    RequestWriter w(kRequest);
    w.U8(0, kSub).U8(1, action);
    return w;
}

int LuaIsOpenMagicStore(lua_State* L) { return ApiPushInt(L, g_store ? g_store->IsOpened() : 0); }
int LuaSendOpenMsg(lua_State*) {
    if (g_store) g_store->SendOpenMsg();
    return 0;
}
int LuaGetOpenItemNumber(lua_State* L) { return ApiPushInt(L, g_store ? g_store->GetOpenItemNumber() : 0); }
int LuaBuyItemQuad(lua_State*) {
    if (g_store) g_store->BuyItemQuad();
    return 0;
}
int LuaGetPropertyLevel(lua_State* L) {
    const int slot = ApiArgInt(L, 1);
    // GetBarLevel would answer 0 for a bad slot too; the check here adds the log line for script
    // errors.
    if (slot < 0 || slot >= kBarSlots) {
        LogError("GetPropertyLevel: bar slot %d outside 0..4", slot);
        return ApiPushInt(L, 0);
    }
    return ApiPushInt(L, g_store ? g_store->GetBarLevel(slot) : 0);
}
int LuaUpgradeProperty(lua_State* L) {
    // The second argument is the number of crystals the script says the upgrade costs; it is
    // compared here but not sent.
    if (g_store) g_store->UpgradeProperty(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}
int LuaPutInPropertyGrid(lua_State* L) {
    if (g_store) g_store->PutInPropertyGrid(ApiArgInt(L, 1));
    return 0;
}

constexpr ScriptName kNames[] = {
    {"IsOpenMagicStore", LuaIsOpenMagicStore},   {"SendOpenMsg", LuaSendOpenMsg},
    {"GetOpenItemNumber", LuaGetOpenItemNumber}, {"BuyItemQuad", LuaBuyItemQuad},
    {"GetPropertyLevel", LuaGetPropertyLevel},   {"UpgradeProperty", LuaUpgradeProperty},
    {"PutInPropertyGrid", LuaPutInPropertyGrid},
};

// A plain function because the sub-message registration takes a function pointer; the destructor
// compares against the same pointer.
void OnSub9(const uint8_t* body, int length) {
    if (g_store) g_store->OnStoreMsg(body, length);
}

// The bar slot a costume part goes to (-1: none takes it).
int BarSlotOfPart(int part) {
    // The inverse of kBarPartTypes: part 9 stands at index 3 there and gives 3 here. Slot 4 also
    // takes kPartHair (18), because SlotPartOf records part 12 under that number. A change to
    // either list needs the other changed too.
    switch (part) {
    case 1: return 0;
    case 0: return 1;
    case 7: return 2;
    case 9: return 3;
    case 3:
    case kPartHair: return 4;
    default: return -1;
    }
}

}  // namespace

MagicStore::MagicStore() {
    g_store = this;
    // Reset leaves the sources and levels alone, so they get their first values below; a source of
    // 0 would name a real store slot.
    Reset();
    sourcesA_.fill(-1);
    sourcesB_.fill(-1);
    levels_.fill(0);
}
MagicStore::~MagicStore() {
    // If a newer store has taken over g_store, the older one must leave both the pointer and the
    // handler in place.
    if (g_store != this) return;
    g_store = nullptr;
    // The handler is removed only while it is still this one, so a later registration by other
    // code survives.
    if (RegisteredServerSubMessage(90, kSub) == &OnSub9) RegisterServerSubMessage(90, kSub, nullptr);
}
MagicStore* MagicStore::Instance() { return g_store; }

void MagicStore::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Wardrobe, *this, Name());
    hub.Claim(MessageGroup::Wardrobe, *this, Name());
    hub.ClaimListRows(kListStore, *this, Name());
    RegisterServerSubMessage(90, kSub, &OnSub9);
}

void MagicStore::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // The tables last until OnRunEnd releases them.
    LoadTables();
}

void MagicStore::LoadTables() {
    // The record sizes must fit the offsets the readers use: 11 bytes for id, part and look, 8 for
    // the slot prices or counts read at offset 4, 16 for four item ids.
    arm_ = LoadCheckedTable("ov_avatararm.bin", kArmRecord);
    wardrobe_ = LoadCheckedTable("ov_magicwardrobe.bin", kWardrobeRecord);
    maping_ = LoadCheckedTable("ov_avatarmaping.bin", kMapingRecord);
}

// Lookups may still be called afterwards: each tests its table and answers -1, false or 0.
void MagicStore::ReleaseTables() {
    arm_.reset();
    wardrobe_.reset();
    maping_.reset();
}

void MagicStore::Reset() {
    opened_ = 0;
    // Assigned directly and not through SetCapacity, so a reset fires no UI event.
    capacity_ = kResetCapacity;
    pending_ = {};
    // Each bar entry keeps its fixed part type and only the look goes to -1. Sources and levels
    // are not touched, so a caller wanting a full wipe must set them itself, as OnStoreInfo does.
    for (int i = 0; i < kBarSlots; ++i) barA_[i] = barB_[i] = {kBarPartTypes[i], -1};
    parts_.fill(-1);
}

// ---- values ------------------------------------------------------------------------------

void MagicStore::SetCapacity(int n) {
    capacity_ = std::clamp(n, 0, kSlots);
    // Tests the value as given, not the clamped one: 255 stores 200 and still fires, while 50 is
    // stored silently.
    if (n >= kSlots) FireStore(0);
}

// An index out of range reads as level 0, which PutInPropertyGrid treats as a slot not yet opened.
int MagicStore::GetBarLevel(int i) const { return i >= 0 && i < kBarSlots ? levels_[i] : 0; }
void MagicStore::SetBarLevel(int i, int level) {
    if (i >= 0 && i < kBarSlots) levels_[i] = level;
}
int MagicStore::GetSlotPart(int slot) const { return slot >= 0 && slot < kSlots ? parts_[slot] : -1; }
void MagicStore::SetSlotPart(int slot, int part) {
    if (slot >= 0 && slot < kSlots) parts_[slot] = part;
}
void MagicStore::SetBarAItem(int i, int look) {
    if (i >= 0 && i < kBarSlots) barA_[i].look = look;
}
void MagicStore::SetBarBItem(int i, int look) {
    if (i >= 0 && i < kBarSlots) barB_[i].look = look;
}
void MagicStore::SetBarASource(int i, int slot) {
    if (i >= 0 && i < kBarSlots) sourcesA_[i] = slot;
}
void MagicStore::SetBarBSource(int i, int slot) {
    if (i >= 0 && i < kBarSlots) sourcesB_[i] = slot;
}
int MagicStore::GetBarASource(int i) const { return i >= 0 && i < kBarSlots ? sourcesA_[i] : -1; }
int MagicStore::GetBarBSource(int i) const { return i >= 0 && i < kBarSlots ? sourcesB_[i] : -1; }

int MagicStore::GetPropertyBarA(int slot, int what) {
    if (slot < 0 || slot >= kBarSlots) return -1;
    // Only 1 asks for the part type; every other value gives the look, which is -1 for an empty
    // slot.
    return what == 1 ? barA_[slot].part : barA_[slot].look;
}
int MagicStore::GetPropertyBarB(int slot, int what) {
    if (slot < 0 || slot >= kBarSlots) return -1;
    return what == 1 ? barB_[slot].part : barB_[slot].look;
}
bool MagicStore::IsWardrobeBarSet(int bar) const {
    return bar >= 0 && bar < kBarSlots && (barA_[bar].look != -1 || barB_[bar].look != -1);
}

// ---- the tables --------------------------------------------------------------------------

const uint8_t* MagicStore::FindArm(int itemId) const {
    if (!arm_) return nullptr;
    // A linear search on the id at offset 0; the first matching record wins.
    for (int i = 0; i < arm_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(arm_->GetAt(i));
        if (RecI32(r, 0) == itemId) return r;
    }
    return nullptr;
}

int MagicStore::GetAvatarArmPart(int itemId) const {
    // Type and special costumes are tested before the table, so a special costume gives -1 even
    // when it has a record.
    if (!IsItemType(kItemTypeCostume, itemId) || IsSpecialCostume(itemId)) return -1;
    const uint8_t* r = FindArm(itemId);
    // The table counts parts from 1: a stored 13 gives part 12, and a stored 0 gives -1, the same
    // as no part.
    return r ? r[kArmPartAt] - 1 : -1;
}

int MagicStore::GetAvatarArmValueOf(int itemId) const {
    if (!IsItemType(kItemTypeCostume, itemId) || IsSpecialCostume(itemId)) return -1;
    const uint8_t* r = FindArm(itemId);
    return r ? RecI32(r, kArmLookAt) : -1;
}

bool MagicStore::IsWardrobeItem(int itemId) {
    if (!IsItemType(kItemTypeCostume, itemId) || !maping_) return false;
    for (int i = 0; i < maping_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(maping_->GetAt(i));
        // One 16-byte record holds four item ids, and a match in any of them counts. Special
        // costumes are not ruled out here, unlike in GetAvatarArmPart.
        for (int k = 0; k < 4; ++k)
            if (RecI32(r, 4 * k) == itemId) return true;
    }
    return false;
}

int MagicStore::SlotPartOf(int itemId) const {
    const int part = GetAvatarArmPart(itemId);
    // A table byte of 13 becomes part 12 and is recorded as 18, which BarSlotOfPart then sends to
    // bar slot 4.
    return part == kPartHairAs ? kPartHair : part;
}

int MagicStore::GetOpenItemNumber() const {
    // Asks for the record of the next slot: with a capacity of 10 the key is 11. No table or no
    // such record gives 0.
    const auto* r = wardrobe_ ? static_cast<const uint8_t*>(wardrobe_->Find(capacity_ + 1)) : nullptr;
    return r ? RecI32(r, 4) : 0;
}

// An item without a look is active nowhere, even beside an empty bar B slot
// (whose look is -1 too).
bool MagicStore::IsLookActive(int look) const {
    if (look == -1) return false;
    // A bar B look counts only while the bar A slot of the same index is filled. With A[2] at -1,
    // a look held in B[2] is not active through that pair.
    for (int i = 0; i < kBarSlots; ++i)
        if (barA_[i].look != -1 && (look == barA_[i].look || look == barB_[i].look)) return true;
    return false;
}

bool MagicStore::IsWardrobeCostumeActive(int itemId) { return IsLookActive(GetAvatarArmValueOf(itemId)); }

bool MagicStore::CanTakeOut(const CItem* item, int container) const {
    // An empty place is allowed only for the store container itself.
    if (!item) return container == kStore;
    // An item without a look always passes, since IsLookActive refuses -1. A refusal has the side
    // effect of a message to the player.
    if (IsLookActive(GetAvatarArmValueOf(item->id))) {
        ShowSysMsgText("已激活的变装不可提取!");
        return false;
    }
    return true;
}

// ---- the store block ------------------------------------------------------------------------

void MagicStore::FillBar(int container, std::array<BarEntry, kBarSlots>& bar, std::array<int32_t, kBarSlots>& sources,
                         const uint8_t* entries) {
    CItemContainer* to = Container(container);
    for (int i = 0; i < kBarSlots; ++i) {
        // Each entry is two bytes and only the first, the store slot, is used here. It is signed,
        // so 0xFF reads as -1 and means an empty bar slot.
        const int s = static_cast<int8_t>(entries[2 * i]);
        if (s == -1) continue;
        if (!IsSlotOpen(s)) {
            LogError("wardrobe: bar slot %d names store slot %d outside 0..%d", i, s, capacity_ - 1);
            continue;
        }
        // The bar entry names a slot and not an item, so the store container must already be
        // filled.
        const CItem* from = ItemIn(kStore, s);
        if (!from || !to) continue;
        // The bar holds a copy of count 1 while the costume stays in the store; the source fields
        // lead back to it.
        if (CItem* copy = to->SetAt(i, from->id, kItemBag, 1)) {
            copy->CopyAttribs(*from);
            copy->sourceContainer = kStore;
            copy->sourceSlot = s;
        }
        const int look = GetAvatarArmValueOf(from->id);
        // Without a look the entry keeps -1, and its source is not recorded either. The copy set
        // above stays in the container.
        if (look != -1) {
            bar[i].look = look;
            sources[i] = s;
        }
    }
}

void MagicStore::OnStoreInfo(const uint8_t* block, int length) {
    const MsgBody b(block, length);
    if (!b.Has(0, kBlockSize)) LogError("wardrobe: store block of %d bytes (%d expected); the rest reads as empty", b.length(), kBlockSize);
    // All later reads use this full-size copy, so the fixed offsets stay inside it however short
    // the received block was.
    uint8_t padded[kBlockSize];
    b.Copy(0, padded, kBlockSize);
    const MsgBody p(padded, kBlockSize);

    // The order matters from here: old state goes first, then the capacity that IsSlotOpen checks
    // against, then the items, and last the bars that point at those items.
    Reset();
    sourcesA_.fill(-1);
    sourcesB_.fill(-1);
    for (int c : {kStore, kBarA, kBarB})
        if (CItemContainer* to = Container(c)) to->ClearRange(0, to->GetCapacity());
    opened_ = p.U8(kOpenedAt);
    // The capacity never drops below 10 here: a stored 0 gives 10. A stored 200 also fires the UI
    // event.
    SetCapacity(std::max<int>(p.U8(kCapacityAt), kMinCapacity));
    // The level is the second byte of each bar B pair, so slot 0 is read at 6821 and slot 4 at
    // 6829, the last byte of the block.
    for (int i = 0; i < kBarSlots; ++i) levels_[i] = p.I8(kBarBAt + 2 * i + 1);

    CItemContainer* store = Container(kStore);
    const int n = p.Entries(p.U8(kCountAt), kItemsAt, kItemSize, kSlots);
    for (int i = 0; i < n && store; ++i) {
        const uint8_t* rec = p.Span(kItemsAt + i * kItemSize, kItemSize);
        const int slot = static_cast<int8_t>(rec[0]);
        if (!IsSlotOpen(slot)) {
            LogError("wardrobe: item %d names slot %d outside 0..%d", i, slot, capacity_ - 1);
            continue;
        }
        // When no item results, the part of the slot stays at the -1 that Reset gave it.
        if (const CItem* item = ApplyShortRecord(*store, rec, slot)) parts_[slot] = SlotPartOf(item->id);
    }
    FillBar(kBarA, barA_, sourcesA_, p.Span(kBarAAt, 2 * kBarSlots));
    FillBar(kBarB, barB_, sourcesB_, p.Span(kBarBAt, 2 * kBarSlots));
}

// Item id 0 means the slot was emptied. The part comes from the id passed in, so the container
// need not be updated first.
void MagicStore::OnWardrobeSlot(int slot, int32_t itemId) { SetSlotPart(slot, itemId != 0 ? SlotPartOf(itemId) : -1); }

void MagicStore::OnWardrobeBarSlot(int bar, int barSlot, int source) {
    if (barSlot < 0 || barSlot >= kBarSlots || (bar != 0 && bar != 1)) return;
    // A negative source, or a source slot holding nothing, clears both the look and the recorded
    // source. Only these two values change; the bar containers and levels do not.
    const CItem* from = source >= 0 ? ItemIn(kStore, source) : nullptr;
    const int look = from ? GetAvatarArmValueOf(from->id) : -1;
    if (bar == 0) {
        SetBarAItem(barSlot, look);
        SetBarASource(barSlot, from ? source : -1);
    } else {
        SetBarBItem(barSlot, look);
        SetBarBSource(barSlot, from ? source : -1);
    }
}

// ---- message 90 sub 9 ----------------------------------------------------------------------

void MagicStore::OnStoreMsg(const uint8_t* body, int length) {
    // The router hands the body from the sub-type byte on.
    namespace w = ov_cs::Svr90Wardrobe;
    // The upgrade branch reads one level for each bar slot, so both counts must agree.
    static_assert(kBarSlots == ov_cs::WardrobeBars::slots_count);
    const MsgBody b = MsgBody(body, length).From(ov_cs::SvrMessage90::data);
    const MsgBody d = b.From(w::data);
    // Any result but 0 leaves the mirror as it was, without an event.
    if (b.U8(w::result) != 0) return;
    switch (b.U8(w::action)) {
    case kOpen:
        // The state is set before the event, so a script that asks at once already sees the store
        // as opened.
        SetOpened(1);
        FireStore(2);
        break;
    case kBuy: SetCapacity(d.U8(ov_cs::WardrobeCapacity::capacity)); break;
    case kUpgrade:
        // The answer carries the levels of all five slots, not just the upgraded one, and the
        // event follows after the last is stored.
        for (int i = 0; i < kBarSlots; ++i)
            SetBarLevel(i, d.U8(ov_cs::WardrobeBars::slots + i * ov_cs::WardrobeBarSlot::kSize + ov_cs::WardrobeBarSlot::level));
        FireStore(3);
        break;
    default: break;
    }
}

// ---- requests -------------------------------------------------------------------------------

void MagicStore::SendOpenMsg() const { Request(kOpen).Send(); }
void MagicStore::BuyItemQuad() const { Request(kBuy).Send(); }

void MagicStore::UpgradeProperty(int slot, int need) const {
    if (slot < 0 || slot >= kBarSlots) {
        LogError("UpgradeProperty: bar slot %d outside 0..4", slot);
        return;
    }
    int64_t held = 0;
    // Crystals are summed over containers 1 to 3. Without an item manager the sum is 0, so any
    // positive need is refused.
    for (int c = 1; c <= 3; ++c) held += g_pItemMgr ? g_pItemMgr->CountItem(c, kCrystal) : 0;
    if (held < need) {
        ShowSysMsgText("魔法衣橱升级水晶不足!");
        return;
    }
    Request(kUpgrade).U8(2, slot).Send();
}

void MagicStore::PutInPropertyGrid(int slot) const {
    const CItem* item = ItemIn(kStore, slot);
    if (!item) return;
    // The target is chosen by the recorded part: part 7 goes to bar slot 2. A part that fits no
    // slot ends the call silently.
    const int bar = BarSlotOfPart(GetSlotPart(slot));
    if (bar < 0) return;
    if (levels_[bar] == 0) {
        ShowSysMsgText("相应属性激活栏并没开启!");
        return;
    }
    // Item id in bytes 2 to 5, store slot in 6, bar slot in 7. This path always asks for bar B.
    Request(kPutBarB).I32(2, item->id).U8(6, slot).U8(7, bar).Send();
}

void MagicStore::SendWardrobeOp(int op, int itemId, int fromSlot, int toSlot) {
    // Puts and moves carry the item id and both slots, takes only the slot at byte 2. kPutStore is
    // not accepted here, because it goes through the pending put.
    switch (op) {
    case kPutBarA:
    case kMove:
    case kPutBarB: Request(op).I32(2, itemId).U8(6, fromSlot).U8(7, toSlot).Send(); break;
    case kTakeBarA:
    case kTakeBarB: Request(op).U8(2, fromSlot).Send(); break;
    default: LogError("wardrobe: no request for action %d", op); break;
    }
}

void MagicStore::SetPendingWardrobePut(int fromSlot, int toSlot, int itemId) { SetPendingPut(fromSlot, toSlot, itemId); }

void MagicStore::SendPendingWardrobePut() {
    // The bag place must still hold the costume the box asked about.
    const CItem* item = FindSlotItem(slotkind::kConsumables, pending_[0]);
    if (!item || item->id != pending_[2]) {
        LogMessage("wardrobe put of %d from slot %d: the slot changed; nothing sent", pending_[2], pending_[0]);
        return;
    }
    SendPutInStore();
}

// The pending values are from slot, to slot and item id, while the request wants the id first.
void MagicStore::SendPutInStore() { Request(kPutStore).I32(2, pending_[2]).U8(6, pending_[0]).U8(7, pending_[1]).Send(); }

// ---- list 45 -------------------------------------------------------------------------------

bool MagicStore::GetListRow(int kind, int index, ListRow& row) {
    // Rows exist for all 200 slots, closed ones included; number[2] and the flag tell whether a
    // slot is open.
    if (kind != kListStore || index < 0 || index >= kSlots) return false;
    const CItem* item = ItemIn(kStore, index);
    row.SetText(0, item ? item->GetName() : "");
    row.number[0] = item ? item->id : 0;
    row.number[1] = GetSlotPart(index);
    row.number[2] = IsSlotOpen(index) ? 1 : 0;
    row.number[3] = item ? item->count : 0;
    row.flags = IsSlotOpen(index) ? 1u : 0u;
    return true;
}
