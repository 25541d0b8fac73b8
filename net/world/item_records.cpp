/*
 * Turns the server's packed item records into items in container slots. The record readers take
 * slot, id and count from their layouts and hand them to Put, which checks the slot and keeps the
 * raw record as the item's attributes. The list functions find the container, limit the count to
 * what the body and the container hold, and call a reader for each record. ApplyOfferDetail stands
 * apart: it rebuilds an existing item's block in place.
 */
#include "net/world/item_records.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"
#include "net/world/msg_body.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace {
// Tag and size belong together: 0 with 34, 1 with 180, 3 with 138. Null comes back for an emptied
// slot as well as for a refused one.
CItem* Put(CItemContainer& c, int slot, int id, int count, uint8_t tag, const uint8_t* rec, int size) {
    if (!(slot >= 0 && slot < c.GetCapacity())) {
        LogError("item list: slot %d outside container %d", slot, c.GetIndex());
        return nullptr;
    }
    if (id == 0) {
        c.RemoveAt(slot);
        return nullptr;
    }
    // A count of 0 or less still puts one item; it is the id that empties a slot.
    CItem* item = c.SetAt(slot, id, kItemBag, std::max(1, count));
    if (item) {
        // A kind byte and the largest record, 1 + 180 = 181 bytes, just fit.
        uint8_t tagged[itemrec::kTaggedSize] = {};
        tagged[0] = tag;
        std::copy(rec, rec + size, tagged + 1);
        item->SetAttribs(tagged, static_cast<size_t>(size) + 1);
    }
    return item;
}

const char* FullText(int index) {
    switch (index) {
    case 1: return "背包里消耗品已装满，不能再装更多种类的消耗品了！";
    case 2: return "背包里搜集品已装满，不能再装更多种类的搜集品了！";
    case 3: return "背包里装备已装满，不能再装更多的装备了！";
    default: return nullptr;
    }
}
}  // namespace

CItem* ApplyShortRecord(CItemContainer& c, const uint8_t* rec, int slot) {
    return Put(c, slot < 0 ? rec[0] : slot, bytes::LoadLe16(rec + 1),
               static_cast<int32_t>(bytes::LoadLe32(rec + itemrec::kShortCountAt)), 0, rec, itemrec::kShortSize);
}

CItem* ApplyFullRecord(CItemContainer& c, const uint8_t* rec, int slot) {
    return Put(c, slot < 0 ? rec[0] : slot, bytes::LoadLe16(rec + 1), 1, 1, rec, itemrec::kFullSize);
}

// A pet record has no slot byte; its first four bytes are the pet's own id, and 0 means empty. The
// item is always 3385, so that id lives on just in the attributes.
CItem* ApplyPetRecord(CItemContainer& c, const uint8_t* rec, int slot) {
    const bool empty = bytes::LoadLe32(rec) == 0;
    return Put(c, slot, empty ? 0 : itemrec::kPetItem, 1, 3, rec, itemrec::kPetSize);
}

CItem* ApplyTaggedEntry(CItemContainer& c, const uint8_t* entry, int slot) {
    switch (entry[0]) {
    case 0: return ApplyShortRecord(c, entry + 1, slot);
    case 1: return ApplyFullRecord(c, entry + 1, slot);
    case 3: return ApplyPetRecord(c, entry + 1, slot);
    default: return nullptr;
    }
}

int ApplyRecordList(int index, const MsgBody& list, int recordSize) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr;
    if (!c) return 0;
    const int before = static_cast<int>(c->CountUsed());
    const int n = list.Entries(list.U8(0), 1, recordSize, c->GetCapacity());
    for (int i = 0; i < n; ++i) {
        const uint8_t* rec = list.Span(1 + i * recordSize, recordSize);
        // A size other than 180 is read as a short record, so callers must pass 34 or 180.
        if (recordSize == itemrec::kFullSize)
            ApplyFullRecord(*c, rec);
        else
            ApplyShortRecord(*c, rec);
    }
    const int after = static_cast<int>(c->CountUsed());
    if (before == 24 && after == 25)
        if (const char* text = FullText(index)) ShowSysMsgText(text);
    return n;
}

int ApplyPetList(const MsgBody& list) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(24) : nullptr;
    if (!c) return 0;
    const int n = list.Entries(list.I8(0), 1, itemrec::kPetSize, c->GetCapacity());
    // Pets fill the slots in list order; slots past the last record keep what they held.
    for (int i = 0; i < n; ++i) ApplyPetRecord(*c, list.Span(1 + i * itemrec::kPetSize, itemrec::kPetSize), i);
    if (n > 0) WorldNotices().ShowActionHint(45);
    return n;
}

int ApplyTaggedList(int index, const MsgBody& list, int countAt, int slotOffset) {
    CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr;
    if (!c) return 0;
    // With capacity 60 and offset 20, at most 40 entries are taken, into slots 20 to 59. An offset
    // past the end leaves no room.
    const int room = std::max(0, c->GetCapacity() - slotOffset);
    const int n = list.Entries(list.U8(countAt), countAt + 1, itemrec::kTaggedSize, room);
    for (int i = 0; i < n; ++i)
        ApplyTaggedEntry(*c, list.Span(countAt + 1 + i * itemrec::kTaggedSize, itemrec::kTaggedSize), i + slotOffset);
    return n;
}

void ApplyOfferDetail(CItem& item, int offerKind, int32_t offerItemId, const uint8_t* detail) {
    uint8_t d[64] = {};
    if (detail) std::memcpy(d, detail, sizeof d);
    uint8_t* a = item.MutableAttribs();
    const uint8_t* rec = item.Record();
    auto put16 = [a](int at, const uint8_t* from) { std::memcpy(a + at, from, 2); };
    if (offerKind == 3) {
        std::memset(a, 0, itemrec::kPetSize);
        item.id = itemrec::kPetItem;
        bytes::StoreLe32(a, static_cast<uint32_t>(offerItemId));
        a[17] = d[9];
        a[21] = d[1];
        a[22] = d[3];
        a[23] = d[5];
        std::memcpy(a + 36, d + 11, 4);
        a[77] = d[0];
        a[78] = d[7];
        return;
    }
    // Fields not filled below read 0, among them the slot in byte 0.
    std::memset(a, 0, offerKind == 1 ? kItemAttribSize : itemrec::kShortSize);
    // The record has 16 bits for the id: 70000 would be stored as 4464.
    bytes::StoreLe16(a + 1, static_cast<uint16_t>(offerItemId & 0xFFFF));
    put16(3, d);
    put16(5, rec + 78);
    if (offerKind == 1) {
        put16(7, d + 2);
        put16(10, d + 4);
        put16(12, d + 4);
        std::memcpy(a + 33, d + 6, 25);
        // The two copies adjoin: detail bytes 6 to 52 land in 33 to 79.
        std::memcpy(a + 58, d + 31, 22);
    } else {
        put16(11, rec + 82);
    }
}
