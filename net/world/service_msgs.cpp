/*
 * Handles the server's messages for the service panels: storage, family stash, NPC shop, NPC
 * services, transport, jade consignment and player stalls, and also the pet, owe and revive-offer
 * messages. A panel handler typically ends the old panel, fills a container of the item manager,
 * records the new panel through EnterPanel and then dispatches an event so the UI reads the
 * container. What must outlast a message, such as the tax rate, the transport list and the stall
 * serial, is kept in one ServicePanels object. NPC shop goods and other players' stalls share the
 * kShopGoods container, so each list clears the rows the last one left behind.
 */
#include "net/world/service_msgs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/log.h"
#include "net/net_client.h"
#include "net/secu_lock.h"
#include "net/requests/trade_requests.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/item_msgs.h"
#include "net/world/item_records.h"
#include "net/world/msg_body.h"
#include "net/world/pet_records.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_mgr.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "uires/ui_event_ids.h"

namespace {
// Container numbers as GetContainer takes them. kServiceResult is used for a single item, in slot
// 0.
constexpr int kShopGoods = 8, kShopOwn = 9, kStorage = 7, kStall = 23, kPets = 24, kServiceResult = 14;
// The property lock's bit of an item's lock word.
constexpr int kLockedBit = 0x8000;
// Row sizes in bytes. A stall row ends with its i32 price at 181, hence 185. A sold row is a code
// byte, a slot byte and two i32 values: 1 + 1 + 4 + 4 = 10.
constexpr int kStallEntry = 185, kStallOwnEntry = 14, kStallSoldEntry = 10;
// The shop lists sit in one union by list kind: the goods two bytes further in than the buy-back list.
constexpr int kShopGoodsAt = ov_cs::SvrShopList::entries + ov_cs::ShopGoodsList::entries;
constexpr int kShopBuyBackAt = ov_cs::SvrShopList::entries + ov_cs::ShopBuyBackList::entries;
static_assert(kShopGoodsAt == 8 && kShopBuyBackAt == 6 && ov_cs::SvrShopList::taxRate == 10374);
static_assert(ov_cs::ShopGoodsEntry::kSize == 81 && ov_cs::ShopBuyBackEntry::kSize == 81);
// The goods detail is the exchanges' 64 bytes and two unused ones.
static_assert(ov_cs::ShopGoodsEntry::details == 15 && ov_cs::ShopGoodsEntry::details_count >= 64);
constexpr int kTransportEntry = 44;
// The pet skills are 13000 + n; 13002 carries the rider.
constexpr int kPetSkillBase = 13000, kMountRideSkill = 13002;
static_assert(ov_cs::SvrPet::modeValue == 6675 && ov_cs::SvrPet::form == 6679 && ov_cs::SvrPet::data == 1);
static_assert(ov_cs::PetMsgSummon::attribs == 16 && ov_cs::PetMsgRename::name == 4 && ov_cs::PetMsgData::record == 2);

// Built on first use and shared by the handlers and by GetServicePanels. Resetting assigns a fresh
// object in place, so references to it stay valid but pointers into its transport list then see
// cleared data.
ServicePanels& Panels() {
    static ServicePanels p;
    return p;
}
CMainPlayer* MainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }
CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }
void Clear(int index) {
    if (CItemContainer* c = Container(index)) c->ClearRange(0, c->GetCapacity());
}
// Removes what a longer earlier list left behind the new rows. With 10 new rows in a container of
// 64, slots 10 to 63 are emptied; with 64 rows there is nothing to do.
void ClearFrom(int index, int from) {
    CItemContainer* c = Container(index);
    if (c && from < c->GetCapacity()) c->ClearRange(std::max(0, from), c->GetCapacity());
}

// Replaces state, npc and param together, so a value that should survive must be read before the
// call. The states used here are 2 storage, 3 shop or another player's stall, 5 NPC service, 6
// transport, 7 own stall, 8 jade consignment and 9 the owe panel.
void EnterPanel(int32_t state, int32_t npc, int32_t param) {
    if (g_pGameData) g_pGameData->npcInteract() = NpcInteract{state, npc, param};
}
void SetAction(int32_t state) {
    if (CMainPlayer* me = MainPlayer()) me->SetAction(state, 0, 0);
}
void ChangeAction(int32_t kind) {
    if (CMainPlayer* me = MainPlayer()) me->ChangeAction(kind, true, 0, 0);
}

// Storage lists {kind at 0, i32 money at 1, count at 5, tagged entries}.
void FillStorageList(const MsgBody& list, bool clear, bool secondPage) {
    // The third argument is the list's kind less one, so kind 1 passes 0. A second page leaves the
    // money as the first page set it.
    if (!secondPage && g_pItemMgr) g_pItemMgr->SetMoney(list.U32(1), 0, list.U8(0) - 1);
    // Clearing empties the page being filled: a second page leaves the first.
    if (clear) ClearFrom(kStorage, secondPage ? 25 : 0);
    // The second page's slots are counted from 25, so its entries land behind the first page
    // instead of over it.
    ApplyTaggedList(kStorage, list, 5, secondPage ? 25 : 0);
}
}  // namespace

ServicePanels& GetServicePanels() { return Panels(); }
void ResetServicePanels() { Panels() = ServicePanels{}; }

