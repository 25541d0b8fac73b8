#pragma once
// The pet record of 138 bytes (the pet list of map entry, the pet container's
// items): its stats read into an attribute block, written back from one, and
// given to the pet's actor; and message 43's summon and put-away steps.
#include <cstdint>

#include "world/item/item_desc.h"

class Actor;
class CItem;
class CRPGAttrib;
class MsgBody;

namespace petrec {
inline constexpr int kSize = 138;
inline constexpr int kTemplate = 1, kLevel = 5, kSkillCount = 6, kSkills = 7, kMaxSkills = 8;
// Eleven i32 values, then byte pairs {high, low} of four 16-bit values, then
// the name the player gave the pet.
inline constexpr int kValues = 15, kPairs = 63, kName = 71, kNameSize = 16;
// The pet's own bytes after the name and the expiry (itemattr::kPetExpiry,
// 89..92): uint8 prefix index, hunger ("starve"), trust ("trust"), habit and
// gender; the second byte of STR, INT, VIT, AGI, SPI, DEX; uint16 free
// points; uint8 arousal count; int16 love-fruit and holy-fruit points; uint8
// awakening level (0..10) and holy state (0 and 1 not holy, 2 golden);
// uint8 unhatched and divine-attribute flags.
inline constexpr int kPrefix = 93, kHunger = 94, kTrust = 95, kHabit = 96, kGender = 97;
inline constexpr int kSecondBytes = 98, kSecondByteCount = 6;
inline constexpr int kFreePoints = 104, kArousal = 106, kLoveFruit = 107, kHolyFruit = 109;
inline constexpr int kAwakening = 111, kHolyState = 112, kUnhatched = 113, kDivine = 114;
// What the item rules ask of a pet egg: paid for, tradable whatever its
// trust, and precious (dropping it asks first).
inline constexpr int kPaid = 115, kTradeExempt = 116, kPrecious = 117;
// The pet's two identity words (the pet circle knows its pets by them),
// then its bonus attributes {i16 type, i16 value, u8 quality}: the record
// has room for two.
inline constexpr int kIdentity1 = 118, kIdentity2 = 122, kBonus = 126, kBonusSize = 5, kBonusCount = 2;
// The property lock's 16-bit word of the pet (bits 0x8000 and 0x4000), as
// an item's state word carries it: the record's closing 16-bit word, after
// its 34 32-bit words.
inline constexpr int kLockWord = 136;
static_assert(kName + kNameSize <= itemattr::kPetExpiry && itemattr::kPetExpiry + 4 <= kPrefix, "pet fields overlap");
static_assert(kSecondBytes + kSecondByteCount == kFreePoints && kHolyFruit + 2 == kAwakening && kDivine < kPaid,
              "pet fields overlap");
// Each field of the record's tail has bytes of its own, and they fill it.
static_assert(kPrecious + 1 == kIdentity1 && kIdentity1 + 4 == kIdentity2 && kIdentity2 + 4 == kBonus &&
                  kBonus + kBonusCount * kBonusSize == kLockWord && kLockWord + 2 == kSize && kLockWord == 34 * 4,
              "the pet record's tail overlaps or leaves a gap");
}  // namespace petrec

// The monster a pet egg holds: the key of the pet growth tables (every
// egg's own item id is the same pet item).
int32_t PetMonsterId(const CItem& pet);
// The record's stats into attributes (42, 58, 59, 61, 9, 45, 33..36, 43; 1, 3,
// 5, 7 from their byte pairs).
void PetRecordToAttribs(const uint8_t* record, CRPGAttrib& attributes);
// The same stats back into the record.
void CopyPetStats(uint8_t* record, const CRPGAttrib& attributes);
// The record's stats and the pet value (attribute 44) on the pet's actor.
void GivePetRecordToActor(const uint8_t* record, Actor& pet, int32_t petValue);
// A counted list {i16 count, 26-byte entries} of attribute changes.
int ApplyPetAttribList(CRPGAttrib& attributes, const MsgBody& list);
// The pet skill bar from the record's skill list (each byte a skill number
// above 13000); an empty list clears the bar.
void LoadPetSkillBar(const uint8_t* record);

// Message 43 operation 0, mode 1: the pet in slot comes out as the actor id
// at (x, y). Null when the slot holds no pet.
struct PetSummon {
    int slot = 0;
    int32_t actorId = 0, x = 0, y = 0;
    int direction = 0;
    int32_t modeValue = 0;
    int form = 0;
};
CItem* SummonPet(const PetSummon& s, const MsgBody& attribList);
// Message 43 operation 3: the selected pet takes the name (11 bytes at
// most, never half a character), and its actor with it.
void RenamePet(const char* name);
// Message 43 operation 0, other modes: the pet goes back (mode 2: it is
// given away, its item leaves the pet container).
void PutAwayPet(int mode);
