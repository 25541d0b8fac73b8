/*
 * Gives the pet modules typed access to a pet item's raw attribute block and null-tolerant lookups
 * of items in containers. A PetView takes the block pointer from the item once and decodes a field
 * at each call, so nothing is cached. The lookups build on each other: PetAt goes through ItemAt,
 * which goes through Container, and a missing manager, container or item comes out as null.
 */
#include "features/pets/pet_data.h"

#include "core/byte_reader.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"

namespace pets {

// Keeps only the pointer that Attribs() returned, so a view must not be held after its item is
// replaced or freed.
PetView::PetView(const CItem* item) : block_(item ? item->Attribs() : nullptr) {}

namespace {
int32_t I32(const uint8_t* b, int at) { return b ? bytes::LoadLeI32(b + at) : 0; }
int U8(const uint8_t* b, int at) { return b ? b[at] : 0; }
}  // namespace

int32_t PetView::monster() const { return I32(block_, petrec::kTemplate); }
int PetView::level() const { return U8(block_, petrec::kLevel); }
int PetView::hunger() const { return U8(block_, petrec::kHunger); }
int PetView::trust() const { return U8(block_, petrec::kTrust); }
int32_t PetView::curLife() const { return I32(block_, kCurLife); }
int32_t PetView::maxLife() const { return I32(block_, kMaxLife); }
int32_t PetView::curMana() const { return I32(block_, kCurMana); }
int32_t PetView::maxMana() const { return I32(block_, kMaxMana); }
bool PetView::unhatched() const { return U8(block_, petrec::kUnhatched) != 0; }
bool PetView::divine() const { return U8(block_, petrec::kDivine) != 0; }
int32_t PetView::identity1() const { return I32(block_, kIdentity1); }
int32_t PetView::identity2() const { return I32(block_, kIdentity2); }

std::string PetView::name() const {
    if (!block_) return std::string();
    return std::string(reinterpret_cast<const char*>(block_ + petrec::kName),
                       RecTextLen(block_, petrec::kName, petrec::kNameSize));
}

PetBonus PetView::bonus(int i) const {
    PetBonus b;
    if (!block_ || i < 0 || i >= kBonusCount) return b;
    // Entries are packed back to back: type at byte 0, value at 2, quality at 4. The int16_t casts
    // keep the sign, so bytes FF FF read as -1.
    const uint8_t* e = block_ + kBonus + i * kBonusSize;
    b.type = static_cast<int16_t>(bytes::LoadLe16(e));
    b.value = static_cast<int16_t>(bytes::LoadLe16(e + 2));
    b.quality = e[4];
    return b;
}

CItemContainer* Container(int index) { return g_pItemMgr ? g_pItemMgr->GetContainer(index) : nullptr; }

CItem* ItemAt(int container, int slot) {
    CItemContainer* c = Container(container);
    return c ? c->GetAt(slot) : nullptr;
}

CItem* PetAt(int slot) {
    CItem* item = ItemAt(kPetBag, slot);
    // Other modules read the block as a pet record, so an item of another kind is turned into null
    // here.
    return item && item->IsPet() ? item : nullptr;
}

}  // namespace pets
