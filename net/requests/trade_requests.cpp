/*
 * Builds and sends the requests for trading with a player, the player stall, consignment and the
 * jade market, and the NPC shop. A command that lists goods walks an item container, packs the
 * occupied cells as fixed-size entries and writes the count last. The shared NpcInteract record
 * names the partner and, through its state and param, decides whether some requests go and in
 * which form. The commands that close a shop send first and reset the interaction afterwards. The
 * NPC shop keeps its page and list bits in param, so a page switch can be answered locally.
 */
#include "net/requests/trade_requests.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "net/net_client.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "net/world/service_msgs.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

NpcInteract* Interact() { return g_pGameData ? &g_pGameData->npcInteract() : nullptr; }
int32_t PartnerId() { return Interact() ? Interact()->npcId : 0; }

const CItem* SlotItem(int container, int slot) {
    if (slot < 0 || !g_pItemMgr) return nullptr;
    return g_pItemMgr->GetItem(container, slot);
}

// The string is built on first use and lives on, so the reference PendingStallName hands out stays
// valid, though a later CmdSetStallName changes its text.
std::string& StallName() {
    static std::string name;
    return name;
}

// State 0 makes CmdCancelDeal and the NPC shop commands, which test for states 4 and 3, return
// without sending until a new interaction sets the state.
void EndInteraction() {
    if (NpcInteract* n = Interact()) n->state = 0;
    if (CMainPlayer* p = RequestPlayer()) p->ChangeAction(0, true);
}

}  // namespace

void CmdDealRequest(int32_t actorId) {
    RequestWriter w(26);
    w.U8(0, 0).I32(1, actorId);
    w.Send();
}

void CmdDealReply(int32_t actorId, bool agree) {
    RequestWriter w(26);
    w.U8(0, agree ? 1 : 2).I32(1, actorId);
    w.Send();
}

void CmdCancelDeal() {
    NpcInteract* n = Interact();
    if (!n || n->state != 4) return;
    RequestWriter w(26);
    w.U8(0, 3).I32(1, n->npcId);
    w.Send();
}

void CmdLockDealItem(int32_t money) {
    RequestWriter w(26);
    // Eleven header bytes, with the entry count at 10, then entries of 10 bytes: the third starts
    // at 11 + 10 * 2 = 31, and a full list of 21 ends at 221, the size SecuParkedKindOf gives for
    // message 26.
    w.U8(0, 4).I32(1, PartnerId()).I32(5, money).U8(9, 0);
    int n = 0;
    if (const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kDealContainer) : nullptr) {
        for (int i = 0; i < c->GetCapacity() && n < kDealMaxItems; ++i) {
            const CItem* item = c->GetAt(i);
            // Empty cells are passed over and the entries stay packed; the cell number i travels
            // inside the entry.
            if (!item) continue;
            const int at = 11 + 10 * n;
            w.U8(at, ContainerToPackType(item->sourceContainer)).U8(at + 1, item->sourceSlot).U8(at + 2, i).U8(at + 3, 0);
            w.U16(at + 4, item->id & 0xFFFF).I32(at + 6, item->count);
            ++n;
        }
    }
    w.U8(10, n);
    w.Send();
}

void CmdCompleteDeal() {
    RequestWriter w(26);
    w.U8(0, 5).I32(1, PartnerId());
    w.Send();
}

const std::string& PendingStallName() { return StallName(); }

void CmdSetStallName(const char* name) {
    if (!name) return;
    StallName() = name;
    RequestWriter w(38);
    w.U8(0, 8).Raw(1, 32, name, 32);
    w.Send();
}

void CmdEndShop() {
    RequestWriter w(38);
    w.U8(0, 2).I32(1, 0);
    w.Send();
    EndInteraction();
}

void CmdViewStall(int32_t actorId) {
    if (NpcInteract* n = Interact(); n && n->state == 6) return;
    RequestWriter w(38);
    w.U8(0, 5).I32(1, actorId);
    w.Send();
}

void CmdEndConsignPrice(int32_t value, int32_t price, const char* name) {
    RequestWriter w(36);
    // The clearing comes first because the fields written after it lie in the same range. Byte 1
    // tells the two forms of sub 6 apart: 1 here, with a price and a name, and 0 in
    // CmdEndConsignItem, with the item's kind at 42.
    w.Clear(1, 73).U8(0, 6).U8(1, 1).I32(38, value).I32(42, price).Raw(46, 20, name);
    w.Send();
}

