#pragma once
// What the pet modules read of a pet item's 138-byte block and the pet
// containers they work on. The block's layout is the pet record's
// (net/world/pet_records.h), which pins every field's bytes.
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
// The two identity words and the bonus attributes, where the record keeps them.
inline constexpr int kIdentity1 = petrec::kIdentity1, kIdentity2 = petrec::kIdentity2, kBonus = petrec::kBonus,
                     kBonusSize = petrec::kBonusSize, kBonusCount = petrec::kBonusCount;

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