// Operation 0 opens the storage, 1 updates it and anything else closes it. An update applies the
// list without clearing, so slots it does not mention keep their items.
void OnStorageMsg(const uint8_t* body, int length) {
    if (!MainPlayer()) return;
    const MsgBody b(body, length);
    const int op = b.U8(ov_cs::SvrStorage::operation);
    const int mode = b.U8(ov_cs::SvrStorage::pageMode);
    if (op == 0) {
        WorldNotices().ShowActionHint(16);
        Panels().storageOpen = true;
        // The list begins at byte 9, which puts its kind at 9, its money at 10 and its count at
        // 14. Mode 0 clears from slot 0 and mode 2 from slot 25; mode 1 clears nothing.
        FillStorageList(b.From(9), mode == 0 || mode == 2, mode == 2);
        EnterPanel(2, b.I32(ov_cs::SvrStorage::npcId), b.I8(9));
        SetAction(14);
        // Kind 1 gives the pair 0 and 1 to the UI, any other kind 1 and 2.
        const int k = b.U8(9) == 1 ? 0 : 1;
        // Modes 1 and 2 both mean a two-page storage and go to the page event; the flag remembers
        // that layout after the message.
        if (mode == 1 || mode == 2) {
            FireUiEvent(kUiOnStoragePages, UiEventArgs::Of(1, k, k + 1, static_cast<int>(b.I8(ov_cs::SvrStorage::extra))));
            Panels().storageTwoPages = true;
        } else {
            DispatchGameEvent(1231, k, k + 1);
            Panels().storageTwoPages = false;
        }
        DispatchGameEvent(1124, 1, 0);
    } else if (op == 1) {
        // An update carries the storage list at a fixed place far behind the item changes, which
        // start at byte 11. The storage is brought up to date first and the changes follow, at
        // most 14.
        FillStorageList(b.From(61229), false, mode == 2);
        const int n = b.Entries(b.U8(10), 11, kItemChangeRecordSize, 14);
        // Each change is handed a view of its own record, so its offsets count from that record's
        // start.
        for (int i = 0; i < n; ++i) ApplyItemChange(MsgBody(b.data() + 11 + i * kItemChangeRecordSize, kItemChangeRecordSize));
        DispatchGameEvent(1124, 1, 0);
    } else {
        SetAction(0);
        CloseNpcInteract();
    }
}

void OnMessage45(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int sub = b.U8(ov_cs::SvrMessage45::sub);
    // The stash handler expects offsets from the start of its data, so it gets the inner part
    // only. Other subs are passed on with the whole body.
    if (sub == 18)
        OnFamilyStashMsg(b.From(ov_cs::SvrMessage45::data).data(), b.From(ov_cs::SvrMessage45::data).length());
    else
        DispatchFeatureSubMessage(45, sub, body, length);
}

// The family stash uses the same container, panel state and open flag as the ordinary storage, so
// the two cannot be shown side by side. Operation 0 opens, 1 updates, 2 posts a question text, 3
// dispatches an event, and anything else closes.
void OnFamilyStashMsg(const uint8_t* body, int length) {
    if (!MainPlayer()) return;
    const MsgBody b(body, length);
    namespace s = ov_cs::FmStash;
    namespace u = ov_cs::FmStashUpdate;
    namespace l = ov_cs::FmStashList;
    static_assert(s::data + u::list == 40524 && s::data + u::changes == 6 && ov_cs::FmStashChange::kSize == 4502);
    auto fillStash = [](const MsgBody& list, bool clear) {
        // Two money values arrive with each stash list, and they are set whether or not the
        // container is cleared.
        if (g_pItemMgr) g_pItemMgr->SetMoney(list.U32(l::money), list.U32(l::money2), 9);
        if (clear) Clear(kStorage);
        static_assert(l::entries == l::count + 1 && ov_cs::FmStashEntry::kSize == itemrec::kTaggedSize);
        ApplyTaggedList(kStorage, list, l::count, 0);
    };
    switch (b.U8(s::operation)) {
    case 0:
        WorldNotices().ShowActionHint(16);
        Panels().storageOpen = true;
        fillStash(b.From(s::data), true);
        EnterPanel(2, b.I32(s::npcId), 10);
        SetAction(14);
        DispatchGameEvent(1231, 9, b.U8(s::data + l::kind));
        DispatchGameEvent(1124, 1, 0);
        break;
    case 1: {
        constexpr int kChanges = s::data + u::changes, kChangeSize = ov_cs::FmStashChange::kSize;
        // The stash list is applied before the changes to the player's other containers, and
        // without clearing, as in a storage update.
        fillStash(b.From(s::data + u::list), false);
        // Eight changes at most, as the stash has always taken.
        const int n = b.Entries(b.U8(s::data + u::changeCount), kChanges, kChangeSize, 8);
        for (int i = 0; i < n; ++i) {
            // A change is a kind byte followed by its data, viewed through d. The first change
            // starts at byte 6 of the body and the next at 6 + 4502 = 4508 of it.
            const MsgBody rec(b.data() + kChanges + i * kChangeSize, kChangeSize);
            const MsgBody d = rec.From(1);
            switch (rec.U8(0)) {
            case 0:
                if (g_pItemMgr) g_pItemMgr->SetMoney(d.U32(0), d.U32(4), -1);
                break;
            case 1: case 2: case 3:
                // The kind doubles as the first argument of ApplyRecordList. Kind 3 comes with
                // full-size records, 1 and 2 with short ones, and the wrong size would misplace
                // the entries after the first.
                ApplyRecordList(rec.U8(0), d, rec.U8(0) == 3 ? itemrec::kFullSize : itemrec::kShortSize);
                // The lists may have changed how many of an item the player has, so the shortcut
                // counts are refreshed after each one.
                if (g_pItemMgr) g_pItemMgr->RefreshShortcutCounts();
                break;
            case 15: ApplyPetList(d); break;
            default: break;
            }
        }
        DispatchGameEvent(1231, 9, b.U8(s::data + u::list + l::kind));
        DispatchGameEvent(1124, 1, 0);
        break;
    }
    case 2:
        if (g_pGameData)
            g_pGameData->PostChatMsg(1333, b.Text(s::data + ov_cs::FmStashAsk::text, ov_cs::FmStashAsk::text_count).c_str(), "", 0, 0);
        break;
    case 3: DispatchGameEvent(1334, 0, 0); break;
    default:
        SetAction(0);
        CloseNpcInteract();
        break;
    }
}