void CmdEndConsignItem(int32_t value, int32_t slot) {
    const CItem* item = SlotItem(kConsignGoodsContainer, slot);
    if (!item) return;
    RequestWriter w(36);
    w.Clear(1, 73).U8(0, 6).U8(1, 0).I32(38, value).I32(42, item->kind);
    w.Send();
}

void CmdEndConsignJade(int32_t slot) {
    const CItem* item = SlotItem(kConsignJadeContainer, slot);
    if (!item) return;
    RequestWriter w(36);
    w.Clear(1, 12).U8(0, 2).I32(1, item->id).I32(5, slot).I32(9, item->kind);
    w.Send();
}

void CmdSellBowlder(int32_t amount, int32_t price) {
    RequestWriter w(36);
    w.U8(0, 20).I32(1, amount).I32(5, price);
    w.Send();
}

void CmdCancelSellBowlder(int32_t id) {
    RequestWriter w(36);
    w.U8(0, 21).I32(1, id);
    w.Send();
}

void CmdBuyBowlder(int32_t id, int32_t price) {
    RequestWriter w(36);
    w.U8(0, 22).I32(1, id).I32(5, price);
    w.Send();
}

void CmdQueryBowlderInfo() {
    RequestWriter w(36);
    w.U8(0, 23).U8(1, 0);
    w.Send();
}

void CmdQueryMyBowlderInfo() {
    RequestWriter w(36);
    w.U8(0, 24).U8(1, 0);
    w.Send();
}

void CmdCloseBowlderDlg(int32_t flag) {
    RequestWriter w(36);
    w.U8(0, 26).U8(1, flag);
    w.Send();
}

namespace {

constexpr int kEventShopList = 1227;
constexpr int kEventBasket = 1124;

int32_t Filled(int container) {
    const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(container) : nullptr;
    return c ? c->CountFilled() : 0;
}

int32_t ItemIdOf(const CItem* item) { return item->IsPet() ? item->GetPetUid() : item->id; }

NpcInteract* ShopInteract() {
    NpcInteract* n = Interact();
    return n && n->state == 3 ? n : nullptr;
}

}  // namespace

void CmdToggleNpcShop(int32_t page) {
    NpcInteract* n = ShopInteract();
    if (!n) return;
    // Bit 0 of param is the page in view; 2 says page 0's list is at hand and 4 the other page's.
    // With param 6, asking for page 1 finds 4 set, makes param 7 and only fires the events; with
    // param 2 it sends a request with byte 4 = 3.
    const int32_t have = page == 0 ? 2 : 4;
    if (n->param & have) {
        n->param = page == 0 ? (n->param & ~1) : (n->param | 1);
        DispatchGameEvent(kEventShopList, 0, Filled(kShopListContainer));
        DispatchGameEvent(kEventBasket, 2, Filled(kShopBasketContainer));
        return;
    }
    RequestWriter w(25);
    w.I32(0, n->npcId).U8(4, page == 0 ? 2 : 3).U8(5, 0);
    w.Send();
}

void CmdConfirmShopSale() {
    NpcInteract* n = ShopInteract();
    if (!n) return;
    const int32_t selling = n->param & 1;
    RequestWriter w(25);
    w.I32(0, n->npcId).U8(4, selling);
    int count = 0;
    if (const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kShopBasketContainer) : nullptr) {
        for (int i = 0; i < c->GetCapacity() && count < kShopBasketMax; ++i) {
            const CItem* item = c->GetAt(i);
            if (!item) continue;
            // Entries start at 6 and take 10 bytes, so 128 of them end at 1,286, the size
            // SecuParkedKindOf gives for message 25.
            const int at = 6 + 10 * count;
            w.U8(at, item->sourceContainer).U8(at + 1, item->sourceSlot).I32(at + 2, ItemIdOf(item)).I32(at + 6, item->count);
            ++count;
        }
    }
    w.U8(5, count);
    // A purchase drops both list bits, a sale only the 4. Either way the current page's bit is
    // gone before CmdToggleNpcShop tests it, so that call requests a fresh list instead of showing
    // the old one: after a sale param 7 becomes 3, and 3 & 4 is 0.
    n->param &= selling ? ~4 : ~6;
    w.Send();
    CmdToggleNpcShop(selling);
}

void CmdCancelShopSale() {
    NpcInteract* n = ShopInteract();
    if (!n) return;
    RequestWriter w(25);
    w.I32(0, n->npcId).U8(4, n->param & 1).U8(5, 0);
    w.Send();
    EndInteraction();
}

