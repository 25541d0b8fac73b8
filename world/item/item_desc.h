#pragma once
// Fields of the item description record (ov_desc.bin, 678 bytes) and of an
// item's per-instance attribute area, read at fixed little-endian offsets
// from records whose size was checked when the table loaded.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/byte_reader.h"

constexpr int kItemDescSize = 678;
constexpr int kSkillDescSize = 402;
constexpr int kItemAttribSize = 180;
constexpr int kStackLimit = 299;
constexpr int kItemFallbackId = 1001;
constexpr int kPetItemId = 3385;

namespace itemdesc {
constexpr int kId = 0;
constexpr int kName = 4;            // char[32]
constexpr int kAvatar = 36;         // char[20]
constexpr int kPicture = 56;        // int32
constexpr int kIcon = 60;           // int32, also the display id
constexpr int kPosition = 64;       // byte: position code, the class byte of recipes
constexpr int kIconVariant = 65;    // byte: also the value byte of recipes
constexpr int kEquipType = 66;      // byte; 'p' marks gems and cards
constexpr uint8_t kGemKindLetter = 'p';
constexpr int kStackable = 72;      // byte
constexpr int kWeight = 78;         // uint16
constexpr int kGroundLook = 84;     // uint16; 0: the icon
constexpr int kText = 86;           // char[512]
constexpr int kPrice = 598;         // int32
constexpr int kLevelList1 = 617;    // 8 bytes: inlay level by inlay count
constexpr int kLevelList2 = 625;    // 8 bytes: the same for bit-0x20 items
constexpr int kRefineMax = 633;     // byte
constexpr int kInlayMax = 634;      // byte

// Use and trade facts of the item, in bytes no other field takes.
constexpr int kSuit = 68;           // int32: the suit the piece belongs to
constexpr int kDroppable = 672;     // byte flags ...
constexpr int kTradable = 673;
constexpr int kPrecious = 674;
constexpr int kPaid = 675;
constexpr int kUnique = 676;        // bought once: never twice in a basket or cart
constexpr int kConsumable = 73;     // used up on use
constexpr int kUseOnPlayer = 74;    // used on another player picked next
constexpr int kUseOnMonster = 75;   // used on a monster picked next
constexpr int kBindable = 76;       // an instance may be bound (then it stays with its owner)
constexpr int kAlliancePkOnly = 77; // 1: only on the family alliance PK map
constexpr int kBookId = 80;         // uint16: the item book's record
constexpr int kUseRequirement = 82; // int16: what a consumable's user needs (attribute 133)
constexpr int kCastSkill = 602;     // uint16: the skill the item casts (0 none)
constexpr int kProfessionFlags = 604, kProfessionFlagCount = 11;  // a byte per profession 0..10
constexpr int kSexRule = 616;       // byte: 1 refuses female players, 2 male ones
constexpr int kAscension = 615;     // byte: attribute 68 the buyer needs
constexpr int kElement = 635;       // byte
constexpr int kValidFrom = 636;     // int32 server seconds, 0: always
constexpr int kValidUntil = 640;    // int32 server seconds, 0: always
constexpr int kCostumeIds = 644;    // two uint16
constexpr int kRefineLimit = 648;   // byte; 255 (-1): never refined
constexpr int kUpgrade = 649;       // int32: non-zero while the piece may still be upgraded
constexpr int kCardFit = 653;       // uint16 flags of the card slots it fits
constexpr int kWashEntries = 657;   // five uint16
constexpr int kWashEntryCount = 5;

inline bool Flag(const uint8_t* r, int at) { return r[at] != 0; }
inline int U8(const uint8_t* r, int at) { return r[at]; }

namespace layout {
struct Span {
    int at, size;
    constexpr bool Overlaps(Span o) const { return at < o.at + o.size && o.at < at + size; }
};
// Every field of the record, the feature services' (649, 655, 668-671) and
// the suit's too.
inline constexpr Span kFields[] = {
    {kId, 4}, {kName, 32}, {kAvatar, 20}, {kPicture, 4}, {kIcon, 4}, {kPosition, 1}, {kIconVariant, 1},
    {kEquipType, 1}, {kSuit, 4}, {kStackable, 1},
    {kConsumable, 1}, {kUseOnPlayer, 1}, {kUseOnMonster, 1}, {kBindable, 1}, {kAlliancePkOnly, 1}, {kWeight, 2},
    {kBookId, 2}, {kUseRequirement, 2}, {kGroundLook, 2}, {kText, 512}, {kPrice, 4}, {kCastSkill, 2}, {kProfessionFlags, kProfessionFlagCount},
    {kAscension, 1}, {kSexRule, 1}, {kLevelList1, 8}, {kLevelList2, 8}, {kRefineMax, 1}, {kInlayMax, 1},
    {kElement, 1}, {kValidFrom, 4}, {kValidUntil, 4}, {kCostumeIds, 4}, {kRefineLimit, 1}, {kUpgrade, 4},
    {kCardFit, 2}, {655, 2}, {kWashEntries, 2 * kWashEntryCount}, {668, 1}, {669, 1}, {670, 1}, {671, 1},
    {kDroppable, 1}, {kTradable, 1}, {kPrecious, 1}, {kPaid, 1}, {kUnique, 1}};
constexpr bool FieldsApart() {
    constexpr int n = sizeof kFields / sizeof kFields[0];
    for (int i = 0; i < n; ++i) {
        if (kFields[i].at < 0 || kFields[i].at + kFields[i].size > 678) return false;
        for (int j = i + 1; j < n; ++j)
            if (kFields[i].Overlaps(kFields[j])) return false;
    }
    return true;
}
static_assert(FieldsApart(), "description fields overlap");
}  // namespace layout
}  // namespace itemdesc

namespace itemattr {
constexpr int kPetUid = 0;       // int32
constexpr int kStateWord = 3;    // int16; negative excludes the item from recipes
constexpr int kRefineLevel = 9;  // int8
constexpr int kDurability = 10;  // uint16, then the maximum at 12
constexpr int kInlayCount = 14;  // int8
constexpr int kExpiry = 17;      // int32, server seconds
constexpr int kPetExpiry = 89;   // int32
constexpr int kLookId = 92;      // int32: the item whose look the equipment shows
constexpr int kEquipExpiry = 96; // int32
constexpr int kSigned137 = 137;  // int8
}  // namespace itemattr

inline int32_t RecI32(const uint8_t* r, int at) { return bytes::LoadLeI32(r + at); }
inline int16_t RecI16(const uint8_t* r, int at) { return static_cast<int16_t>(bytes::LoadLe16(r + at)); }
inline uint16_t RecU16(const uint8_t* r, int at) { return bytes::LoadLe16(r + at); }
// A text field of a record, cut at its width when it has no terminator.
inline size_t RecTextLen(const uint8_t* r, int at, int width) {
    return strnlen(reinterpret_cast<const char*>(r + at), static_cast<size_t>(width));
}
// The item's name: the record's 32-byte name field up to its terminator.
inline std::string RecItemName(const uint8_t* r) {
    return std::string(reinterpret_cast<const char*>(r + itemdesc::kName), RecTextLen(r, itemdesc::kName, 32));
}