// Kind 2 lists the shop's goods, kind 3 what may be sold or bought back, and kinds 4, 5 and 8 go
// on to MessageFeatures. Panel state and tax rate are set for any kind, before the kind is
// examined.
void OnShopList(const uint8_t* body, int length) {
    if (!MainPlayer()) return;
    const MsgBody b(body, length);
    const int kind = b.U8(ov_cs::SvrShopList::kind);
    // Another panel ends first; the shop's page bits carry over only from a shop.
    const bool wasShop = g_pGameData && g_pGameData->npcInteract().state == 3;
    if (!wasShop) CloseNpcInteract();
    WorldNotices().ShowActionHint(13);
    // The old param is read while building the arguments, before EnterPanel overwrites the record.
    // It matters for the extra lists, since kinds 2 and 3 set a param of their own further down.
    EnterPanel(3, b.I32(ov_cs::SvrShopList::npcId), wasShop ? g_pGameData->npcInteract().param : 0);
    Panels().taxRate = b.I16(ov_cs::SvrShopList::taxRate);
    CItemContainer* goods = Container(kShopGoods);
    if ((kind == 2 || kind == 3) && goods) {
        Clear(kShopOwn);
        // The two lists start two bytes apart, so the second goods row is at 8 + 81 = 89 and the
        // second buy-back row at 6 + 81 = 87.
        const int first = kind == 2 ? kShopGoodsAt : kShopBuyBackAt;
        const int listed = kind == 2 ? ov_cs::ShopGoodsList::entries_count : ov_cs::ShopBuyBackList::entries_count;
        // The count is limited by the rows the message format holds and by the container's
        // capacity, whichever is smaller, so each row index is a slot in the container.
        const int n = b.Entries(b.I8(ov_cs::SvrShopList::count), first, ov_cs::ShopGoodsEntry::kSize,
                                std::min(listed, goods->GetCapacity()));
        for (int i = 0; i < n; ++i) {
            if (kind == 2) {
                namespace e = ov_cs::ShopGoodsEntry;
                const MsgBody entry = b.From(first + i * e::kSize);
                const int recKind = entry.U8(e::recordKind);
                // Pets all share one item id, so a pet row is created with that id. The id from
                // the message still reaches ApplyOfferDetail below, which is told the record kind
                // as well.
                const int32_t id = recKind == 3 ? itemrec::kPetItem : entry.I32(e::itemId);
                // Goods rows get a fixed count of 65535; the message gives none.
                CItem* item = goods->SetAt(i, id, kItemShop, 0xFFFF);
                if (!item) continue;
                // For goods this field holds the record kind, not a container number. Buy-back
                // rows and stall rows use it differently.
                item->sourceContainer = recKind;
                item->sourceSlot = 0;
                item->ownPrice = entry.I32(e::firstValue);
                item->extraWord = entry.I32(e::secondValue);
                // The detail is applied last, to a row that already has its id and prices.
                ApplyOfferDetail(*item, recKind, entry.I32(e::itemId), entry.Span(e::details, e::details_count));
            } else {
                namespace e = ov_cs::ShopBuyBackEntry;
                const MsgBody entry = b.From(first + i * e::kSize);
                const bool fromEquip = entry.U8(e::fromEquip) != 0;
                const int slot = entry.I8(e::slot);
                const int32_t id = entry.I32(e::itemId);
                const CItem* source = nullptr;
                int count = 0, sourceSlot = -1;
                // A worn item is named by its slot in container 3. An item in the bags is named by
                // id alone, so its count is the total of containers 1 and 2 and its attributes
                // come from the first match, with container 1 searched before 2.
                if (fromEquip) {
                    source = g_pItemMgr->GetItem(3, slot);
                    count = source ? source->count : 0;
                    sourceSlot = slot;
                } else {
                    // The total is capped at 0x7FFFFFFF, the largest value the int can hold.
                    count = static_cast<int>(std::min<int64_t>(g_pItemMgr->CountItem(1, id) + g_pItemMgr->CountItem(2, id), 0x7FFFFFFF));
                    sourceSlot = g_pItemMgr->FindItem(1, id);
                    source = sourceSlot >= 0 ? g_pItemMgr->GetItem(1, sourceSlot) : nullptr;
                    if (!source) {
                        sourceSlot = g_pItemMgr->FindItem(2, id);
                        source = sourceSlot >= 0 ? g_pItemMgr->GetItem(2, sourceSlot) : nullptr;
                    }
                }
                // A row stays in the list with a count of 0 when the player has none of the item,
                // which keeps row i matched to entry i of the message.
                CItem* item = goods->SetAt(i, id, kItemShop, std::max(count, 0));
                if (!item) continue;
                if (source) item->CopyAttribs(*source);
                item->ownPrice = 0;
                item->extraWord = entry.I32(e::secondValue);
                // Here the field is a flag: 1 for worn, 0 for carried. The slot is -1 when a
                // carried item was not found.
                item->sourceContainer = fromEquip ? 1 : 0;
                item->sourceSlot = sourceSlot;
            }
        }
        // Runs after the rows are set: the new rows overwrite slots 0 to n - 1, and the rest of an
        // earlier, longer list goes here.
        ClearFrom(kShopGoods, n);
        // The second EnterPanel replaces the carried param with this list's own page value, 34 for
        // goods and 37 for buy-back.
        EnterPanel(3, b.I32(ov_cs::SvrShopList::npcId), kind == 2 ? 34 : 37);
        DispatchGameEvent(1227, kind == 2 ? 0 : 1, n);
        ChangeAction(15);
        MessageFeatures().OnShopOpened();
    } else if (kind == 4 || kind == 5 || kind == 8) {
        MessageFeatures().OnShopExtraList(body, length);
    }
}

