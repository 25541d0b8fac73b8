#pragma once
// Item requests: message 23 (pick up, drop, use, wear, shortcuts, moves,
// trade money, the fire-type grid), 120 (use on a target) and the item-use
// operations of 108.
#include <cstdint>

class CItem;

inline constexpr int kFireTypeMaxN = 14;  // 13 + 14 * 14 bytes fill the 226-byte record
inline constexpr int32_t kFireTypeItem = 437;

// The 8-byte item position record {code, slot, i32 id, u16 amount}.
inline constexpr int kItemPosSize = 8;
void FillItemPosAt(uint8_t* record, const CItem* item, int32_t kind, int32_t slot);
// The same for an item where the item manager holds it (its container and
// slot found by the item); an item held nowhere fills only its id and amount.
void FillItemPos(uint8_t* record, const CItem* item);
// The id a request carries for an item: a pet item sends its pet's id.
int32_t RequestItemId(const CItem* item);

void CmdItemPickUp(int32_t itemId);
void CmdItemDrop(int32_t kind, int32_t slot, int32_t count, int32_t x, int32_t y);
void CmdItemUse(int32_t kind, int32_t slot, int32_t targetId);
void CmdItemWear(int32_t bagSlot, int32_t position, int32_t set);
void CmdItemEquip(int32_t targetSlot, int32_t sourceSlot, int32_t flag);
void CmdSetShortcut(int32_t slot, int32_t kind, int32_t itemValue);
void CmdClearShortcut(int32_t slot);
void CmdItemMove(int32_t kind, int32_t targetSlot, int32_t sourceSlot, int32_t amount);
void CmdDealMoney(int32_t money);
// The pending fire-type item (kind, slot, id) with its n x n grid; n above 14 is cut to 14.
void CmdFireTypeConfirm(int32_t kind, int32_t slot, int32_t itemId, const uint8_t* grid, int32_t n);
void CmdItemUseOnTarget(int32_t kind, int32_t slot, int32_t actorId);
// 108: bytes 0..5 are the used item's {code, slot, id}.
void CmdTransportItemUse(const uint8_t usedItem[6], int32_t actorId);
void CmdTransportInfo(const uint8_t usedItem[6], const char* text, int32_t value);
void CmdItemUseOnItem(const uint8_t usedItem[6], int32_t kind, int32_t slot, int32_t value);
void CmdCallNpc(const uint8_t usedItem[6], int32_t a, int32_t b);
void CmdItemUseEx(const uint8_t usedItem[6], int32_t kind, int32_t slot, int32_t value, int32_t sub);
void CmdItemUseKind10(int32_t kind, int32_t slot, int32_t itemId);
void CmdItemUseKind11(int32_t kind, int32_t slot, int32_t itemId);
// 108 sub 8: a footmark item, with the first byte of its footmark record.
void CmdFootmarkUse(int32_t kind, int32_t slot, int32_t itemId, int32_t footmark);
// 90 sub 22: an ancient card is used.
void CmdAncientCardUse(int32_t itemId);
// 90 sub 22 ops 2 (recycle), 3 (advance) and 4 (add a star) on an album slot's card.
void CmdAncientCardOp(int32_t op, int32_t itemId, int32_t slot);

// A soul-part compose use: message 108 when the pending item is that part's
// compose item (composeItem), else message 23. a and b are the pending and
// the compose item's position records.
void CmdSoulPartItemUse(const uint8_t a[8], const uint8_t b[8], int32_t targetKind, int32_t targetSlot, int32_t value,
                        int32_t sub, bool composeItem);
// The seven soul parts' compose uses; the caller (the item-use state) knows
// whether the pending item is that part's compose item.
#define YX_SOUL_ITEM_USE(Name)                                                                                      \
    inline void Name(const uint8_t a[8], const uint8_t b[8], int32_t targetKind, int32_t targetSlot, int32_t value, \
                     int32_t sub, bool composeItem) {                                                               \
        CmdSoulPartItemUse(a, b, targetKind, targetSlot, value, sub, composeItem);                                  \
    }
YX_SOUL_ITEM_USE(CmdGloveSoulItemUse)
YX_SOUL_ITEM_USE(CmdWingSoulItemUse)
YX_SOUL_ITEM_USE(CmdShoeRingItemUse)
YX_SOUL_ITEM_USE(CmdFaceSoulItemUse)
YX_SOUL_ITEM_USE(CmdCapSoulItemUse)
YX_SOUL_ITEM_USE(CmdNeckRingItemUse)
YX_SOUL_ITEM_USE(CmdClothSoulItemUse)
#undef YX_SOUL_ITEM_USE

// The mall racks (99). keptValue: what the rack unit keeps for the rack.
void CmdRackInfoQuery(int32_t rack, int32_t value, int32_t keptValue);
struct RackEntry {
    int32_t value1 = 0;
    int32_t value2 = 0;  // u16 on the wire
    int32_t count = 0;   // u16 on the wire
    int32_t itemId = 0;
};
inline constexpr int kRackBuyMax = 128;
// The basket's entries; nothing for an empty basket.
void CmdRackBuy(const RackEntry* entries, int32_t n);
void CmdBuyOneHotGoods(const RackEntry* entry);
