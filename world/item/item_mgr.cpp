/*
 * Holds the item tables, the numbered containers, the money amounts and the small selections that
 * item dialogs share. The constructor loads the tables and publishes the manager through
 * g_pItemMgr, which the free functions here use; containers exist only after CreateContainers, so
 * until then container lookups give nullptr. Slot access goes through GetContainer and item facts
 * come from records found by id, both of which can be missing. On top of these, shortcuts mirror
 * bag counts, RefreshBags rebuilds the amounts that dialogs hold back, CheckBagSpace tries out an
 * addition without changing a bag, and TickExpiry watches the time limits.
 */
#include "world/item/item_mgr.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/item_id_ranges.h"
#include "core/log.h"
#include "core/res_table.h"
#include "core/text_util.h"
#include "gfx/grey_image.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_tables.h"
#include "world/skill/skill_mgr.h"
#include "world/world_requests.h"

ItemMgr* g_pItemMgr = nullptr;

namespace {

// Indexed by container number, so the order must not change. A capacity of 0, as for 22 and 41,
// makes a container that exists but accepts no item.
constexpr int kCapacities[kContainerCount] = {
    40, 25, 25, 25, 25, 24, 12, 200, 128, 128,  // 0..9
    2, 2, 21, 21, 10, 512, 5, 3, 20, 512,       // 10..19
    1, 3, 0, 512, 10, 1, 1, 10, 10, 10,         // 20..29
    2, 3, 5, 128, 128, 128, 3, 3, 5, 5,         // 30..39
    12, 0, 1, 1, 2, 200, 5, 5, 1, 1,            // 40..49
    1, 1, 1, 1, 1, 1, 7, 7, 1,                  // 50..58
};

// Furthest bytes read from each table's records.
constexpr int kCardRecordSize = 35 + 6 * 14;
constexpr int32_t kTimedLockEnded = 255;  // the period code that ends a timed lock
constexpr int kAttrLimitRecordSize = 4 + 32 * 12;
constexpr int kArmDescRecordSize = 9;  // look id int32 at 5
constexpr int kItemRangeRecordSize = 12;

// This list and the next hold look ids, compared with the int32 at byte 5 of an arm description;
// kGlowSuits holds item ids.
const int kSpecialCostumes[] = {10109, 10110, 10111, 10112, 10113, 10114, 10115, 10116, 10117, 10118, 10119,
                                10120, 10121, 10122, 10123, 10124, 10125, 10126, 10127, 10128, 10129};
const int kSecondCostumes[] = {10130, 10131, 10132, 10133, 11319, 11320, 11321, 11322, 11463, 11464, 11465, 11466};
const int kGlowSuits[] = {28705, 28708, 28709, 28711, 28715, 28716, 28778, 28781,
                          28798, 28799, 28841, 28843, 28849, 28850, 28871, 28872};

template <size_t N>
bool InList(const int (&list)[N], int v) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

// Rounds up, with 0 for nothing to divide: 299 units in stacks of 299 need 1 slot, and 300 need
// (300 + 298) / 299 = 2.
int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// Returning false lets a check show its message and fail in one statement.
bool BagFail(const char* text) {
    GameEvents().UiMessageBox(1, "Message", text);
    return false;
}

}  // namespace

// Types up to 0xFFFE are answered from FindItemIdRange, larger ones from the ranges the manager
// loaded. The member function splits at the same value and sends the small types back here, so the
// two limits must stay equal or the calls could recurse without end.
bool IsItemType(int type, int id) {
    if (type <= 0xFFFE) {
        const ItemIdRange* row = FindItemIdRange(id);
        return row && row->type == type;
    }
    return g_pItemMgr && g_pItemMgr->IsItemType(type, id);
}

// Answers false when there is no manager or no record for the id.
bool IsGemItem(int id) {
    const uint8_t* desc = g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
    return desc && desc[itemdesc::kEquipType] == itemdesc::kGemKindLetter;
}

bool IsCardItem(int id) { return IsItemType(kItemTypeCard, id) || IsGemItem(id); }

// The first matching type wins, and 0 means none of the four. CategoryToContainer turns the result
// into a bag number.
int ItemCategory(int id) {
    if (IsItemType(kItemConsumable, id)) return 3;
    if (IsItemType(kItemCollectible, id)) return 4;
    if (IsItemType(kItemWeapon, id)) return 1;
    if (IsItemType(kItemArmor, id)) return 2;
    return 0;
}

