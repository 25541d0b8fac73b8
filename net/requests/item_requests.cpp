/*
 * Builds the messages for using, moving, wearing, dropping and buying items. Callers pass the
 * client's container index, which is usually translated to the wire's pack code on the way out.
 * Two fillers write the 8-byte item position that other requests embed, and its first six bytes
 * also open the item-use operations of message 108, where byte 6 selects the operation and its
 * arguments follow. Item containers are only read here, so a request changes no local item.
 */
#include "net/requests/item_requests.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {

// Local feedback only: callers show it before the message goes out, without waiting for an answer.
void Hint(int hint) {
    if (g_pGameData) g_pGameData->ShowActionHint(hint);
}

int32_t Code(int32_t kind) { return ContainerToPackType(kind); }

// Writes the six-byte used-item prefix from its parts, where other 108 operations receive it ready
// made as usedItem.
void UseKind(int sub, int32_t kind, int32_t slot, int32_t itemId) {
    RequestWriter w(108);
    w.U8(0, Code(kind)).U8(1, slot).I32(2, itemId).U8(6, sub);
    w.Send();
}

}  // namespace

int32_t RequestItemId(const CItem* item) {
    if (!item) return 0;
    // Pets of one kind can share an item id, so a pet is named by its own uid.
    return item->IsPet() ? item->GetPetUid() : item->id;
}

void FillItemPosAt(uint8_t* record, const CItem* item, int32_t kind, int32_t slot) {
    if (!item) {
        // Only the id is zeroed; code, slot and amount keep what the record held. A caller reusing
        // a buffer must clear it itself.
        bytes::StoreLe32(record + 2, 0);
        return;
    }
    // Container 0 is sent as code 0 without asking ContainerToPackType.
    record[0] = static_cast<uint8_t>(kind == 0 ? 0 : ContainerToPackType(kind));
    record[1] = static_cast<uint8_t>(slot);
    bytes::StoreLe32(record + 2, static_cast<uint32_t>(item->id));
    // The amount keeps its low 16 bits only.
    bytes::StoreLe16(record + 6, static_cast<uint16_t>(item->count));
}

void FillItemPos(uint8_t* record, const CItem* item) {
    if (!item) {
        bytes::StoreLe32(record + 2, 0);
        return;
    }
    // Finds the item by its address, not its id, so a copy of a held item is not found. The first
    // match in container order ends the search.
    for (int kind = 0; g_pItemMgr && kind < kContainerCount; ++kind) {
        const CItemContainer* c = g_pItemMgr->GetContainer(kind);
        for (int slot = 0; c && slot < c->GetCapacity(); ++slot)
            if (c->GetAt(slot) == item) return FillItemPosAt(record, item, kind, slot);
    }
    // Held nowhere: the code and slot bytes stay as the caller left them.
    bytes::StoreLe32(record + 2, static_cast<uint32_t>(item->id));
    bytes::StoreLe16(record + 6, static_cast<uint16_t>(item->count));
}

void CmdItemPickUp(int32_t itemId) {
    Hint(2);
    RequestWriter w(23);
    w.U8(0, 0).I32(1, itemId);
    w.Send();
}

void CmdItemDrop(int32_t kind, int32_t slot, int32_t count, int32_t x, int32_t y) {
    if (count <= 0) return;
    RequestWriter w(23);
    w.U8(0, 1).U8(1, Code(kind)).U8(2, slot).I32(3, count).I32(7, x).I32(11, y);
    w.Send();
}

void CmdItemUse(int32_t kind, int32_t slot, int32_t targetId) {
    Hint(5);
    RequestWriter w(23);
    w.U8(0, 2).U8(1, Code(kind)).U8(2, slot).I32(3, targetId);
    w.Send();
}

void CmdItemWear(int32_t bagSlot, int32_t position, int32_t set) {
    Hint(4);
    RequestWriter w(23);
    // Only the slot is sent, with no container code, unlike use and drop.
    w.U8(0, 3).U8(1, bagSlot).U8(2, position).U8(3, set);
    w.Send();
}

void CmdItemEquip(int32_t targetSlot, int32_t sourceSlot, int32_t flag) {
    RequestWriter w(23);
    w.U8(0, 4).U8(1, targetSlot).U8(2, sourceSlot).U8(3, flag);
    w.Send();
}

void CmdSetShortcut(int32_t slot, int32_t kind, int32_t itemValue) {
    RequestWriter w(23);
    w.U8(0, 5).U8(1, slot).U8(2, Code(kind)).U16(3, itemValue);
    w.Send();
}

void CmdClearShortcut(int32_t slot) {
    RequestWriter w(23);
    w.U8(0, 6).U8(1, slot);
    w.Send();
}

void CmdItemMove(int32_t kind, int32_t targetSlot, int32_t sourceSlot, int32_t amount) {
    RequestWriter w(23);
    // The source slot is written before the target slot, the reverse of the parameter order.
    w.U8(0, 7).U8(1, Code(kind)).U8(2, sourceSlot).U8(3, targetSlot).I32(4, amount);
    w.Send();
}

void CmdDealMoney(int32_t money) {
    RequestWriter w(23);
    w.U8(0, 10).I32(1, money);
    w.Send();
}

void CmdFireTypeConfirm(int32_t kind, int32_t slot, int32_t itemId, const uint8_t* grid, int32_t n) {
    n = std::clamp(n, 0, kFireTypeMaxN);
    // A missing grid counts as size 0, so the message goes out with length 0 and no cells.
    if (!grid) n = 0;
    RequestWriter w(23);
    // Operation 2 is the plain item use; the grid form adds the constant id at 7, the cell count
    // at 11 and the cells from 13. For n = 3 the count is 9; n = 20 is cut to 14 and gives 196.
    w.U8(0, 2).U8(1, Code(kind)).U8(2, slot).I32(3, itemId).I32(7, kFireTypeItem).U16(11, n * n);
    w.Bytes(13, grid, n * n);
    w.Send();
}

