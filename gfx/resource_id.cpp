/*
 * Maps packed resource ids to file paths, folders and display names, and object file names back to
 * ids. The kind byte decides: object kinds index kObjectCategories, others are looked up in
 * kKinds, and a kind found in neither yields the "____" placeholder, not an error. For object
 * kinds the variant selects the region in the path. ParseObjectFileName reverses the file-name
 * part of ResourcePath for object kinds only.
 */
#include "gfx/resource_id.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/avatar_id.h"
#include "core/text_util.h"

namespace {

constexpr const char* kNoName = "____";

bool IsObjectKind(int kind) { return kind >= kResKindObjectFirst && kind <= kResKindObjectLast; }

// ResourcePath uses format directly as its printf format, so it must take the folder, the folder
// again and an int, in that order.
struct KindRow {
    int kind;
    const char* folder;
    const char* format;
    const char* displayName;  // null: none
};

// Kinds outside the object categories. Each format takes the folder twice.
constexpr KindRow kKinds[] = {
    {kResKindOther, "other", "object\\%s\\%s%04d.gso", "其他"},
    {200, "npc", "avatar\\%s\\%s%04d.gsn", "NPC"},
    {201, "magic", "magic\\%s\\%s%04d.gso", "法术"},
    {202, "item", "item\\%s\\%s%04d.gso", "道具"},
    {203, "npc", "avatar\\%s\\%s%04dh.gsn", "NPC头发"},
    {204, "itempic", "item\\%s\\%s%04d.gso", "道具图片"},
    {205, "npc", "avatar\\%s\\%s%04de.gsn", "NPC特效"},
    {206, "npc", "avatar\\%s\\%s%04dt.gsn", "骑宠的顶层"},
    {210, "cap", "avatar\\%s\\%s%04d.gsn", nullptr},
    {211, "face", "avatar\\%s\\%s%04d.gsn", nullptr},
    {212, "head", "avatar\\%s\\%s%04d.gsn", nullptr},
    {213, "backpack", "avatar\\%s\\%s%04d.gsn", nullptr},
    {214, "weaponl", "avatar\\%s\\%s%04d.gsn", nullptr},
    {215, "weaponr", "avatar\\%s\\%s%04d.gsn", nullptr},
    {216, "weaponr", "avatar\\%s\\%s%04de.gsn", nullptr},
    {217, "weaponl", "avatar\\%s\\%s%04de.gsn", nullptr},
};

const KindRow* FindKind(int kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// a is a slice of n characters without a terminator of its own, so the lengths must match first;
// otherwise a mere prefix could pass.
bool EqualNoCase(const char* a, size_t n, const char* b) {
    if (std::strlen(b) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

int ResourceFileNumber(uint32_t id) {
    // Number 12 with variant 3 gives 1203.
    if (IsHundredsAvatarKind(ResourceKind(id))) return ResourceNumber(id) * 100 + ResourceVariant(id);
    return ResourceNumber(id);
}

bool IsPlayerBodyNumber(int number) { return (number >= 0 && number <= 200) || (number >= 1000 && number <= 2200); }

void ResourcePath(uint32_t id, char* buffer, int size) {
    const int kind = ResourceKind(id);
    const int number = ResourceFileNumber(id);
    if (IsObjectKind(kind)) {
        // Object kinds count from 1 and the table from 0: id 0x01030020 takes row 2, the first
        // region and number 0032.
        const char* folder = kObjectCategories[kind - 1].key;
        SafeSprintf(buffer, size, "object\\%s\\%s_%s_%04d.gso", folder, folder, RegionCode(id), number);
        return;
    }
    // A magic id with variant 0 falls through to its kKinds row, whose path has no two-digit
    // suffix.
    if (kind == kResKindMagic && ResourceVariant(id) != 0) {
        SafeSprintf(buffer, size, "magic\\%s\\%s%04d_%02d.gso", "magic", "magic", number, ResourceVariant(id));
        return;
    }
    if (const KindRow* row = FindKind(kind)) {
        SafeSprintf(buffer, size, row->format, row->folder, row->folder, number);
        return;
    }
    SafeSprintf(buffer, size, "object\\%s\\%s%04d.gso", kNoName, kNoName, number);
}

int IsTileCategory(uint32_t id) {
    const int kind = ResourceKind(id);
    return IsObjectKind(kind) ? kObjectCategories[kind - 1].tileFlag : 0;
}

const char* ResourceKindFolder(uint32_t id) {
    const int kind = ResourceKind(id);
    if (IsObjectKind(kind)) return kObjectCategories[kind - 1].key;
    const KindRow* row = FindKind(kind);
    return row ? row->folder : kNoName;
}

const char* ResourceKindDisplayName(uint32_t id, int* isBaseKind) {
    const int kind = ResourceKind(id);
    // Written before the name lookup, so it is set for unknown kinds too. Kinds 203, 205 and 206
    // have display names yet give 0.
    if (isBaseKind)
        *isBaseKind = (IsObjectKind(kind) || kind == 99 || kind == 200 || kind == 201 || kind == 202 || kind == 204) ? 1 : 0;
    if (IsObjectKind(kind)) return kObjectCategories[kind - 1].displayName;
    const KindRow* row = FindKind(kind);
    return row && row->displayName ? row->displayName : kNoName;
}

const char* RegionCode(uint32_t id) {
    const int v = ResourceVariant(id);
    return v >= 1 && v <= kRegionCount ? kRegions[v - 1].code : kNoName;
}

const char* RegionDisplayName(uint32_t id) {
    const int v = ResourceVariant(id);
    return v >= 1 && v <= kRegionCount ? kRegions[v - 1].displayName : kNoName;
}

uint32_t ParseObjectFileName(const char* name) {
    if (!name) return 0;
    // The name must be bare: a folder in front would count as part of the category key.
    const char* first = std::strchr(name, '_');
    if (!first) return 0;
    const char* second = std::strchr(first + 1, '_');
    if (!second) return 0;
    int category = -1;
    for (int i = 0; i < kObjectCategoryCount && category < 0; ++i)
        if (EqualNoCase(name, static_cast<size_t>(first - name), kObjectCategories[i].key)) category = i;
    int region = -1;
    for (int i = 0; i < kRegionCount && region < 0; ++i)
        if (EqualNoCase(first + 1, static_cast<size_t>(second - first - 1), kRegions[i].code)) region = i;
    if (category < 0 || region < 0) return 0;
    const char* digits = second + 1;
    // strtol would also accept leading blanks or a sign, so a digit is required first; it stops by
    // itself at the extension.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return 0;
    const long number = std::strtol(digits, nullptr, 10);
    // Both indexes are stored plus 1 to match the 1-based kinds and variants, so a parsed id is
    // never 0 and 0 is free to mean failure.
    return (static_cast<uint32_t>(region + 1) << 24) | (static_cast<uint32_t>(category + 1) << 16) |
           (static_cast<uint32_t>(number) & 0xFFFF);
}
