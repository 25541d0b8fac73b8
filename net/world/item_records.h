#pragma once
// The item records the server sends inside lists (bags, storage, shops,
// mail attachments): a short record of 34 bytes, a full record of 180 and a
// pet record of 138, each read into a container slot. A tagged entry is a
// kind byte (0 short, 1 full, 3 pet) followed by its record.
#include <cstdint>

class CItem;
class CItemContainer;
class MsgBody;

namespace itemrec {
inline constexpr int kShortSize = 34, kFullSize = 180, kPetSize = 138, kTaggedSize = 181;
inline constexpr int kShortCountAt = 7;  // i32 count in a short record
inline constexpr int kPetItem = 3385;
}  // namespace itemrec

// One record into slot (its own slot byte when slot < 0). Id 0 empties the
// slot. The item put there, or null.
CItem* ApplyShortRecord(CItemContainer& c, const uint8_t* rec, int slot = -1);
CItem* ApplyFullRecord(CItemContainer& c, const uint8_t* rec, int slot = -1);
CItem* ApplyPetRecord(CItemContainer& c, const uint8_t* rec, int slot);
// A tagged entry: kinds other than 0, 1 and 3 are skipped (null).
CItem* ApplyTaggedEntry(CItemContainer& c, const uint8_t* entry, int slot);
// Goods on offer (NPC shops, the family and battlefield exchanges) carry a
// packed detail of 64 bytes instead of a whole record; it fills the item's
// blocks: kind 1 equipment (the 180-byte attribute block), kind 3 a pet (the
// 138-byte pet block; the item becomes item 3385), any other kind the plain
// 34 bytes. The rest of each block comes from the item's description. A null
// detail counts as zeros.
void ApplyOfferDetail(CItem& item, int offerKind, int32_t offerItemId, const uint8_t* detail);

// A counted list {count byte at 0, records from 1} of short or full records
// into container `index`; the used count is clamped to the records present
// and the container's capacity. The "bag full" line shows when the list
// takes the container from 24 to 25 used slots (bags 1, 2, 3).
int ApplyRecordList(int index, const MsgBody& list, int recordSize);
// Pets {signed count at 0, records from 1} into container 24.
int ApplyPetList(const MsgBody& list);
// Tagged entries {count at countAt, entries from countAt + 1} into
// container index from slot offset on; capacity-checked.
int ApplyTaggedList(int index, const MsgBody& list, int countAt, int slotOffset);
