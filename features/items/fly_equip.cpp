/*
 * Exchanges a piece of equipment for one of up to three results found by item id and profession.
 * Opening the dialog empties its slots; a refresh that sees a new source item looks up its record,
 * fills the offers, picks the first and asks for each offer's details. A pick copies an offer into
 * the chosen slot, and sending needs the source, the chosen item and the selection together. The
 * service result closes the dialog. Script functions, placement hooks and the item details message
 * reach the one live module through a file-level pointer and do nothing without it.
 */
#include "features/items/fly_equip.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/slots/slot_lookup.h"
#include "net/requests/feature_requests.h"
#include "net/requests/request_writer.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

using namespace flyequip;
using namespace equipsvc;

namespace {

FlyEquip* g_fly = nullptr;
constexpr int32_t kMaxItemId = 0xFFFF;  // the key keeps 16 bits for the item

int LuaClear(lua_State*) {
    if (g_fly) g_fly->ClearFlyEquip();
    return 0;
}
int LuaFly(lua_State*) {
    if (g_fly) g_fly->SendFlyEquip();
    return 0;
}
int LuaSelect(lua_State* L) {
    if (g_fly) g_fly->SelectFlyEquip(ApiArgInt(L, 1));
    return 0;
}
int LuaCancel(lua_State*) {
    if (g_fly) g_fly->CancelFlyEquip();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"ClearFlyEquip", LuaClear},
    {"FlyEquip", LuaFly},
    {"SelectFlyEquip", LuaSelect},
    {"CancelFlyEquip", LuaCancel},
};

// An offered result dragged onto the chosen slot picks it.
bool PlaceChoice(int, int fromContainer, int fromSlot, int targetSlot) {
    // False leaves every other drag unhandled. A drag of an offer onto the chosen slot returns
    // true even when the offer slot turns out empty, because SelectFlyEquip reports nothing back.
    if (!g_fly || fromContainer != kOffers || targetSlot != kChosen) return false;
    g_fly->SelectFlyEquip(fromSlot);
    return true;
}
void RefreshDialog() {
    if (g_fly) g_fly->UpdateFlyEquipDlg(false);
}
void OnItemInfo(const uint8_t* body, int length) {
    if (g_fly) g_fly->OnFlyEquipItemInfo(body, length);
}

// Replaces whatever lies in the slot: the old item is removed before the new one is set. Null
// comes back without an item manager or container, so a caller must test the result before
// touching it.
CItem* PutNew(int container, int slot, int32_t id) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr;
    if (!c) return nullptr;
    c->RemoveAt(slot);
    return c->SetAt(slot, id, kItemDialog8, 1);
}

// Gives -1 without a main player. Callers must test for that before building a key, because a
// negative number shifted into the key would set its high bits.
int PlayerProfession() {
    const CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    return me ? me->GetProfession() : -1;
}

}  // namespace

FlyEquip::FlyEquip() { g_fly = this; }
FlyEquip::~FlyEquip() {
    if (g_fly == this) g_fly = nullptr;
}

void FlyEquip::Install(FeatureModules& hub) {
    // kService and kResult are both 8 but are claimed separately: the first leads to
    // OpenServiceDialog, the second to OnServiceResult.
    hub.Claim(WorldGroup::MoveFlyEquip, *this, Name());
    hub.ClaimServiceDialog(kService, *this, Name());
    hub.ClaimServiceResult(kResult, *this, Name());
    hub.JoinServerMessage(60, SharedMessageRank::FlyEquip, &OnItemInfo, Name());
}

void FlyEquip::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTableFile();
    // The hooks are plain functions that look up the live module on each call, so one registration
    // is enough and a second Register leaves it in place.
    if (!HasItemPlacement(kDialog)) AddItemPlacement(kDialog, {&PlaceChoice, &RefreshDialog});
}

// ---- the table -------------------------------------------------------------------------------