void CmdCreateShop(const char* name) {
    NpcInteract* n = Interact();
    const bool changing = n && n->param != 0;
    RequestWriter w(38);
    w.U8(0, changing ? 4 : 3);
    if (uint8_t* field = w.Span(1, 30)) TruncateText(reinterpret_cast<char*>(field), 30, name ? name : "", false);
    int count = 0;
    if (const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kStallContainer) : nullptr) {
        for (int i = 0; i < c->GetCapacity() && count < kStallItemsMax; ++i) {
            const CItem* item = c->GetAt(i);
            if (!item) continue;
            // Entries sit 16 bytes apart from 34, so ten end at 194, the record size for message
            // 38. Both layouts fill 14 bytes: opening puts the container code first, changing puts
            // it last, which moves the other fields one byte earlier.
            const int at = 34 + 16 * count;
            const int32_t code = ContainerToPackType(item->sourceContainer);
            if (!changing) {
                w.U8(at, code).U8(at + 1, item->sourceSlot).I32(at + 2, ItemIdOf(item)).I32(at + 6, item->count).I32(at + 10, item->ownPrice);
            } else {
                w.U8(at, item->sourceSlot).I32(at + 1, ItemIdOf(item)).I32(at + 5, item->count).I32(at + 9, item->ownPrice).U8(at + 13, code);
            }
            ++count;
        }
    }
    w.U8(33, count);
    w.Send();
    EndInteraction();
    // The set-up is over: the stall panel no longer shows the own goods.
    GetServicePanels().stallOwnView = 0;
}

void CmdBuyFromStall() {
    NpcInteract* n = Interact();
    if (!n) return;
    const bool byCode = (n->param & 1) != 0;
    RequestWriter w(38);
    w.U8(0, 6).I32(1, n->npcId).U8(5, byCode ? 1 : 0);
    int count = 0;
    if (const CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kShopBasketContainer) : nullptr) {
        for (int i = 0; i < c->GetCapacity() && count < kStallItemsMax; ++i) {
            const CItem* item = c->GetAt(i);
            if (!item) continue;
            // Ten entries of 10 bytes from 7 end just before 107, where the stall's serial has its
            // fixed place whatever the count.
            const int at = 7 + 10 * count;
            const int32_t kind = byCode ? ContainerToPackType(item->sourceContainer) : item->IsEquipment() ? 1 : item->IsPet() ? 3 : 0;
            w.U8(at, kind).U8(at + 1, item->sourceSlot).I32(at + 2, ItemIdOf(item)).I32(at + 6, item->count);
            ++count;
        }
    }
    w.U8(6, count).I32(107, GetServicePanels().stallSerial);
    w.Send();
    DispatchGameEvent(kEventShopList, -1, 0);
}

void ClearNpcShopBasket(int32_t index) {
    CItemContainer* basket = g_pItemMgr ? g_pItemMgr->GetContainer(kShopBasketContainer) : nullptr;
    CItemContainer* list = g_pItemMgr ? g_pItemMgr->GetContainer(kShopListContainer) : nullptr;
    if (!basket || !list) return;
    if (index < -1 || index >= basket->GetCapacity()) return;
    const NpcInteract* n = Interact();
    // Param 34 has bit 0 clear and lies in 32..63, so its counts are not returned; params 35 and 2
    // fall outside that rule, so theirs are.
    const int32_t param = n ? n->param : 0;
    // The NPC's own goods are not counted down, so nothing goes back to them.
    const bool countsBack = !((param & 1) == 0 && param >= 32 && param <= 63);
    const int first = index < 0 ? 0 : index;
    const int end = index < 0 ? basket->GetCapacity() : index + 1;
    for (int i = first; i < end; ++i) {
        const CItem* item = basket->GetAt(i);
        if (!item) continue;
        if (countsBack) {
            for (int s = 0; s < list->GetCapacity(); ++s) {
                CItem* row = list->GetAt(s);
                // The origin container and slot are compared along with the id, so two rows with
                // the same id are told apart by where they came from.
                if (!row || row->id != item->id || row->sourceContainer != item->sourceContainer || row->sourceSlot != item->sourceSlot)
                    continue;
                // The sum is made in 64 bits and capped, so it cannot wrap: INT32_MAX - 1 plus 5
                // gives INT32_MAX. A negative basket count adds nothing.
                row->count = static_cast<int32_t>(std::min<int64_t>(int64_t{row->count} + std::max(0, item->count), INT32_MAX));
                break;
            }
        }
        // The entry is removed last, as item is still read while its row is looked for.
        basket->RemoveAt(i);
    }
    DispatchGameEvent(kEventBasket, 2, Filled(kShopBasketContainer));
}