// Operation 0 opens a service, 4 to 11 report results to MessageFeatures, and any other operation
// updates the item in the result slot. The tax rate is read before the operation, so it changes
// with each of them.
void OnNpcServiceMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    Panels().taxRate = b.I16(ov_cs::SvrNpcService::taxRate);
    const int op = b.U8(0);
    switch (op) {
    case 0: {
        CloseNpcInteract();
        // What was sent for an inlay belongs to the panel just closed, so it must not carry into
        // the new one.
        Panels().inlaySent = {};
        const int kind = b.I8(1);
        EnterPanel(5, 0, kind);
        // Kinds 5 to 11 may have a dialog of their own. Kind 3 goes straight to the ordinary
        // panel, while kind 7 reaches it only if OpenServiceDialog answers false.
        if (kind < 5 || kind > 11 || !MessageFeatures().OpenServiceDialog(kind)) {
            if (g_pItemMgr) g_pItemMgr->OpenServicePanel(kind, b.I8(3));
            RefreshNpcServiceList(b.I8(2), b.I8(3));
        }
        ChangeAction(12);
        break;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        MessageFeatures().OnServiceResult(op, body, length);
        break;
    default: {
        CItemContainer* c = Container(kServiceResult);
        if (!c) break;
        const int id = b.U16(7);
        // An id of 0 means there is no result item, so the slot is emptied instead of being filled
        // with an item without an id.
        if (id == 0) {
            c->RemoveAt(0);
            break;
        }
        const bool full = b.U8(5) == 1;
        // A full record stands for a single item. A short one has its count at byte 13, raised to
        // at least 1 so that a shown result is not an empty stack.
        CItem* item = c->SetAt(0, id, kItemDialog4, full ? 1 : std::max(1, b.I32(13)));
        if (!item) break;
        // The attributes are stored behind a tag byte: 1 for a full record, 0 for a short one,
        // with the record itself from byte 1. The buffer is zeroed, so the space behind a short
        // record holds no stray bytes.
        uint8_t tagged[itemrec::kTaggedSize] = {};
        tagged[0] = full ? 1 : 0;
        b.Copy(6, tagged + 1, full ? itemrec::kFullSize : itemrec::kShortSize);
        item->SetAttribs(tagged, sizeof tagged);
        item->sourceContainer = full ? 3 : 1;
        break;
    }
    }
}

void OnTransportList(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    Panels().taxRate = b.I16(ov_cs::SvrTransport::taxRate);
    // Only a flag of 0 opens the list. The tax rate above is taken over in either case, and the
    // panel that is open stays open otherwise.
    if (b.U8(ov_cs::SvrTransport::flag) != 0) return;
    CloseNpcInteract();
    EnterPanel(6, b.I32(ov_cs::SvrTransport::npcId), 0);
    // The list is copied because the UI asks for its entries later through GetTransportEntry, long
    // after this handler has returned.
    b.Copy(5, Panels().transportList, sizeof Panels().transportList);
    int32_t v1 = 0, v2 = 0;
    // Counts by asking for entries until one is refused, so the number sent with the event obeys
    // the same limits as the lookups that follow it.
    int count = 0;
    while (GetTransportEntry(count, v1, v2, nullptr)) ++count;
    DispatchGameEvent(1284, count, 0);
}

int32_t GetTransportDestination(int index) {
    int32_t v1 = 0, v2 = 0;
    if (!GetTransportEntry(index, v1, v2, nullptr)) return -1;
    return bytes::LoadLe16(Panels().transportList + 2 + index * kTransportEntry);
}

// An entry is a byte, an i32 at +1 and a name from +5 to its last byte: 1 + 4 + 39 = 44. An index
// outside the list returns false and leaves the outputs untouched. The name points into the kept
// list, so it holds only until the next list or a reset; copy it to keep it longer.
bool GetTransportEntry(int index, int32_t& value1, int32_t& value2, const char** name) {
    const MsgBody list(Panels().transportList, sizeof Panels().transportList);
    const int n = list.Entries(list.I16(0), 2, kTransportEntry, 128);
    if (index < 0 || index >= n) return false;
    const int e = 2 + index * kTransportEntry;
    value2 = list.U8(e);
    value1 = list.I32(e + 1);
    if (name) {
        // The name field is terminated within its entry.
        Panels().transportList[e + kTransportEntry - 1] = 0;
        *name = reinterpret_cast<const char*>(Panels().transportList + e + 5);
    }
    return true;
}