void CmdItemUseOnTarget(int32_t kind, int32_t slot, int32_t actorId) {
    RequestWriter w(120);
    w.U8(0, Code(kind)).U8(1, slot).I32(2, actorId);
    w.Send();
}

void CmdTransportItemUse(const uint8_t usedItem[6], int32_t actorId) {
    RequestWriter w(108);
    w.Bytes(0, usedItem, 6).U8(6, 0).I32(7, actorId);
    w.Send();
}

void CmdTransportInfo(const uint8_t usedItem[6], const char* text, int32_t value) {
    RequestWriter w(108);
    // The 4096-byte text field fills bytes 8 to 4103; the last argument is the offset of its final
    // byte.
    w.Bytes(0, usedItem, 6).U8(6, 1).U8(7, value).Raw(8, 4096, text, 4103);
    w.Send();
}

void CmdItemUseOnItem(const uint8_t usedItem[6], int32_t kind, int32_t slot, int32_t value) {
    RequestWriter w(108);
    w.Bytes(0, usedItem, 6).U8(6, 2).I32(7, value).U8(11, Code(kind)).U8(12, slot);
    w.Send();
}

void CmdCallNpc(const uint8_t usedItem[6], int32_t a, int32_t b) {
    RequestWriter w(108);
    w.Bytes(0, usedItem, 6).U8(6, 3).I32(7, a).I32(11, b);
    w.Send();
}

void CmdItemUseEx(const uint8_t usedItem[6], int32_t kind, int32_t slot, int32_t value, int32_t sub) {
    RequestWriter w(108);
    // The caller chooses the operation here, and the target position comes before the value;
    // CmdItemUseOnItem writes them the other way round.
    w.Bytes(0, usedItem, 6).U8(6, sub).U8(7, Code(kind)).U8(8, slot).I32(9, value);
    w.Send();
}

void CmdItemUseKind10(int32_t kind, int32_t slot, int32_t itemId) { UseKind(10, kind, slot, itemId); }
void CmdItemUseKind11(int32_t kind, int32_t slot, int32_t itemId) { UseKind(11, kind, slot, itemId); }

void CmdFootmarkUse(int32_t kind, int32_t slot, int32_t itemId, int32_t footmark) {
    RequestWriter w(108);
    w.U8(0, Code(kind)).U8(1, slot).I32(2, itemId).U8(6, 8).U8(7, footmark);
    w.Send();
}

void CmdAncientCardUse(int32_t itemId) {
    RequestWriter w(90);
    w.U8(0, 22).U8(1, 1).I32(2, itemId);
    w.Send();
}

void CmdAncientCardOp(int32_t op, int32_t itemId, int32_t slot) {
    RequestWriter w(90);
    w.U8(0, 22).U8(1, op).I32(2, itemId).U8(6, slot);
    w.Send();
}

void CmdSoulPartItemUse(const uint8_t a[8], const uint8_t b[8], int32_t targetKind, int32_t targetSlot, int32_t value,
                        int32_t sub, bool composeItem) {
    // Both records are required, although each form below reads only one of them.
    if (!a || !b) return;
    if (composeItem) {
        RequestWriter w(108);
        // The compose item's first six bytes become the used-item prefix; its amount at bytes 6
        // and 7 is dropped.
        w.Bytes(0, b, 6).U8(6, sub).U8(7, Code(targetKind)).U8(8, targetSlot).I32(9, value);
        w.Send();
        return;
    }
    RequestWriter w(23);
    // Takes the slot (byte 1) and the id (bytes 2 to 5) of the pending item, leaving out its
    // container code. targetKind is sent untranslated here, whereas the 108 form converts it.
    w.U8(0, sub).U8(1, a[1]).Bytes(2, a + 2, 4).U8(6, targetKind).U8(7, targetSlot).I32(8, value);
    w.Send();
}

void CmdRackInfoQuery(int32_t rack, int32_t value, int32_t keptValue) {
    RequestWriter w(99);
    // The wire order is keptValue, value, rack: the reverse of the parameters.
    w.U8(0, 1).I32(1, keptValue).U8(5, value).U8(6, rack);
    w.Send();
}

namespace {
void PutRackEntry(RequestWriter& w, int i, const RackEntry& e) {
    // Entries are 12 bytes each from offset 5. Entry 127, the last allowed, starts at 1529 and
    // ends at 1540, so the byte at 1541 stays free for the purchase form.
    const int at = 5 + 12 * i;
    w.I32(at, e.value1).U16(at + 4, e.value2).U16(at + 6, e.count).I32(at + 8, e.itemId);
}
}  // namespace

void CmdRackBuy(const RackEntry* entries, int32_t n) {
    if (!entries || n <= 0) return;
    // Cut before the count is written, so the count matches the entries that follow.
    n = std::min(n, kRackBuyMax);
    RequestWriter w(99);
    w.U8(0, 2).I32(1, n);
    for (int i = 0; i < n; ++i) PutRackEntry(w, i, entries[i]);
    w.U8(1541, 0);
    w.Send();
}

void CmdBuyOneHotGoods(const RackEntry* entry) {
    if (!entry) return;
    // A copy, so that forcing the count to 1 leaves the caller's entry unchanged.
    RackEntry one = *entry;
    one.count = 1;
    RequestWriter w(99);
    w.U8(0, 2).I32(1, 1);
    PutRackEntry(w, 0, one);
    // 1 marks the single purchase; the basket sends 0 at this offset.
    w.U8(1541, 1);
    w.Send();
}
