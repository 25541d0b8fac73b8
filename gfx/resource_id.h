#pragma once
// Resource ids of avatar, magic, item and map-object pictures and the paths of
// their files. An id is {number bits 0-15, kind bits 16-23, variant bits 24-31}.
#include <cstdint>

enum : int {
    kResKindObjectFirst = 1,
    kResKindObjectLast = 54,
    kResKindCloud = 47,      // object category never cut into tiles
    kResKindAnimation = 48,  // object category with frame times in DHConfig.ini
    kResKindOther = 99,
    kResKindNpc = 200,
    kResKindMagic = 201,
    kResKindItem = 202,
    kResKindNpcHair = 203,
    kResKindItemPic = 204,
    kResKindNpcEffect = 205,
    kResKindNpcTop = 206,
    kResKindCap = 210,
    kResKindWeaponLeftEffect = 217,
};

inline int ResourceKind(uint32_t id) { return static_cast<int>((id >> 16) & 0xFF); }
inline int ResourceNumber(uint32_t id) { return static_cast<int>(id & 0xFFFF); }
inline int ResourceVariant(uint32_t id) { return static_cast<int>(id >> 24); }

// number x 100 + variant for those kinds, the number alone otherwise.
int ResourceFileNumber(uint32_t id);
// A player's body number: 0..200 or 1000..2200.
bool IsPlayerBodyNumber(int number);

// Writes the picture's path (with '\' separators) through SafeSprintf.
void ResourcePath(uint32_t id, char* buffer, int size);
// The tile flag of the id's object category; 0 outside kinds 1-54.
int IsTileCategory(uint32_t id);
const char* ResourceKindFolder(uint32_t id);
// isBaseKind (when given) is set to 1 for kinds 1-54, 99, 200, 201, 202, 204.
const char* ResourceKindDisplayName(uint32_t id, int* isBaseKind);
// "____" for a variant outside 1-39.
const char* RegionCode(uint32_t id);
const char* RegionDisplayName(uint32_t id);
// "GM_FY_0032.gso" -> 0x01030020 (keys without regard to case); 0 when a part
// is missing or unknown.
uint32_t ParseObjectFileName(const char* name);

struct ObjectCategory {
    const char* key;
    const char* displayName;
    int tileFlag;
};
struct RegionInfo {
    const char* code;
    const char* displayName;
};
constexpr int kObjectCategoryCount = 54;
constexpr int kRegionCount = 39;
extern const ObjectCategory kObjectCategories[kObjectCategoryCount];
extern const RegionInfo kRegions[kRegionCount];