void OnJadeConsignMsg(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    // Every operation's record starts after the operation byte.
    constexpr int d = ov_cs::SvrJadeConsign::data;
    constexpr int kStatus = d + ov_cs::JadeStatus::status, kResult = d + ov_cs::JadeResult::result;
    const MsgBody list = b.From(d);
    // Ends the former panel before the new state is recorded, since EnterPanel overwrites what the
    // close works on. The param is the tab: 0 on opening, 1 the market, 2 the list of operation 2.
    auto enter = [](int p) {
        CloseNpcInteract();
        EnterPanel(8, 0, p);
    };
    switch (b.U8(ov_cs::SvrJadeConsign::operation)) {
    case 0: {
        const int which = b.U8(d + ov_cs::JadeOpen::which);
        // Indexed by the value of which: 0 opens with event 1290, and 3, 4 and 5 with 1447, 1448
        // and 1449. The zeros at 1 and 2 are kept from being dispatched by the test below.
        static const int kEvents[] = {1290, 0, 0, 1447, 1448, 1449};
        if (which == 0 || (which >= 3 && which <= 5)) {
            enter(0);
            DispatchGameEvent(kEvents[which], 0, 0);
        }
        break;
    }
    case 1:
        // A status other than 0 is ignored without a notice. On success the panel is not entered
        // again: the event repeats the current tab, so a refresh does not switch it.
        if (b.I32(kStatus) == 0) {
            MessageFeatures().OnConsignList(1, list.data(), list.length());
            DispatchGameEvent(1290, g_pGameData ? g_pGameData->npcInteract().param : 0, -1);
        }
        break;
    case 2:
        enter(2);
        MessageFeatures().OnConsignList(2, list.data(), list.length());
        DispatchGameEvent(1290, 2, 0);
        break;
    case 5:
        // As with operation 1, only a status of 0 is acted on; otherwise the current panel stays
        // as it is.
        if (b.I32(d + ov_cs::JadeMarket::status) == 0) {
            // The market list is handed on from its pair count.
            const MsgBody pairs = b.From(d + ov_cs::JadeMarket::count);
            enter(1);
            MessageFeatures().OnConsignList(5, pairs.data(), pairs.length());
            DispatchGameEvent(1290, 1, 0);
        }
        break;
    case 31: {
        const int32_t r = b.I32(kResult);
        // Result -8 has its own text, for a player who already has five lots on sale. Any other
        // nonzero result is reported as a busy system.
        ShowSysMsgText(r == 0 ? "寄售彩玉成功" : r == -8 ? "寄售彩玉失败: 您已经寄售了5笔彩玉" : "寄售彩玉失败: 系统繁忙");
        break;
    }
    case 32: ShowSysMsgText(b.I32(kResult) == 0 ? "撤消寄售彩玉成功" : "撤消寄售彩玉失败"); break;
    case 33: ShowSysMsgText(b.I32(kResult) == 0 ? "购买彩玉成功" : "购买彩玉失败"); break;
    case 34: {
        constexpr int kCount = d + ov_cs::BowlderMarket::count;
        constexpr int kFirstValue = d + ov_cs::BowlderMarket::pairs + ov_cs::JadePair::first;
        // The same market answer serves two askers, told apart by global queries. Query 44 is
        // tested first and gets just the first pair's value, or 0 for an empty list; query 45 gets
        // the whole list. If neither answers, the message is dropped.
        if (GameEvents().GetGlobalQuery(44) != 0) {
            DispatchGameEvent(1447, b.I8(kCount) > 0 ? b.I32(kFirstValue) : 0, 0);
        } else if (GameEvents().GetGlobalQuery(45) != 0) {
            MessageFeatures().OnConsignList(34, list.data(), list.length());
            DispatchGameEvent(1448, b.I8(kCount), 0);
        }
        break;
    }
    case 35:
        // The list is handed over before the event, so whoever handles the event finds the new
        // rows in place.
        MessageFeatures().OnConsignList(35, list.data(), list.length());
        DispatchGameEvent(1449, b.I8(d + ov_cs::BowlderMine::count), 0);
        break;
    case 37: DispatchGameEvent(1450, b.I8(d + ov_cs::JadeCount::count), 0); break;
    default: break;
    }
}

// Reads the item id of a tagged stall row. Pets have one shared id, kinds 0 and 1 carry a 16-bit
// id at byte 2, and an unknown kind gives 0.
int32_t StallEntryItemId(const uint8_t* entry) {
    const int kind = entry[0];
    if (kind == 3) return itemrec::kPetItem;
    return kind == 0 || kind == 1 ? bytes::LoadLe16(entry + 2) : 0;
}

// The place and width of the count depend on the row's kind: 32 bits at byte 8 for kind 0, but 16
// bits there for kind 1. An unknown kind counts 0, which makes a buyer's list skip the row.
int32_t StallEntryCount(const uint8_t* entry) {
    switch (entry[0]) {
    case 0: return static_cast<int32_t>(bytes::LoadLe32(entry + 8));
    case 1: return bytes::LoadLe16(entry + 8);
    case 3: return static_cast<int32_t>(bytes::LoadLe32(entry + 5));
    default: return 0;
    }
}

