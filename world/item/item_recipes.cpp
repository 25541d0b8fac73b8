// Recipe lists of the combining, refining and inlaying panels, the inlay
// helpers and the selected pet.
#include <algorithm>

#include "core/log.h"
#include "core/res_table.h"
#include "world/game_event.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/item/item_tables.h"

namespace {

namespace recipe {
// Fills container 15 with recipe lines taken from the combine, refine and enchase tables, and
// container 14 with the materials of one recipe. One builder picks records by held materials or by
// a key, the other by the panel's selection. Both empty container 15 before they scan, and lines
// are made through a RecipeScan that carries the material counts and slots of the current record.
// Records are read at fixed byte offsets, and a line keeps a pointer into its table, so the tables
// must outlive the lines.
constexpr int kLevel = 0;      // int8
constexpr int kKind = 1;       // int8
constexpr int kValue = 2;      // int16
constexpr int kBonus = 8;      // int32
constexpr int kResult = 12;    // uint16
constexpr int kClass = 14;     // uint16
constexpr int kKey = 28;       // int8
constexpr int kMaterials = 30; // 5 x {uint16 id, int16 count}
constexpr int kGroup = 70;     // int32
}  // namespace recipe

constexpr int kRecipeContainer = 15;
constexpr int kMaterialContainer = 14;
// Indexed by the selection index 0..17. The value 16 occurs twice, at index 4 and index 17, so the
// index is needed as well as the value to tell which matching rule applies.
constexpr int kMode4Kinds[18] = {1, 2, 4, 8, 16, 32, 102, 106, 109, 108, 110, 101, 103, 107, 105, 14, 15, 16};
// Flag byte of each equipment class 0..16.
constexpr int kClassFlagBytes[17] = {123, 124, 125, 117, 118, 119, 120, 121, 122, 126, 127, 128, 129, 130, 131, 134, 135};

int RecKind(const uint8_t* r) { return static_cast<int8_t>(r[recipe::kKind]); }
int RecLevel(const uint8_t* r) { return static_cast<int8_t>(r[recipe::kLevel]); }

// Counts the non-zero ids over all five entries, so a gap between materials does not end the
// count.
int MaterialCount(const uint8_t* r) {
    int n = 0;
    for (int m = 0; m < 5; ++m) n += RecU16(r, recipe::kMaterials + 4 * m) != 0;
    return n;
}

struct Source {
    const CResTable* table;
    bool inlay;
};

}  // namespace

// The record is borrowed, not copied.
CRecipeItem::CRecipeItem(int itemId, const uint8_t* rec, int size, bool isInlay)
    : CItem(itemId, kItemDialog4), recipe(rec), recipeSize(size), inlay(isInlay) {
    count = 1;
}

// The size check covers the four ids, bytes 16 to 23, so a record under 24 bytes reads as having
// no tool.
int32_t CRecipeItem::FirstTool() const {
    if (!recipe || recipeSize < recipefield::kTools + 2 * recipefield::kToolCount) return 0;
    for (int t = 0; t < recipefield::kToolCount; ++t)
        if (const int32_t tool = RecU16(recipe, recipefield::kTools + 2 * t)) return tool;
    return 0;
}

struct ItemMgr::RecipeScan {
    CItemContainer* out;
    int added = 0;
    int32_t counts[8] = {};
    int32_t slots[8] = {};
    // The count and slot arrays are copied into the line, which lets the caller refill them for
    // the next record.
    void Add(int id, int sourceContainer, int sourceSlot, const uint8_t* rec, int size, bool inlay) {
        const int slot = out->FindFreeSlot();
        if (slot < 0) return;  // a full list skips the line
        auto item = std::make_unique<CRecipeItem>(id, rec, size, inlay);
        item->sourceContainer = sourceContainer;
        item->sourceSlot = sourceSlot;
        std::copy(std::begin(counts), std::end(counts), item->materialCounts);
        std::copy(std::begin(slots), std::end(slots), item->materialSlots);
        out->PutAt(slot, std::move(item));
        ++added;
    }
};

int ItemMgr::RebuildRecipeList() {
    return BuildRecipeListFromSelection(recipeMode_, recipeIndex_, recipeA_, recipeB_);
}