void FlyEquip::LoadTable(const uint8_t* records, int length) {
    table_.clear();
    // The division drops an incomplete last record: 50 bytes give 2 records and the last 4 bytes
    // are not read. Null or a length of 0 gives an empty table that still counts as loaded.
    const int n = records && length > 0 ? length / kRecordSize : 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* r = records + i * kRecordSize;
        FlyRecord rec;
        // The first four bytes of a record are skipped. The item id is at 4, the profession at 8,
        // the results at 9, 13 and 17, and the two minimums at 21 and 22, which fills the 23
        // bytes.
        rec.itemId = bytes::LoadLeI32(r + 4);
        rec.profession = static_cast<int8_t>(r[8]);
        for (int k = 0; k < kOfferCount; ++k) rec.results[k] = bytes::LoadLeI32(r + 9 + 4 * k);
        rec.firstMin = r[21];
        rec.secondMin = static_cast<int8_t>(r[22]);
        // Ids past 16 bits (or negative) would run into the profession's bits.
        if (rec.itemId < 0 || rec.itemId > kMaxItemId || rec.profession < 0) {
            LogError("ov_armfly.bin: record %d (item %d, profession %d) refused: the key cannot hold it", i, rec.itemId,
                     rec.profession);
            continue;
        }
        // Item 500 with profession 3 gives 500 + 3 * 65536 = 197108. The range test above keeps
        // the two parts from overlapping.
        rec.key = FlyRecord::KeyOf(rec.itemId, rec.profession);
        table_.push_back(rec);
    }
    // Find does a binary search, so the table must stay ordered by key. The stable sort leaves
    // records with equal keys in file order, and Find then returns the first of them.
    std::stable_sort(table_.begin(), table_.end(), [](const FlyRecord& a, const FlyRecord& b) { return a.key < b.key; });
    loaded_ = true;
}