// Consumables (3) go to bag 1 and collectibles (4) to bag 2. Whatever is not listed, including 0,
// ends up in bag 3 with weapons and armor.
int CategoryToContainer(int category) { return category == 3 ? 1 : category == 4 ? 2 : category == 5 ? 4 : 3; }

bool IsSpecialCostume(int id) {
    // The id selects the arm description, but the list is matched against the look stored in it,
    // so different items with one look get the same answer.
    const uint8_t* r = g_pItemMgr ? g_pItemMgr->FindAvatarArmDesc(id) : nullptr;
    return r && InList(kSpecialCostumes, RecI32(r, 5));
}

bool IsSecondCostumeList(int id) {
    const uint8_t* r = g_pItemMgr ? g_pItemMgr->FindAvatarArmDesc(id) : nullptr;
    return r && InList(kSecondCostumes, RecI32(r, 5));
}

bool IsSuitGlowItem(int id) { return InList(kGlowSuits, id); }

ItemMgr::ItemMgr() : tables_(std::make_unique<Tables>()) {
    g_pItemMgr = this;
    Tables& t = *tables_;
    // The size given with each table is the least its records must have for the fixed offsets used
    // on them; reading a further field means raising it.
    t.desc = LoadCheckedTable("ov_desc.bin", kItemDescSize);
    t.card = LoadCheckedTable("ov_card.bin", kCardRecordSize);
    t.combine = LoadCheckedTable("ov_combine.bin", kRecipeRecordSize);
    t.refine = LoadCheckedTable("ov_refine.bin", kRecipeRecordSize);
    t.enchase = LoadCheckedTable("ov_enchase.bin", kRecipeRecordSize);
    t.attrLimit = LoadCheckedTable("ov_attrlimit.bin", kAttrLimitRecordSize);
    t.level = LoadCheckedTable("ov_level.bin", 4);
    t.avatarArmDesc = LoadCheckedTable("ov_avatararmdesc.bin", kArmDescRecordSize);
    t.arm = LoadCheckedTable("ov_arm.bin", kArmRecordSize);
    t.itemBook = LoadCheckedTable("ov_itembook.bin", kItemBookRecordSize);
    t.itemRange = LoadCheckedTable("ov_itemrange.bin", kItemRangeRecordSize);
    // The ranges are copied out of the table once. Without the table the list stays empty, and
    // types above 0xFFFE match no id.
    for (int i = 0; t.itemRange && i < t.itemRange->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(t.itemRange->GetAt(i));
        t.ranges.push_back({RecI32(r, 0), RecI32(r, 4), RecI32(r, 8)});
    }
    // The grey item icons find an item type's icon number in these tables.
    SetGreyItemIconLookup([](int itemTypeId) {
        // The lookup goes through the global pointer at each call rather than holding this
        // manager, and -1 stands for an id without a record.
        const uint8_t* d = g_pItemMgr ? g_pItemMgr->FindItemDesc(itemTypeId) : nullptr;
        return d ? bytes::LoadLeI32(d + itemdesc::kIcon) : -1;
    });
}

ItemMgr::~ItemMgr() {
    // If a newer manager has taken over the global pointer, the icon lookup is its own and must
    // stay installed.
    if (g_pItemMgr == this) SetGreyItemIconLookup(nullptr);
    // The items are destroyed while the tables and the global pointer still exist, so anything
    // that runs during their destruction can still look up records.
    preview_.reset();
    DeleteContainers();
    tables_.reset();
    if (g_pItemMgr == this) g_pItemMgr = nullptr;
}

// Starts from empty containers and cleared amounts. Item and container pointers taken before this
// call are no longer valid afterwards.
void ItemMgr::CreateContainers() {
    DeleteContainers();
    for (int i = 0; i < kContainerCount; ++i) containers_[i] = std::make_unique<CItemContainer>(this, i, kCapacities[i]);
    std::fill(std::begin(money_), std::end(money_), 0);
    activeSet_ = 0;
    selectedPet_ = -1;
    petValue = 0;
    counters[1] = 0;
}

void ItemMgr::DeleteContainers() {
    for (auto& c : containers_) c.reset();
}

CItemContainer* ItemMgr::GetContainer(int index) const {
    // Gives nullptr for a number out of range and also before CreateContainers or after
    // DeleteContainers, so callers have to test the result.
    return index >= 0 && index < kContainerCount ? containers_[index].get() : nullptr;
}