int ItemMgr::BuildRecipeListFromSelection(int mode, int index, int a, int b) {
    CItemContainer* out = GetContainer(kRecipeContainer);
    // Another mode returns before the clearing, so the list keeps its lines.
    if (!out || (mode != 3 && mode != 4)) return 0;
    out->ClearRange(0, out->GetCapacity());
    RecipeScan scan{out};
    const Tables& t = *tables_;
    const Source sources[] = {{mode == 3 ? t.combine.get() : t.refine.get(), false},
                              {mode == 4 ? t.enchase.get() : nullptr, true}};
    int k = 0;
    if (mode == 4) {
        if (index < 0 || index >= 18) return 0;
        k = kMode4Kinds[index];
    }
    for (const Source& s : sources) {
        if (!s.table) continue;
        for (int i = 0; i < s.table->count; ++i) {
            const uint8_t* r = static_cast<const uint8_t*>(s.table->GetAt(i));
            if (mode == 3) {
                const int cls = RecU16(r, recipe::kClass);
                // The class is read unsigned, so the -1 of an index outside 0..2 matches no record
                // and the list stays empty.
                const int want = index == 0 ? 11004 : index == 1 ? 11005 : index == 2 ? 0 : -1;
                if (cls == want) scan.Add(RecU16(r, recipe::kResult), 0, 0, r, s.table->recordSize, s.inlay);
                continue;
            }
            bool match;
            // Kinds 14 to 16 at indexes 15 to 17 are stored 100 higher, with values from 10. Index
            // 17 with b = 1 looks for kind 116 and value 11, while index 4, also 16, looks for
            // kind 16 and value 2.
            if (k < 14 || k >= 20 || index == 4) {
                match = RecKind(r) == k && RecLevel(r) == a && RecI16(r, recipe::kValue) == b + 1;
            } else {
                // A b above 2 falls back to 0, which gives value 10.
                const int bb = b > 2 ? 0 : b;
                match = RecKind(r) == k + 100 && RecLevel(r) == a && RecI16(r, recipe::kValue) == bb + 10;
            }
            if (match) {
                // Mode 4 adds no line: the first match goes to the material container and ends the
                // scan, so the result is 0.
                ShowRecipeMaterials(r);
                return scan.added;
            }
        }
    }
    return scan.added;
}

void ItemMgr::ListEquipment(const uint8_t* r, int size, bool inlay, RecipeScan& scan) {
    const CItemContainer* bag = GetContainer(3);
    if (!bag) return;
    const int rkind = RecKind(r);
    for (int i = 0; i < bag->GetCapacity(); ++i) {
        const CItem* it = bag->GetAt(i);
        if (!it) continue;
        // A negative state value excludes an item, except a pet that is not equipment.
        if ((it->IsEquipment() || !it->IsPet()) && it->GetStateValue() < 0) continue;
        const int level = inlay ? it->GetInlayCount() : it->GetRefineLevel();
        const int max = inlay ? it->GetInlayMax() : it->GetRefineMax();
        // The record must be for the item's present level, and that level must be below its
        // maximum: an item at 3 of 3 is skipped even if a level 3 record exists.
        if (level >= max || level != RecLevel(r)) continue;
        if (it->GetIconVariant() != RecI16(r, recipe::kValue)) continue;
        const int ikind = it->GetPositionCode();
        // Record kinds 14 to 19 stand two above the item's position code, so kind 16 takes code
        // 14. Code 13 is compared unshifted.
        const bool same = rkind < 14 || rkind >= 20 || ikind == 13;
        if (same ? ikind != rkind : rkind != ikind + 2) continue;
        // The line remembers bag slot i as its source. One item gets a line for each record that
        // fits it.
        scan.Add(it->id, 3, i, r, size, inlay);
    }
}