bool FlyEquip::LoadTableFile() {
    // Clearing first means that a failed load leaves no old records behind, and CanPutFlyEquip
    // refuses bag items while loaded_ is false and the dialog is open.
    table_.clear();
    loaded_ = false;
    CResTable t("ov_armfly.bin");
    if (!t.IsLoaded() || !t.RequireRecordSize(kRecordSize)) return false;
    // LoadTable steps through one unbroken run of bytes, so the records are gathered into such a
    // buffer first.
    std::vector<uint8_t> bytes(static_cast<size_t>(t.count) * kRecordSize);
    for (int i = 0; i < t.count; ++i)
        std::memcpy(bytes.data() + static_cast<size_t>(i) * kRecordSize, t.GetAt(i), kRecordSize);
    LoadTable(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

// lower_bound stops at the first key that is not smaller, which may be a larger key or the end, so
// both are tested. The pointer leads into table_ and dies with the next load or release.
const FlyRecord* FlyEquip::Find(int32_t key) const {
    auto it = std::lower_bound(table_.begin(), table_.end(), key, [](const FlyRecord& r, int32_t k) { return r.key < k; });
    return it != table_.end() && it->key == key ? &*it : nullptr;
}

// ---- the dialog ------------------------------------------------------------------------------

void FlyEquip::EmptyResults() {
    EmptySlot(kDialog, kChosen);
    for (int i = 0; i < kOfferCount; ++i) EmptySlot(kOffers, i);
}

// Slots, remembered id and selection are reset together, so the refresh at the end reports two
// empty slots. With the dialog closed that refresh sends nothing.
void FlyEquip::ClearFlyEquip() {
    EmptySlot(kDialog, kSource);
    EmptyResults();
    sourceId_ = 0;
    selection_ = -1;
    UpdateFlyEquipDlg(false);
}

void FlyEquip::OpenFlyEquipDlg() {
    // A second open request keeps what the player has already placed.
    if (QueryOpen(kQuery)) return;
    EmptySlot(kDialog, kSource);
    EmptyResults();
    sourceId_ = 0;
    selection_ = -1;
    UiValues(kUiOpen, UiEventArgs::Of(1));
    // Forced, so the slot event goes out whatever the open query answers at this moment.
    UpdateFlyEquipDlg(true);
}

void FlyEquip::CloseFlyEquipDlg() {
    UiValues(kUiOpen, UiEventArgs::Of(0));
    CancelFlyEquip();
}

void FlyEquip::CancelFlyEquip() { CloseItemService(); }

// Rebuilds the offers only when the source's id differs from the remembered one; otherwise it just
// sends the state of the two slots again. Swapping in another item of the same id therefore keeps
// the offers and the selection.
void FlyEquip::UpdateFlyEquipDlg(bool force) {
    if (!QueryOpen(kQuery) && !force) return;
    const CItem* source = ItemAt(kDialog, kSource);
    int flagA = 0;
    std::string nameA, nameB;
    if (source) {
        flagA = 1;
        nameA = source->GetName();
        if (source->id != sourceId_) {
            sourceId_ = source->id;
            // The old offers go before the lookup, so a source without a record shows none.
            EmptyResults();
            const int profession = PlayerProfession();
            const FlyRecord* r = profession >= 0 ? Find(FlyRecord::KeyOf(source->id, profession)) : nullptr;
            if (r) {
                selection_ = -1;
                for (int i = 0; i < kOfferCount; ++i) {
                    // A skipped result leaves its slot empty and does not shift the others: with
                    // results 0, 700 and 701, slots 1 and 2 are filled and selection_ becomes 1.
                    if (r->results[i] <= 0) continue;
                    PutNew(kOffers, i, r->results[i]);
                    if (selection_ < 0) selection_ = i;
                    QueryItemInfo(r->results[i]);
                }
                if (selection_ >= 0) PutNew(kDialog, kChosen, r->results[selection_]);
            }
        }
    } else if (sourceId_ != 0) {
        // Setting the id back to 0 keeps the next refresh from emptying the slots again and lets
        // the same item, once put back, bring its offers anew.
        EmptyResults();
        sourceId_ = 0;
    }
    const CItem* chosen = ItemAt(kDialog, kChosen);
    if (chosen) nameB = chosen->GetName();
    const int flagB = source && chosen ? 1 : 0;
    UiValues(kUiSlots, UiEventArgs::Of(flagA, flagB, nameA, nameB));
}

void FlyEquip::SelectFlyEquip(int index) {
    // Container 31 has three slots: 0..2.
    if (index < 0 || index >= kOfferCount) {
        LogError("SelectFlyEquip: index %d outside 0..2", index);
        return;
    }
    const CItem* offered = ItemAt(kOffers, index);
    if (!offered) return;
    selection_ = index;
    // PutNew starts from the id alone, so the attributes the offer may already have received are
    // copied over.
    if (CItem* chosen = PutNew(kDialog, kChosen, offered->id)) chosen->CopyAttribs(*offered);
    UpdateFlyEquipDlg(false);
}

void FlyEquip::SendFlyEquip() {
    const CItem* source = ItemAt(kDialog, kSource);
    // selection_ can outlive the offers when the source is taken away, so it is not enough alone:
    // both dialog slots must hold an item too.
    if (selection_ < 0 || !source || !ItemAt(kDialog, kChosen)) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubFly).I32(kValue, 0);
    FillLinkedPos(w, kMain, source, 1);
    // The request names the choice by its offer index 0..2, not by the item id.
    w.U8(kMaterialCount, 0).I32(kSecondValue, 0).I32(kChoiceAt, selection_);
    w.Send();
}

void FlyEquip::OnFlyEquipItemInfo(const uint8_t* body, int length) {
    if (!QueryOpen(kQuery)) return;
    const MsgBody b(body, length);
    const int32_t id = b.I32(0);
    // The body is a 4-byte item id followed by the attribute block. Without a whole block nothing
    // is changed.
    const uint8_t* block = b.Span(4, kItemAttribSize);
    if (!block) {
        LogError("item details %d: %d bytes, no attribute block", id, length);
        return;
    }
    for (int i = 0; i < kOfferCount; ++i)
        if (CItem* offered = ItemAt(kOffers, i); offered && offered->id == id) {
            std::memcpy(offered->MutableAttribs(), block, kItemAttribSize);
            break;
        }
    // The chosen slot holds its own copy of the offer, so it needs the block as well.
    if (CItem* chosen = ItemAt(kDialog, kChosen); chosen && chosen->id == id)
        std::memcpy(chosen->MutableAttribs(), block, kItemAttribSize);
}

bool FlyEquip::CanPutFlyEquip(const CItem& item, int container) const {
    // With the dialog closed, or for a container that is not a bag, this check has no objection.
    if (!QueryOpen(kQuery) || !IsBagContainer(container)) return true;
    // One source at a time: the slot must be emptied before another item fits.
    if (!item.IsEquipment() || ItemAt(kDialog, kSource) || !loaded_) return false;
    const uint8_t* a = item.Attribs();
    if (a[kStateByte] & kFlownBit) return false;
    const int profession = PlayerProfession();
    if (profession < 0) return false;
    const FlyRecord* r = Find(FlyRecord::KeyOf(item.id, profession));
    if (!r) return false;
    // A minimum is met by an equal value: with firstMin 10, an attribute byte of 10 passes and 9
    // is refused.
    if (r->firstMin > static_cast<int8_t>(a[kFirstMinByte])) return false;
    return r->secondMin <= static_cast<int8_t>(a[kSecondMinByte]);
}

bool FlyEquip::AllowsMove(MoveCheck check, int container, int, const CItem& item) {
    return check != MoveCheck::FlyEquip || CanPutFlyEquip(item, container);
}

bool FlyEquip::OpenServiceDialog(int kind) {
    if (kind != kService) return false;
    OpenFlyEquipDlg();
    return true;
}

// The body is not looked at: the dialog closes on the operation code alone.
void FlyEquip::OnServiceResult(int operation, const uint8_t*, int) {
    if (operation == kResult) CloseFlyEquipDlg();
}
