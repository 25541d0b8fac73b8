#pragma once
// What the pet modules read of a pet item's 138-byte block and the pet
// containers they work on. The block's layout beside these fields belongs
// to the pet record (net/world/pet_records.h); the circle's identity words
// and bonus attributes sit in the block's tail that record leaves free.
#include <cstdint>
#include <string>

#include "net/world/pet_records.h"

class CItem;
class CItemContainer;

namespace pets {

inline constexpr int kBag = 1, kEquipBag = 3, kPetBag = 24, kWakeList = 29, kArousal = 42;
inline constexpr int kPetSlots = 10;
inline constexpr int kBlockSize = petrec::kSize;
// Current and maximum life and mana: the 7th..10th of the record's values.
inline constexpr int kCurLife = petrec::kValues + 6 * 4, kMaxLife = petrec::kValues + 7 * 4;
inline constexpr int kCurMana = petrec::kValues + 8 * 4, kMaxMana = petrec::kValues + 9 * 4;
// The two identity words, then the bonus attributes {i16 type, i16 value,
// u8 quality}: the block's free tail holds two of them.
inline constexpr int kIdentity1 = 118, kIdentity2 = 122, kBonus = 126, kBonusSize = 5, kBonusCount = 2;
static_assert(petrec::kPrecious < kIdentity1 && kBonus + kBonusCount * kBonusSize <= kBlockSize);

struct PetBonus {
    int16_t type = 0, value = 0;
    uint8_t quality = 0;
};

// A read-only view of a pet item's block; every field of a null item is 0.
class PetView {
public:
    explicit PetView(const CItem* item);
    bool valid() const { return block_ != nullptr; }
    int32_t monster() const;
    int level() const;
    int hunger() const;
    int trust() const;
    int32_t curLife() const, maxLife() const, curMana() const, maxMana() const;
    bool unhatched() const;
    bool divine() const;
    std::string name() const;
    int32_t identity1() const, identity2() const;
    PetBonus bonus(int i) const;  // 0 .. kBonusCount-1; others read as none

private:
    const uint8_t* block_;
};

CItemContainer* Container(int index);
CItem* ItemAt(int container, int slot);
// The pet item in a slot of the pet bag (null for an empty slot or a non-pet).
CItem* PetAt(int slot);

}  // namespace pets