// Operations 0 to 3 concern the player's own stall in kStall, while 4 and 5 show another player's
// stall through the shop container and shop panel. 6 books sales, 7 closes the stall and 8 answers
// the name check.
void OnStallMsg(const uint8_t* body, int length) {
    CMainPlayer* me = MainPlayer();
    if (!me) return;
    const MsgBody b(body, length);
    // Stall messages bring no tax rate, so the one an NPC shop left behind is replaced here.
    Panels().taxRate = -1;
    CItemContainer* stall = Container(kStall);
    const int op = b.U8(0);
    // Byte 1 other than 0 is a refusal, with its text from byte 2. It must be tested before
    // anything else is read, because the text lies where an accepted message has its size and
    // rows.
    auto refused = [&]() {
        if (b.U8(1) == 0) return false;
        ShowSysMsgText(b.Text(2, 256).c_str());
        DispatchGameEvent(1304, -1, Panels().stallOwnView);
        return true;
    };
    switch (op) {
    case 0: case 1:
        if (refused() || !stall) break;
        // The server sizes the stall by a signed byte: a negative size is 0.
        stall->Truncate(std::max<int>(0, b.I8(2)));
        // Runs after the resize, so the range matches the new capacity and no old goods remain in
        // the slots that were kept.
        stall->ClearRange(0, stall->GetCapacity());
        CloseNpcInteract();
        EnterPanel(7, 0, op);
        DispatchGameEvent(1304, op, 0);
        ChangeAction(17);
        break;
    case 2: {
        if (refused() || !stall) break;
        stall->ClearRange(0, stall->GetCapacity());
        // The count is at byte 6 and the rows follow from 7, so row 1 starts at 7 + 185 = 192. The
        // stall's own capacity limits them.
        const int n = b.Entries(b.I8(6), 7, kStallEntry, stall->GetCapacity());
        for (int i = 0; i < n; ++i) {
            const uint8_t* e = b.Span(7 + i * kStallEntry, kStallEntry);
            CItem* item = stall->SetAt(i, StallEntryItemId(e), kItemShop, std::max(0, StallEntryCount(e)));
            if (!item) continue;
            uint8_t tagged[itemrec::kTaggedSize] = {};
            // A row opens with the tagged record in the layout SetAttribs takes, so it is copied
            // unchanged.
            std::memcpy(tagged, e, itemrec::kTaggedSize);
            item->SetAttribs(tagged, sizeof tagged);
            item->extraWord = static_cast<int32_t>(bytes::LoadLe32(e + 181));
            // The owner's price is the row's own: what the list shows and a buyer pays.
            item->ownPrice = item->extraWord;
        }
        CloseNpcInteract();
        EnterPanel(7, 0, 2);
        // Remembers which list the stall shows. Operation 6 needs it to find the rows that were
        // sold.
        Panels().stallOwnView = 0;
        DispatchGameEvent(1304, 2, 0);
        break;
    }
    // These rows name goods by id, count and price only, so the attributes are copied from the
    // item in the player's own containers. Offsets count from the id, with the first at byte 8.
    case 3: {
        if (refused() || !stall || !g_pItemMgr) break;
        stall->ClearRange(0, stall->GetCapacity());
        const int n = b.Entries(b.I8(6), 8, kStallOwnEntry, stall->GetCapacity());
        for (int i = 0; i < n; ++i) {
            const int e = 8 + i * kStallOwnEntry;
            const int32_t id = b.I32(e), count = b.I32(e + 4), price = b.I32(e + 8);
            const int container = PackTypeToContainer(b.U8(e + 12));
            const CItemContainer* from = Container(container);
            if (!from) continue;
            // A pet is looked up by FindPet, because pets share one item id and FindItem could not
            // tell them apart.
            const int slot = container == kPets ? from->FindPet(id) : from->FindItem(id);
            const CItem* source = slot >= 0 ? from->GetAt(slot) : nullptr;
            // If the player no longer has the item, its slot i stays empty; later rows do not move
            // up.
            if (!source) continue;
            if (CItem* item = stall->SetAt(i, source->id, kItemShop, std::max(0, count))) {
                item->CopyAttribs(*source);
                item->extraWord = price;
                // Kept as the row's own price, so the list shows it and sends it again.
                item->ownPrice = price;
            }
        }
        CloseNpcInteract();
        EnterPanel(7, 0, 2);
        Panels().stallOwnView = 1;
        DispatchGameEvent(1304, 2, 1);
        break;
    }
    // The goods of another player's stall, shown as a shop. Sold-out rows are left out and the
    // rest close up, while sourceSlot keeps the owner's row number. Counts of 5, 0 and 2 give rows
    // 0 and 1 with sourceSlot 0 and 2.
    case 4: {
        CItemContainer* goods = Container(kShopGoods);
        if (!goods) break;
        Clear(kShopOwn);
        const int n = b.Entries(b.I8(5), 6, kStallEntry, 64);
        int rows = 0;
        for (int i = 0; i < n && rows < goods->GetCapacity(); ++i) {
            const uint8_t* e = b.Span(6 + i * kStallEntry, kStallEntry);
            const int32_t count = StallEntryCount(e);
            if (count == 0) continue;
            if (CItem* item = goods->SetAt(rows, StallEntryItemId(e), kItemShop, std::max(0, count))) {
                uint8_t tagged[itemrec::kTaggedSize] = {};
                std::memcpy(tagged, e, itemrec::kTaggedSize);
                item->SetAttribs(tagged, sizeof tagged);
                item->sourceContainer = 0;
                item->extraWord = static_cast<int32_t>(bytes::LoadLe32(e + 181));
                // The buyer sees and pays the owner's price: the goods' and the
                // basket's prices are the row's own.
                item->ownPrice = item->extraWord;
                item->sourceSlot = i;
            }
            ++rows;
        }
        ClearFrom(kShopGoods, rows);
        EnterPanel(3, b.I32(1), 66);
        // The serial has a fixed place behind the space of ten rows, whatever the count: 6 + 10 *
        // 185 = 1856.
        Panels().stallSerial = b.I32(1856);
        DispatchGameEvent(1227, 0, rows);
        break;
    }
    // The items a stall owner wants to buy, matched against what the player has. Rows are 14 bytes
    // with the id at +1, the amount at +5, the price at +9 and the container code at +13.
    case 5: {
        CItemContainer* goods = Container(kShopGoods);
        if (!goods || !g_pItemMgr) break;
        Clear(kShopOwn);
        const int n = b.Entries(b.I8(5), 6, kStallOwnEntry, 64);
        int rows = 0;
        // Adds one row to the shop list, or nothing once the container is full. A slot of -1 with
        // a count of 0 marks a request the player cannot meet; it is still listed, so the owner's
        // wish stays visible.
        auto addRow = [&](int32_t id, int container, int slot, int price, int count) {
            if (rows >= goods->GetCapacity()) return;
            CItem* row = goods->SetAt(rows, container == kPets ? itemrec::kPetItem : id, kItemShop, std::max(0, count));
            if (row) {
                row->extraWord = price;
                row->ownPrice = 0;
                row->sourceContainer = container;
                row->sourceSlot = slot;
                // Only a row backed by a real item takes over attributes; otherwise slot -1 would
                // be used for a lookup.
                if (slot >= 0 && count > 0) {
                    if (const CItem* src = g_pItemMgr->GetItem(container, slot)) row->CopyAttribs(*src);
                } else if (container == kPets && count == 0) {
                    // A pet the player lacks is shown by the id the owner asks for.
                    bytes::StoreLe32(row->MutableAttribs() + itemattr::kPetUid, static_cast<uint32_t>(id));
                }
            }
            ++rows;
        };
        const int activePet = g_pItemMgr->GetSelectedPetSlot();
        for (int i = 0; i < n; ++i) {
            const int e = 6 + i * kStallOwnEntry;
            const int32_t id = b.I32(e + 1), wanted = b.I32(e + 5), price = b.I32(e + 9);
            const int container = PackTypeToContainer(b.U8(e + 13));
            const uint8_t* desc = g_pItemMgr->FindItemDesc(id);
            // A request without a positive amount, or whose id has no item description, makes no
            // row. The description is needed below to tell whether the item stacks.
            if (wanted <= 0 || !desc) continue;
            CItemContainer* own = Container(container);
            if (!own) continue;
            const bool pets = container == kPets;
            // What the player may sell the owner: the same item, not locked,
            // not bound where its kind binds, and not the pet out.
            auto offered = [&](int s) {
                const CItem* it = own->GetAt(s);
                if (!it || it->id != (pets ? itemrec::kPetItem : id)) return false;
                if (pets && s == activePet) return false;
                // The lock is read by container and slot, not from the item, so s must be the slot
                // in the player's own container.
                if (ItemLockWord(container, s) & kLockedBit) return false;
                // A bound state excludes an item only if its kind carries the bindable flag. Pets
                // skip this test.
                return pets || !itemdesc::Flag(it->Record(), itemdesc::kBindable) ||
                       !(it->GetStateValue() & itemattr::kStateBound);
            };
            // Equipment, pets and unstackable items differ from copy to copy, so each one offered
            // gets its own row. If none qualifies, one row with a count of 0 takes their place.
            if (container == 3 || pets || !desc[itemdesc::kStackable]) {
                bool any = false;
                for (int s = 0; s < own->GetCapacity(); ++s) {
                    if (!offered(s)) continue;
                    addRow(id, container, s, price, own->GetAt(s)->count);
                    any = true;
                }
                if (!any) addRow(id, container, -1, price, 0);
            } else {
                // Stackable items are added up into a single row. The sum is kept in 64 bits so
                // that many large stacks cannot overflow it.
                int64_t have = 0;
                int first = -1;
                for (int s = 0; s < own->GetCapacity(); ++s) {
                    if (!offered(s)) continue;
                    have += own->GetAt(s)->count;
                    if (first < 0) first = s;
                }
                // No more than the owner wants is offered: stacks of 30 and 50 against a wish for
                // 60 give one row of 60, with the slot of the first stack as its source.
                const int count = static_cast<int>(std::min<int64_t>(have, wanted));
                addRow(id, count > 0 ? container : -1, count > 0 ? first : -1, price, count);
            }
        }
        ClearFrom(kShopGoods, rows);
        EnterPanel(3, b.I32(1), 69);
        // Placed like the serial of operation 4, but behind ten of the shorter rows: 6 + 10 * 14 =
        // 146.
        Panels().stallSerial = b.I32(146);
        DispatchGameEvent(1227, 1, rows);
        break;
    }
    case 6: {
        if (!stall) break;
        const int n = b.Entries(b.U8(2), 3, kStallSoldEntry, stall->GetCapacity());
        for (int i = 0; i < n; ++i) {
            const int e = 3 + i * kStallSoldEntry;
            const int code = b.U8(e);
            const int32_t id = b.I32(e + 2), count = b.I32(e + 6);
            // With operation 2's list the sold row is named by its slot. The set-up list is
            // searched by id instead, as a pet for code 15 and as an item otherwise.
            const int slot = Panels().stallOwnView == 0 ? b.I8(e + 1) : (code == 15 ? stall->FindPet(id) : stall->FindItem(id));
            // The slot may be -1 from a failed search or from the signed byte, so both ends are
            // checked. The subtraction runs in 64 bits and stops at 0: selling 5 from a count of 3
            // leaves 0. A negative sold amount changes nothing.
            if (CItem* it = slot >= 0 && slot < stall->GetCapacity() ? stall->GetAt(slot) : nullptr)
                it->count = static_cast<int32_t>(std::max<int64_t>(0, int64_t{it->count} - std::max(0, count)));
        }
        DispatchGameEvent(1306, 2, stall->CountFilled());
        break;
    }
    case 7:
        // Acts only while the player's stall state is 0xFFFF, so a repeated close message has no
        // further effect.
        if (me->GetStallState() == 0xFFFF) {
            me->SetStallState(0, "");
            DispatchGameEvent(1304, -1, 0);
            ChangeAction(0);
            DispatchGameEvent(1124, 0, 0);
        }
        break;
    case 8:
        if (b.U8(1) == 0) {
            DispatchGameEvent(1304, 0, Panels().stallOwnView);
            // The name passed: the stall opens with the goods of the set-up.
            CmdCreateShop(PendingStallName().c_str());
        } else {
            ShowSysMsgText("商店名无效，请重新输入商店名称！");
        }
        break;
    default: break;
    }
}