// Modes 0 and 3 read the combine table, 1 and 4 the refine and enchase tables. Modes 0 and 1
// require the materials to be held, and mode 0 also the group a. Modes 3 and 4 compare the key and
// look up no materials.
int ItemMgr::BuildRecipeList(int mode, int key, int a) {
    CItemContainer* out = GetContainer(kRecipeContainer);
    if (!out) return 0;
    // A panel that lists nothing (the inlay's mode 2) shows no recipe of the one before.
    out->ClearRange(0, out->GetCapacity());
    if (mode < 0 || mode > 4 || mode == 2) return 0;
    RecipeScan scan{out};
    const Tables& t = *tables_;
    const bool combine = mode == 0 || mode == 3;
    const Source sources[] = {{combine ? t.combine.get() : t.refine.get(), false},
                              {combine ? nullptr : t.enchase.get(), true}};
    for (const Source& s : sources) {
        if (!s.table) continue;
        for (int i = 0; i < s.table->count; ++i) {
            const uint8_t* r = static_cast<const uint8_t*>(s.table->GetAt(i));
            std::fill(std::begin(scan.counts), std::end(scan.counts), 0);
            // Reset for each record, or a line would carry the previous record's slots; -1 marks a
            // material that was not looked up.
            std::fill(std::begin(scan.slots), std::end(scan.slots), -1);
            if (mode == 0 && RecI32(r, recipe::kGroup) != a) continue;
            if (mode == 0 || mode == 1) {
                bool enough = true;
                for (int m = 0; m < 5; ++m) {
                    const int id = RecU16(r, recipe::kMaterials + 4 * m);
                    if (!id) continue;
                    int container = 0, slot = -1;
                    const int64_t held = LocateItem(id, &container, &slot);
                    // The held amount is 64-bit and is capped to fit the line's 32-bit count. The
                    // comparison below uses the uncapped number.
                    scan.counts[m] = static_cast<int32_t>(std::min<int64_t>(held, INT32_MAX));
                    scan.slots[m] = slot;
                    if (held < RecI16(r, recipe::kMaterials + 4 * m + 2)) enough = false;
                }
                if (!enough) continue;
                if (mode == 0)
                    scan.Add(RecU16(r, recipe::kResult), 0, 0, r, s.table->recordSize, s.inlay);
                else
                    ListEquipment(r, s.table->recordSize, s.inlay, scan);
                continue;
            }
            // Enchase records skip the key test, so mode 4 offers them whatever the key.
            if (!s.inlay && static_cast<int8_t>(r[recipe::kKey]) != key) continue;
            if (mode == 3)
                scan.Add(RecU16(r, recipe::kResult), 0, 0, r, s.table->recordSize, s.inlay);
            else
                ListEquipment(r, s.table->recordSize, s.inlay, scan);
        }
    }
    return scan.added;
}

// Shows the amounts the recipe needs, not those held. A null record leaves the old materials in
// place and sends no event.
void ItemMgr::ShowRecipeMaterials(const uint8_t* r) {
    CItemContainer* c = GetContainer(kMaterialContainer);
    if (!c || !r) return;
    c->ClearRange(0, c->GetCapacity());
    for (int m = 0; m < 5; ++m) {
        const int id = RecU16(r, recipe::kMaterials + 4 * m);
        if (id) c->AddToFirstFree(id, kItemBag, RecI16(r, recipe::kMaterials + 4 * m + 2));
    }
    DispatchGameEvent(1243, MaterialCount(r), 0);
}

// Maps position codes to classes 0..16, the index range of kClassFlagBytes. Codes 1 to 3 give 0 to
// 2, and 5 to 12 give 9 to 16. Codes 4 and 13 take the lowest set bit of the low six: flags 12
// have bit 2 lowest, giving class 5.
int ItemMgr::GetEquipClass(const CItem& item) {
    const int type = item.GetPositionCode();
    if (type >= 1 && type <= 3) return type - 1;
    if (type == 4 || type == 13) {
        const int flags = item.GetIconVariant();
        for (int bit = 0; bit < 6; ++bit)
            if (flags & (1 << bit)) return 3 + bit;
        return -1;
    }
    if (type >= 5 && type <= 12) return type + 4;
    return -1;
}

bool ItemMgr::IsClassAllowed(int equipClass, const uint8_t* record, int recordSize) {
    // The class flags lie past the 74 bytes every recipe record has.
    if (!record || equipClass < 0 || equipClass > 16 || recordSize < 136) return false;
    return record[kClassFlagBytes[equipClass]] == 1;
}

// With five holes, ordinary equipment reads entry 5 of list 0, flown-up equipment entry 2 of list
// 1.
int ItemMgr::GetEnchaseLevel(const CItem& item) {
    const int n = item.GetInlayCount();
    // Flown-up equipment (a mark of its own state word, not of its kind) has
    // its gem holes from entry 3 on, and a level list of its own.
    if (item.GetStateValue() & itemattr::kStateFlownUp) return n <= 3 ? 0 : item.GetLevelListByte(1, n - 3);
    return n <= 0 ? 0 : item.GetLevelListByte(0, n);
}

// The first enchase record with the item's position code and enchase level decides; no match gives
// 0.
int ItemMgr::GetEnchaseBonus(const CItem& item) const {
    if (item.GetInlayCount() <= 0) return 0;
    const CResTable* t = tables_->enchase.get();
    if (!t) return 0;
    const int level = GetEnchaseLevel(item);
    for (int i = 0; i < t->count; ++i) {
        const uint8_t* r = static_cast<const uint8_t*>(t->GetAt(i));
        if (RecKind(r) == item.GetPositionCode() && RecLevel(r) == level) return RecI32(r, recipe::kBonus);
    }
    return 0;
}