CItem* ItemMgr::GetItem(int container, int slot) const {
    const CItemContainer* c = GetContainer(container);
    return c ? c->GetAt(slot) : nullptr;
}

int ItemMgr::FindFreeSlot(int container) const {
    const CItemContainer* c = GetContainer(container);
    return c ? c->FindFreeSlot() : -1;
}

int64_t ItemMgr::CountItem(int container, int id) const {
    const CItemContainer* c = GetContainer(container);
    return c ? c->CountItem(id) : 0;
}

int ItemMgr::FindItem(int container, int id) const {
    const CItemContainer* c = GetContainer(container);
    return c ? c->FindItem(id) : -1;
}

const uint8_t* ItemMgr::FindItemDesc(int id) const {
    return tables_->desc ? static_cast<const uint8_t*>(tables_->desc->Find(id)) : nullptr;
}

// Scans the table and returns the first record with exactly this name.
const uint8_t* ItemMgr::FindItemDescByName(const char* name) const {
    const CResTable* t = tables_->desc.get();
    if (!t || !name) return nullptr;
    for (int i = 0; i < t->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(t->GetAt(i));
        const size_t n = RecTextLen(r, itemdesc::kName, 32);
        // Comparing the lengths first keeps a name from matching a longer one that begins with it,
        // and handles a field that fills all 32 bytes without a terminator.
        if (n == std::strlen(name) && std::memcmp(r + itemdesc::kName, name, n) == 0) return r;
    }
    return nullptr;
}

const uint8_t* ItemMgr::FindCardDesc(int id) const {
    return tables_->card ? static_cast<const uint8_t*>(tables_->card->Find(id)) : nullptr;
}

// Returns the entry itself, not the record, so the caller's offsets count from the entry's start.
const uint8_t* ItemMgr::FindAttrLimit(int id, int attribute) const {
    const uint8_t* r = tables_->attrLimit ? static_cast<const uint8_t*>(tables_->attrLimit->Find(id)) : nullptr;
    if (!r) return nullptr;
    for (int i = 0; i < 32; ++i) {
        // The id takes 4 bytes and each entry 12: entry 2 starts at 28, and the last one ends at
        // 388, the size the table was loaded with.
        const uint8_t* e = r + 4 + 12 * i;
        if (RecI16(e, 0) == attribute) return e;
    }
    return nullptr;
}

const uint8_t* ItemMgr::FindLevelRecord(int id) const {
    return tables_->level ? static_cast<const uint8_t*>(tables_->level->Find(id)) : nullptr;
}

// Compares the int32 at the start of each record and returns the first match. The cost grows with
// the table.
const uint8_t* ItemMgr::LinearFind(const CResTable* table, int id) const {
    if (!table) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(table->GetAt(i));
        if (RecI32(r, 0) == id) return r;
    }
    return nullptr;
}

const uint8_t* ItemMgr::FindAvatarArmDesc(int id) const { return LinearFind(tables_->avatarArmDesc.get(), id); }
const uint8_t* ItemMgr::FindArmRecord(int id, int recordSize) const {
    const CResTable* t = tables_->arm.get();
    // The caller names the bytes it is going to read, and the lookup fails if RequireRecordSize
    // refuses that size.
    return t && t->RequireRecordSize(recordSize) ? LinearFind(t, id) : nullptr;
}

const uint8_t* ItemMgr::GetItemBook(int index) const {
    return tables_->itemBook ? static_cast<const uint8_t*>(tables_->itemBook->GetAt(index)) : nullptr;
}

const uint8_t* ItemMgr::FindItemBook(int id) const {
    return tables_->itemBook ? static_cast<const uint8_t*>(tables_->itemBook->Find(id)) : nullptr;
}

// The index found here is the one GetItemBook takes. With no table the count is 0, so GetItemBook
// is not read.
int ItemMgr::FindItemBookIndex(int id) const {
    for (int i = 0; i < GetItemBookCount(); ++i)
        if (RecI32(GetItemBook(i), 0) == id) return i;
    return -1;
}

int ItemMgr::GetItemBookCount() const { return tables_->itemBook ? tables_->itemBook->count : 0; }