// Operation 0 brings a pet out or puts it away, 1 handles riding, 2 changes stats, 3 renames, 4 to
// 6 belong to the pet module and 7 posts a notice. Without a main player the message is ignored.
void OnPetMsg(const uint8_t* body, int length) {
    CMainPlayer* me = MainPlayer();
    if (!me) return;
    const MsgBody b(body, length);
    constexpr int d = ov_cs::SvrPet::data;
    const int op = b.U8(ov_cs::SvrPet::operation);
    switch (op) {
    case 0: {
        namespace f = ov_cs::PetMsgSummon;
        const int flag = b.U8(d + f::flag), mode = b.U8(d + f::mode), slot = b.U8(d + f::slot);
        // Mode 3 has to be tested before the flag, because there the flag merely chooses between
        // head icons 17 and 16. For the other modes a set flag drops the selection and ends the
        // handling.
        if (mode == 3) {
            if (EffectMgr* fx = EffectMgr::Instance()) fx->SetNpcHeadIcon(me->GetId(), 5000, flag ? 17 : 16, "", false, 0);
            break;
        }
        if (flag) {
            if (g_pItemMgr) g_pItemMgr->SelectPet(-1);
            break;
        }
        if (mode == 1) {
            PetSummon s;
            s.slot = slot;
            s.actorId = b.I32(d + f::actorId);
            s.x = b.I32(d + f::x);
            s.y = b.I32(d + f::y);
            s.direction = b.U8(d + f::direction);
            s.modeValue = b.I32(ov_cs::SvrPet::modeValue);
            s.form = b.U8(ov_cs::SvrPet::form);
            // If no pet could be taken from the slot, the closing event is skipped as well. A pet
            // without an actor still counts as summoned.
            if (!SummonPet(s, b.From(d + f::attribs))) break;
        } else {
            PutAwayPet(mode);
        }
        DispatchGameEvent(1124, 0, 0);
        break;
    }
    case 1: {
        namespace f = ov_cs::PetMsgRide;
        // Riding is handled only with a flag of 1. A state of 2 merely shows a notice, and a state
        // of 0 changes the ride skill.
        if (b.U8(d + f::flag) != 1) break;
        if (b.U8(d + f::state) == 2) {
            ShowSysMsgText("正在使用骑宠道具!");
        } else if (b.U8(d + f::state) == 0 && g_pSkillMgr) {
            if (b.U8(d + f::riding) != 1) {
                // Off the mount: the server gives back the walking speeds.
                if (g_pSkillMgr->rideSkill == kMountRideSkill) {
                    if (me->GetMountId() != 0) me->SetMount(0, 0, false);
                    me->Attrib().SetValue(27, b.I32(d + f::speed));
                    me->Attrib().SetValue(28, b.I32(d + f::speed2));
                }
                g_pSkillMgr->rideSkill = 0;
            } else {
                // The message sends the skill as an offset: 2 gives 13002, the skill that carries
                // the rider.
                g_pSkillMgr->rideSkill = kPetSkillBase + b.U8(d + f::skill);
            }
        }
        DispatchGameEvent(1124, 0, 0);
        break;
    }
    case 2:
        if (!g_pItemMgr || !g_pItemMgr->GetSelectedPet()) break;
    {
        CItem* pet = g_pItemMgr->GetSelectedPet();
        // The changes go first into the shared block, then attribute 44 into petValue, then the
        // stats into the item's record, and last from the record to the actor. The actor reads the
        // record, so giving it out earlier would show old stats.
        ApplyPetAttribList(g_pItemMgr->petAttribs, b.From(d + ov_cs::PetMsgAttribs::attribs));
        g_pItemMgr->petValue = g_pItemMgr->petAttribs.GetValue(44);
        CopyPetStats(pet->MutableAttribs(), g_pItemMgr->petAttribs);
        if (g_pItemMgr->petAttribs.GetValue(42) >= 2) WorldNotices().ShowActionHint(50);
        // The pet may have no actor on the map; its record and block are up to date all the same.
        if (Actor* actor = g_pActorMgr ? g_pActorMgr->FindActor(me->GetPetId()) : nullptr)
            GivePetRecordToActor(pet->Attribs(), *actor, g_pItemMgr->petValue);
        break;
    }
    case 3:
        RenamePet(b.Text(d + ov_cs::PetMsgRename::name, ov_cs::PetMsgRename::name_count).c_str());  // cut to whole characters there
        break;
    case 4: case 5: case 6: MessageFeatures().OnPetModuleMsg(op, body, length); break;
    case 7:
        if (g_pGameData)
            g_pGameData->PostChatMsg(1451, b.Text(d + ov_cs::PetMsgNotice::text, ov_cs::PetMsgNotice::text_count).c_str(), "", 0, 0);
        break;
    default: break;
    }
}

// The body is not used: the arrival of the message is enough to open the panel.
void OnOweOption(const uint8_t*, int) {
    CloseNpcInteract();
    EnterPanel(9, 0, 0);
    DispatchGameEvent(1436, 0, 0);
}

void OnReviveOffer(const uint8_t* body, int length) {
    // A rejected offer leaves a log line and no notice to the player.
    if (!MessageFeatures().AddReviveOffer(body, length)) LogError("revive offer dropped");
}
