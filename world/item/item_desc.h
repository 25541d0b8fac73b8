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