const uint8_t* ItemMgr::FindAvatarArmRecord(int id, int recordSize) {
    // Shared through the table cache: looked up on every look change.
    CResTable* t = CResTableCache::Instance().GetTable("ov_avatararm.bin");
    if (!t || !t->RequireRecordSize(recordSize)) return nullptr;
    for (int i = 0; i < t->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(t->GetAt(i));
        if (RecI32(r, 0) == id) return r;
    }
    return nullptr;
}

int32_t ItemMgr::FindAvatarArmLook(int id) const {
    // The look is an int32 at byte 5, hence the 9 bytes asked for. A result of 0 means there is no
    // record or no look in it.
    const uint8_t* r = FindAvatarArmRecord(id, 9);
    return r ? RecI32(r, 5) : 0;
}

bool ItemMgr::IsItemType(int type, int id) const {
    if (type <= 0xFFFE) return ::IsItemType(type, id);
    for (const ItemIdRange& r : tables_->ranges)
        if (r.type == type && r.lo <= id && id <= r.hi) return true;
    return false;
}

void ItemMgr::SetMoney(uint32_t low, uint32_t high, int index) {
    if (index > 9) return;
    // Any negative index shares entry 0, and 0 to 9 use entries 1 to 10. The halves join as high
    // << 32 | low: high 1 and low 5 give 4294967301.
    money_[index < 0 ? 0 : index + 1] = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

int64_t ItemMgr::GetMoney(int index) const {
    if (index > 9) return 0;
    return money_[index < 0 ? 0 : index + 1];
}

int64_t ItemMgr::GetPackWeight() const {
    int64_t sum = 0;
    for (int c = 1; c <= 5; ++c)
        if (const CItemContainer* k = GetContainer(c)) sum += k->GetTotalWeight();
    return sum;
}

// Reads slot 7 of the active equipment container; 0 means nothing is worn there.
int ItemMgr::GetSuitId() const {
    const CItemContainer* c = GetActiveEquipContainer();
    const CItem* it = c ? c->GetAt(7) : nullptr;
    return it ? it->id : 0;
}

int ItemMgr::GetEquipTypeAt(int slot) const {
    const CItemContainer* c = GetActiveEquipContainer();
    const CItem* it = c ? c->GetAt(slot) : nullptr;
    return it ? it->GetEquipType() : 0;
}

int ItemMgr::GetEquipKindAt(int slot) const {
    const CItemContainer* c = GetActiveEquipContainer();
    const CItem* it = c ? c->GetAt(slot) : nullptr;
    return it ? it->GetPositionCode() : 0;
}

int ItemMgr::GetWornWeaponId() const {
    // Reads container 5 whichever equipment set is active, unlike the neighbouring queries that
    // follow the active one.
    const CItem* it = GetItem(5, 3);
    return it ? it->id : 0;
}

int ItemMgr::FindEquipSlotByType(int type) const {
    const CItemContainer* c = GetActiveEquipContainer();
    if (!c) return -1;
    // Only the first 18 slots are searched, though container 5 has 24.
    for (int slot = 0; slot < 18; ++slot) {
        const CItem* it = c->GetAt(slot);
        if (!it) continue;
        const int t = it->GetEquipType();
        // Asking for type 6 also accepts types 2 and 4, and the lowest matching slot wins.
        if (t == type || (type == 6 && (t == 2 || t == 4))) return slot;
    }
    return -1;
}

CItem* ItemMgr::GetPreviewItem(int id) {
    // One preview item is kept and reused. Asking for another id destroys it, so the returned
    // pointer lasts only until then.
    if (!preview_ || preview_->id != id) preview_ = std::make_unique<CItem>(id, kItemBag);
    return preview_.get();
}

int ItemMgr::GetDisplayId(int id) const {
    const uint8_t* d = FindItemDesc(id);
    const int32_t display = d ? RecI32(d, itemdesc::kIcon) : 0;
    // An icon field of 0 and a missing record both fall back to the item's own id.
    return display ? display : id;
}

void ItemMgr::SetShortcut(int slot, int sourceContainer, int id) {
    CItemContainer* bar = GetContainer(0);
    if (!bar) return;
    const bool skill = IsSkillKind(sourceContainer);
    // A skill must be known to the skill manager and an item must have a description; otherwise
    // the slot keeps what it had.
    if (skill ? !(g_pSkillMgr && g_pSkillMgr->FindSkill(id)) : !FindItemDesc(id)) return;
    // The total is 64-bit while an item's count is an int, so it is capped rather than cut off.
    const int count = skill ? 1 : static_cast<int>(std::min<int64_t>(CountItem(sourceContainer, id), INT32_MAX));
    CItem* it = bar->PutAt(slot, CItem::MakeShortcut(id, sourceContainer));
    if (!it) return;
    it->count = count;
    // An item the bag no longer holds is linked to slot 0, because FindItem's -1 is not a slot.
    it->LinkSource(sourceContainer, skill ? 0 : std::max(FindItem(sourceContainer, id), 0));
}

void ItemMgr::RemoveShortcut(int slot) {
    if (CItemContainer* bar = GetContainer(0)) bar->RemoveAt(slot);
}

// Recounts item shortcuts from their source container. Skill shortcuts keep their count, and an
// item that has run out stays on the bar with 0.
void ItemMgr::RefreshShortcutCounts() {
    CItemContainer* bar = GetContainer(0);
    if (!bar) return;
    for (int i = 0; i < bar->GetCapacity(); ++i) {
        CItem* it = bar->GetAt(i);
        if (it && !IsSkillKind(it->sourceContainer))
            it->count = static_cast<int>(std::min<int64_t>(CountItem(it->sourceContainer, it->id), INT32_MAX));
    }
}

// Adds a dialog's amounts to the bag slots they came from. Two rows of 5 and 3 from one slot
// reserve 8 there.
void ItemMgr::ReserveFrom(int container) {
    const CItemContainer* c = GetContainer(container);
    if (!c) return;
    for (int i = 0; i < c->GetCapacity(); ++i) {
        const CItem* it = c->GetAt(i);
        if (!it || it->sourceContainer < 1 || it->sourceContainer > 3) continue;
        if (CItemContainer* src = GetContainer(it->sourceContainer)) src->AddReserved(it->sourceSlot, it->count);
    }
}

void ItemMgr::RefreshBags() {
    // Clearing comes first because ReserveFrom only adds; without it, each refresh would count the
    // open dialogs again.
    for (int c = 1; c <= 3; ++c)
        if (CItemContainer* k = GetContainer(c)) k->ClearReserved();
    struct Dialog {
        int query, container;
    };
    // Each pair is a global query and the container whose rows count while that query answers
    // true.
    static const Dialog kDialogs[] = {{3, 14}, {8, 26}, {9, 28}, {5, 12}, {7, 23}};
    // A buying stall being set up lists what the player will buy: its rows
    // stand for no bag item, so they take nothing from the bags.
    const NpcInteract* n = g_pGameData ? &g_pGameData->npcInteract() : nullptr;
    const bool buyingStall = n && n->state == 7 && n->param == 1;
    for (const Dialog& d : kDialogs)
        if (GameEvents().GetGlobalQuery(d.query) && !(d.container == 23 && buyingStall)) ReserveFrom(d.container);
}

// Hands out the present value and then advances, going from kSerialLast back to kSerialFirst. The
// result is always within that range.
int ItemMgr::NextSerial() {
    const int v = serial_;
    serial_ = serial_ >= kSerialLast || serial_ < kSerialFirst ? kSerialFirst : serial_ + 1;
    return v < kSerialFirst || v > kSerialLast ? kSerialFirst : v;
}

// The id alone picks the bag, whether or not the item is held. An id of no known type returns 0
// and leaves both outputs untouched; a known item that is not held also returns 0, but sets the
// container and gives slot -1.
int64_t ItemMgr::LocateItem(int id, int* container, int* slot) const {
    if (id <= 0) return 0;
    int c;
    if (id == kPetItemId)
        c = 24;
    else if (::IsItemType(kItemWeapon, id) || ::IsItemType(kItemArmor, id))
        c = 3;
    else if (::IsItemType(kItemCollectible, id))
        c = 2;
    else if (::IsItemType(kItemConsumable, id))
        c = 1;
    else
        return 0;
    if (container) *container = c;
    if (slot) *slot = GetContainer(c) ? FindItem(c, id) : -1;
    return CountItem(c, id);
}

// Tells whether the bags could take the contents of listContainer together with count units of id.
// It works on copies of the slot counts and moves nothing, but a failure shows a message box, so
// it should not be used as a silent query.
bool ItemMgr::CheckBagSpace(int listContainer, int id, int count) {
    static const char kPetFull[] = "宠物栏空间不足，无法添加更多物品！";
    static const char kEquipFull[] = "装备栏空间不足，无法添加更多物品！";
    static const char kCollectFull[] = "收集品栏空间不足，无法添加更多物品！";
    static const char kConsumeFull[] = "消耗品栏空间不足，无法添加更多物品！";
    auto capOf = [this](int c) -> int64_t { return GetContainer(c) ? GetContainer(c)->GetCapacity() : 0; };
    auto usedOf = [this](int c) -> int64_t { return GetContainer(c) ? GetContainer(c)->CountFilled() : 0; };
    // Indexed by container number, so it must reach 24, the pet container.
    int64_t used[25] = {};
    for (int c : {24, 3, 2, 1}) used[c] = usedOf(c);
    // Whether `total` units of a stackable (or not) item fit into its bag, next
    // to the slots the bag already gives other ids.
    auto fitsInBag = [&](int bag, int itemId, bool stackable, int64_t total, int64_t* newUsed) {
        const CItemContainer* b = GetContainer(bag);
        // The stacks the bag already has of this item are taken out and counted anew with the
        // added units. With 10 used slots, 2 of them this item, and a total of 700, need is 3 and
        // the result 11.
        const int64_t stacks = b ? b->CountStacks(itemId) : 0;
        const int64_t need = stackable ? CeilDiv(total, kStackLimit) : total;
        *newUsed = used[bag] - stacks + need;
        return *newUsed <= capOf(bag);
    };
    int64_t extra = 0;
    if (const CItemContainer* list = GetContainer(listContainer)) {
        std::vector<int> seen;
        for (int i = 0; i < list->GetCapacity(); ++i) {
            const CItem* it = list->GetAt(i);
            if (!it) continue;
            const bool cc = it->IsCollectible() || it->IsConsumable();
            if (it->IsStackable() && cc) {
                // CountItem below sums the whole list, so a stackable id may be handled only at
                // its first row.
                if (std::find(seen.begin(), seen.end(), it->id) != seen.end()) continue;
                seen.push_back(it->id);
                if (id != 0 && count != 0 && it->id == id) {
                    // Units of the requested id wait for the final check, so that both amounts are
                    // rounded up to stacks together. With 100 held, 100 listed and 150 requested,
                    // 350 units need 2 stacks.
                    extra = list->CountItem(id);
                    continue;
                }
            }
            if (it->IsPet()) {
                if (used[24] >= capOf(24)) return BagFail(kPetFull);
                used[24] += it->count;
            } else if (it->IsEquipment()) {
                if (used[3] >= capOf(3)) return BagFail(kEquipFull);
                used[3] += it->count;
            } else if (cc) {
                const int bag = it->IsCollectible() ? 2 : 1;
                const int64_t adding = it->IsStackable() ? list->CountItem(it->id) : it->count;
                int64_t newUsed = 0;
                if (!fitsInBag(bag, it->id, it->IsStackable(), CountItem(bag, it->id) + adding, &newUsed))
                    return BagFail(bag == 2 ? kCollectFull : kConsumeFull);
                // Later rows are checked against the slots that earlier rows would already have
                // taken.
                used[bag] = newUsed;
            }
        }
    }
    // An id or count of 0 asks about the list alone.
    if (id == 0 || count == 0) return true;
    const int64_t units = static_cast<int64_t>(count) + extra;
    if (id == kPetItemId) return capOf(24) >= units + used[24] ? true : BagFail(kPetFull);
    if (::IsItemType(kItemWeapon, id) || ::IsItemType(kItemArmor, id))
        return capOf(3) >= units + used[3] ? true : BagFail(kEquipFull);
    const bool collectible = ::IsItemType(kItemCollectible, id);
    // An id of none of these types has no bag to check here, so it passes.
    if (!collectible && !::IsItemType(kItemConsumable, id)) return true;
    const uint8_t* desc = FindItemDesc(id);
    if (!desc) return BagFail("物品不存在，无法添加该物品！");
    const int bag = collectible ? 2 : 1;
    int64_t newUsed = 0;
    if (!fitsInBag(bag, id, desc[itemdesc::kStackable] != 0, CountItem(bag, id) + units, &newUsed))
        return BagFail(collectible ? kCollectFull : kConsumeFull);
    return true;
}

void ItemMgr::TickExpiry(int ms) {
    // Time is gathered even during a pause, so the next pass comes on the first tick after it
    // ends. The cap keeps the sum within an int32.
    expiryAccum_ = std::min<int64_t>(expiryAccum_ + std::max(ms, 0), INT32_MAX);
    if (expiryPause_ > 0) {
        expiryPause_ = static_cast<int32_t>(std::max<int64_t>(int64_t{expiryPause_} - ms, 0));
        return;
    }
    if (expiryAccum_ < 1000) return;
    expiryAccum_ = 0;
    const int64_t now = WorldNotices().GetServerSeconds();
    // Only the consumable and collectible bags are read, because equipment may hold socket entries
    // in the bytes of this expiry.
    for (int bag : {1, 2}) {
        const CItemContainer* c = GetContainer(bag);
        if (!c) continue;
        for (int i = 0; i < c->GetCapacity(); ++i) {
            const CItem* it = c->GetAt(i);
            const int32_t expiry = it ? it->AttribI32(itemattr::kExpiry) : 0;
            if (!expiry) continue;
            const int64_t left = expiry - now;
            // Passes are about a second apart, so a window of two whole seconds is normally hit
            // even when one pass comes late.
            if (left < 29 || left > 30) continue;
            // Four seconds without a pass carry the item beyond the window, so it is not announced
            // twice. The timed locks below also wait during that time.
            expiryPause_ = 4000;
            char text[256];
            SafeSprintf(text, sizeof text, "您的物品栏中有\"%s\"在30秒后即将到期!", RecItemName(it->Record()).c_str());
            WorldNotices().PostChatMsg(1307, text);
            return;
        }
    }
    for (int container : {3, 5, 24, 7}) {
        CItemContainer* c = GetContainer(container);
        if (!c) continue;
        for (int i = 0; i < c->GetCapacity(); ++i) {
            CItem* it = c->GetAt(i);
            if (!it) continue;
            int at = -1;
            // Equipment and pets keep the end time at different offsets, 96 and 89; other items
            // are skipped.
            if (it->IsEquipment())
                at = itemattr::kEquipExpiry;
            else if (it->IsPet())
                at = itemattr::kPetExpiry;
            if (at < 0) continue;
            // -1: the item takes no timed lock; 0: none runs.
            const int32_t expiry = it->AttribI32(at);
            if (expiry <= 0 || expiry > now) continue;
            // Zeroing the time makes later passes skip this item, so its end is reported once.
            bytes::StoreLe32(it->MutableAttribs() + at, 0);
            GameEvents().RefreshItemSlot(container, i, 255);
            // The server hears that the lock ran out (the property lock lets this one pass).
            Requests().CmdLockItemOnTime(container, i, kTimedLockEnded);
        }
    }
}

void ItemMgr::SetRecipeSelection(int mode, int a, int index, int b) {
    recipeMode_ = mode;
    recipeA_ = a;
    recipeIndex_ = index;
    recipeB_ = b;
}

// Clears the choices left by the previous panel, which share these fields with the recipe
// selection.
void ItemMgr::OpenServicePanel(int kind, int value) {
    SetRecipeSelection(kind, 0, 0, 0);
    serviceValue_ = value;
}

// The category picks the recipe class (mode 3) or the equipment kind (mode
// 4), the refine level a record's level and the level its value.
int ItemMgr::GetComposeSelection(int listKind) const {
    switch (listKind) {
    // List kinds 0 and 1 share one field, so setting either changes both.
    case 0: case 1: return recipeIndex_;
    case 2: return recipeB_;
    case 3: return recipeA_;
    default: return 0;
    }
}

// Writes the field that GetComposeSelection reads for the same kind, so the two switches must
// change together. An unknown kind is ignored.
void ItemMgr::SetComposeSelection(int listKind, int value) {
    switch (listKind) {
    case 0: case 1: recipeIndex_ = value; break;
    case 2: recipeB_ = value; break;
    case 3: recipeA_ = value; break;
    default: break;
    }
}

CItem* ItemMgr::SelectPet(int slot) {
    // Every negative slot is stored as -1, meaning no selection. An empty slot is still
    // remembered, although the call then returns nullptr.
    selectedPet_ = slot < 0 ? -1 : slot;
    return GetSelectedPet();
}

// The selection is a slot number, not a pet. Looking it up at each call avoids a stale pointer,
// but the answer changes if another pet takes that slot.
CItem* ItemMgr::GetSelectedPet() const { return selectedPet_ < 0 ? nullptr : GetItem(24, selectedPet_); }
