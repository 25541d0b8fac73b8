/*
 * Decodes raw little-endian costume records and matches them against worn items. The table
 * searches first check that the table is loaded and its records are long enough, then decode one
 * record after another into a local copy and compare it field by field, with 0 in a record
 * standing for any item. The big-avatar lookups use the small constant tables below instead and
 * need no loaded data.
 */
#include "world/actor/costume_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/byte_reader.h"
#include "core/res_table.h"
#include "core/text_util.h"

namespace {

// A fixed text field: at most its width, always terminated.
void ReadText(const uint8_t* field, char (&out)[kCostumeTextSize + 1]) {
    const void* end = std::memchr(field, 0, kCostumeTextSize);
    // A field without a zero byte uses its full 32 bytes; the extra byte of `out` then holds the
    // terminator.
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - field) : kCostumeTextSize;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// Only the record's side has the wildcard: a field of 0 accepts an empty slot, but a field of 5
// does not match a worn 0.
bool FieldMatches(int32_t field, int32_t value) { return field == 0 || field == value; }

bool AllMatch(const int32_t* fields, const int32_t* values, int n) {
    for (int i = 0; i < n; ++i)
        if (!FieldMatches(fields[i], values[i])) return false;
    return true;
}

bool AllZero(const int32_t* fields, int n) {
    return std::all_of(fields, fields + n, [](int32_t v) { return v == 0; });
}

// Records of a table the reader can use: null when the table is missing or
// its records are shorter than `bytes` (logged once by the table).
const CResTable* Usable(const CResTable* table, int bytes) {
    return table && table->IsLoaded() && table->RequireRecordSize(bytes) ? table : nullptr;
}

struct BigAvatarRule {
    int32_t cap, suit, wing;
    BigAvatarSet set;
};

constexpr BigAvatarSet kSetA{21862, 29615, kBigAvatarWing};
constexpr BigAvatarSet kSetB{21861, 29614, kBigAvatarWing};
constexpr BigAvatarRule kBigAvatarRules[] = {
    {21858, 29599, 28564, kSetA},
    {29686, 29684, 29688, kSetA},
    {21857, 29598, 28564, kSetB},
    {29687, 29685, 29688, kSetB},
};

// Each big item leads back to a single normal item, that of the first rule yielding it: 21862
// gives 21858 even when the set was completed with 29686.
constexpr struct {
    int32_t big, normal;
} kBigToNormal[] = {{21862, 21858}, {29615, 29599}, {21861, 21857}, {29614, 29598}, {kBigAvatarWing, 28564}};

}  // namespace

bool SuitLookRecord::Read(const void* record, size_t size) {
    // The size check covers the furthest read below, the four bytes at 85 to 88.
    if (!record || size < static_cast<size_t>(kSuitLookReadSize)) return false;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    id = bytes::LoadLeI32(r);
    for (int i = 0; i < 4; ++i) items[i] = bytes::LoadLeI32(r + 4 + 4 * i);
    bodyLook = bytes::LoadLeI32(r + 44);
    ReadText(r + 48, effect);
    effectSeconds = bytes::LoadLeI32(r + 80);
    wholeFigure = r[84];
    suitLookBody = bytes::LoadLeI32(r + 85);
    return true;
}

bool SuitLookRecord::Matches(const int32_t worn[4]) const { return AllMatch(items, worn, 4); }

int32_t SuitLookRecord::EffectMs() const {
    // The product is formed in 64 bits before clamping: 3,000,000 seconds would be 3,000,000,000
    // ms and is held at 2,147,483,647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{effectSeconds} * 1000,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool AvatarActionRecord::Read(const void* record, size_t size) {
    if (!record || size < static_cast<size_t>(kAvatarActionReadSize)) return false;
    const uint8_t* r = static_cast<const uint8_t*>(record);
    for (int i = 0; i < kAvatarActionParts; ++i) {
        own[i] = bytes::LoadLeI32(r + 4 * i);
        partner[i] = bytes::LoadLeI32(r + 20 + 4 * i);
    }
    actionId = bytes::LoadLeI32(r + 44);
    ReadText(r + 80, name);
    return true;
}

bool FindSuitLookRecord(const CResTable* table, const int32_t worn[4], SuitLookRecord& out) {
    table = Usable(table, kSuitLookReadSize);
    if (!table) return false;
    SuitLookRecord rec;
    for (int i = 0; i < table->count; ++i) {
        // A record whose four items are all 0 matches any outfit, so the records after it are
        // never reached.
        if (rec.Read(table->GetAt(i), static_cast<size_t>(table->recordSize)) && rec.Matches(worn)) {
            out = rec;
            return true;
        }
    }
    return false;
}

int MatchAvatarActionRecords(const CResTable* table, int mode, const int32_t own[kAvatarActionParts],
                             const int32_t partner[kAvatarActionParts], char* out, int size) {
    table = Usable(table, kAvatarActionReadSize);
    if (!table) return 0;
    AvatarActionRecord rec;
    for (int i = 0; i < table->count; ++i) {
        if (!rec.Read(table->GetAt(i), static_cast<size_t>(table->recordSize))) continue;
        // A record that names none of the starter's parts is no action.
        if (AllZero(rec.own, kAvatarActionParts) || !AllMatch(rec.own, own, kAvatarActionParts)) continue;
        // The name is written before the mode is checked, so a result of 0 can still leave the
        // name of the last record that matched `own`.
        CopyBoundedText(out, size_t(std::max(size, 0)), rec.name);
        const bool solo = AllZero(rec.partner, kAvatarActionParts);
        if (mode == 0 && solo) return 1;
        // In mode 1 a null `partner` matches nothing, and a record without partner parts is passed
        // over.
        if (mode == 1 && !solo && partner && AllMatch(rec.partner, partner, kAvatarActionParts)) return 2;
    }
    return 0;
}

bool FindAvatarActionName(const CResTable* table, int actionId, char* out, int size) {
    table = Usable(table, kAvatarActionReadSize);
    if (!table) return false;
    AvatarActionRecord rec;
    for (int i = 0; i < table->count; ++i) {
        if (rec.Read(table->GetAt(i), static_cast<size_t>(table->recordSize)) && rec.actionId == actionId) {
            CopyBoundedText(out, size_t(std::max(size, 0)), rec.name);
            return true;
        }
    }
    return false;
}

// The result points into the constant rule table, so it stays valid and must not be freed. All
// three items must be equal; 0 is no wildcard here.
const BigAvatarSet* FindBigAvatarSet(int32_t cap, int32_t suit, int32_t wing) {
    for (const BigAvatarRule& r : kBigAvatarRules)
        if (r.cap == cap && r.suit == suit && r.wing == wing) return &r.set;
    return nullptr;
}

int32_t BigAvatarNormalItem(int32_t itemId) {
    for (const auto& m : kBigToNormal)
        if (m.big == itemId) return m.normal;
    return itemId;
}
