/*
 * Answers which effect a worn item, look or NPC gets, from two kinds of source. Some predicates
 * and the effect number depend on records in the soul-effect table, fetched through the shared
 * cache on each question; the file lookups and the special looks use only the constant ranges
 * below. The item-look test also goes through the item manager to find the look id. Missing
 * tables, managers or rows give false, 0 or null.
 */
#include "world/actor/soul_effect_table.h"

#include <iterator>

#include "core/res_table.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"

namespace {

struct IdRange {
    int first, last;
};

// Both ends of a range belong to it, so a single id is written with first equal to last. The scan
// is linear and needs no sorted rows.
bool InRanges(int id, const IdRange* ranges, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (id >= ranges[i].first && id <= ranges[i].last) return true;
    return false;
}

// The cached table, or null when it is missing or its records are too short.
const CResTable* SoulTable() {
    CResTable* t = CResTableCache::Instance().GetTable("ov_souleffect.bin");
    // The effect number is read at offset 36 and takes four bytes, so a shorter record would be
    // read past its end.
    if (!t || !t->RequireRecordSize(kSoulEffectRecordBytes)) return nullptr;
    return t;
}

int32_t ReadInt(const void* record, int offset) { return RecI32(static_cast<const uint8_t*>(record), offset); }

// The record with that key, found by walking the table: the file is small and
// nothing promises it is sorted.
const void* FindSoulRecord(int id) {
    const CResTable* t = SoulTable();
    if (!t) return nullptr;
    for (int i = 0; i < t->count; ++i) {
        const void* r = t->GetAt(i);
        // The first record with the key wins; a null row is passed over.
        if (r && ReadInt(r, 0) == id) return r;
    }
    return nullptr;
}

// The range is tested first, so ids outside it cost no table walk. Being in range is not enough:
// without a record in the table the answer is still false.
bool KeyInRange(int id, int first, int last) { return id >= first && id <= last && FindSoulRecord(id); }

const IdRange kSpecialLooks[] = {
    {10124, 10133}, {10635, 10638}, {10691, 10691}, {11444, 11447}, {11765, 11765}, {12999, 13002},
    {13487, 13488}, {13508, 13515}, {13518, 13522}, {13525, 13527}, {14664, 14673}, {14679, 14679},
    {14681, 14698}, {25496, 25501}, {25595, 25599}, {25612, 25614}, {42436, 42449},
};

struct IdFile {
    int first, last;
    const char* file;
};

// Returns the file of the first row that holds the id. The strings are literals, so callers may
// keep the pointer and must not free it.
const char* FindFile(const IdFile* rows, size_t n, int id) {
    for (size_t i = 0; i < n; ++i)
        if (id >= rows[i].first && id <= rows[i].last) return rows[i].file;
    return nullptr;
}

const IdFile kFaceSouls[] = {
    {40005, 40007, "TFX8096.eff"}, {47499, 47500, "TFX8096.eff"}, {47535, 47537, "TFX8096.eff"},
    {47491, 47491, "TFX8089.eff"}, {47492, 47492, "TFX8090.eff"}, {47493, 47494, "TFX8091.eff"},
    {47517, 47525, "TFX8091.eff"}, {47495, 47495, "TFX8092.eff"}, {47526, 47526, "TFX8092.eff"},
    {47529, 47529, "TFX8092.eff"}, {47496, 47496, "TFX8093.eff"}, {47527, 47528, "TFX8093.eff"},
    {47530, 47531, "TFX8093.eff"}, {47497, 47497, "TFX8094.eff"}, {47532, 47532, "TFX8094.eff"},
    {47498, 47498, "TFX8095.eff"}, {47533, 47534, "TFX8095.eff"},
};

// Indexed by item id minus 29849, so the order of the entries matters.
const char* const kCapSouls[] = {"TFX8055_20.eff", "TFX8056_20.eff", "TFX8057_20.eff", "TFX8058_20.eff",
                                 "TFX8059_20.eff", "TFX8060_20.eff", "TFX8061_20.eff", "TFX8062_20.eff"};

// One row per necklace id, with separate files for standing and walking; some rows name the same
// file for both.
struct NeckRow {
    int id;
    const char* standing;
    const char* walking;
};
const NeckRow kNeckRings[] = {
    {24618, "TFX9873.eff", "TFX9873.eff"}, {24619, "TFX9874.eff", "TFX9874.eff"},
    {24620, "TFX9875.eff", "TFX9875.eff"}, {24621, "TFX9876.eff", "TFX9876.eff"},
    {24622, "TFX9839.eff", "TFX9877.eff"}, {24623, "TFX9840.eff", "TFX9878.eff"},
    {24624, "TFX9841.eff", "TFX9879.eff"}, {24625, "TFX9842.eff", "TFX9880.eff"},
    {24627, "TFX9842.eff", "TFX9880.eff"}, {24626, "TFX9904.eff", "TFX9905.eff"},
};

const IdFile kSuitGlows[] = {
    {28705, 28705, "TFX9439.eff"}, {28708, 28708, "TFX9439.eff"}, {28709, 28709, "TFX9448.eff"},
    {28711, 28711, "TFX9448.eff"}, {28715, 28716, "TFX9450.eff"}, {28778, 28778, "TFX9555.eff"},
    {28781, 28781, "TFX9555.eff"}, {28798, 28798, "TFX9518.eff"}, {28799, 28799, "TFX9561.eff"},
    {28841, 28841, "TFX9553.eff"}, {28843, 28843, "TFX9553.eff"}, {28849, 28850, "TFX9515.eff"},
    {28871, 28872, "TFX9593.eff"},
};

const IdFile kSuitEffects[] = {
    {21384, 21385, "TFX9163.eff"}, {21439, 21440, "TFX9163.eff"}, {22267, 22268, "TFX9163.eff"},
    {28513, 28514, "TFX9163.eff"}, {21386, 21387, "TFX9165.eff"}, {21441, 21442, "TFX9165.eff"},
    {22271, 22272, "TFX9165.eff"}, {28515, 28516, "TFX9165.eff"},
};

// Keyed by NPC id, unlike the item ids of the tables above.
const IdFile kNpcSuits[] = {
    {2774, 2774, "TFX9449.eff"}, {2782, 2782, "TFX9448.eff"}, {2804, 2804, "TFX9683.eff"},
    {2806, 2806, "TFX9450.eff"}, {2808, 2808, "TFX9553.eff"}, {2810, 2810, "TFX9515.eff"},
};

// Takes the row count from the array's type, so a table can grow without a length to update.
template <size_t N>
const char* FindIn(const IdFile (&rows)[N], int id) {
    return FindFile(rows, N, id);
}

}  // namespace

bool IsGloveSoulEffect(int id) { return KeyInRange(id, 29835, 29844); }
bool IsWingSoulEffect(int id) { return KeyInRange(id, 47502, 47511); }
bool IsCapSoulEffect(int id) { return KeyInRange(id, 29849, 29858); }
bool IsNeckRingEffect(int id) { return KeyInRange(id, 24618, 24627); }
bool IsShoeRingEffect(int id) { return KeyInRange(id, 24630, 24639); }
bool IsClothSoulEffect(int id) { return KeyInRange(id, 29887, 29896); }
// Also true for ids that the glove, wing, cap, ring and cloth tests accept, since those need a
// record too; a caller that sorts items must ask the narrower tests first.
bool IsLookSoulEffect(int id) { return FindSoulRecord(id) != nullptr; }
bool IsFaceSoulEffect(int id) { return (id >= 47491 && id <= 47500) || (id >= 40005 && id <= 40007); }
bool IsEffectSuitA(int id) { return id == 28997; }
bool IsEffectSuitB(int id) { return id == 28998; }

bool IsSpecialLookId(int lookId) { return InRanges(lookId, kSpecialLooks, std::size(kSpecialLooks)); }

bool IsSpecialEquipLook(int id) {
    if (!g_pItemMgr) return false;
    const uint8_t* r = g_pItemMgr->FindAvatarArmDesc(id);
    // The look id starts at byte 5 of the avatar-arm record; that id, not the item's own, is
    // checked against the list.
    return r && IsSpecialLookId(ReadInt(r, 5));
}

// A record that stores 0 looks the same to the caller as no record at all.
int GetSoulEffectNumber(int id) {
    const void* r = FindSoulRecord(id);
    return r ? ReadInt(r, 36) : 0;
}

const char* FaceSoulEffectFile(int id) { return FindIn(kFaceSouls, id); }

const char* CapSoulEffectFile(int id) {
    // 29851 gives index 2, "TFX8057_20.eff". The upper bound must match the eight array entries;
    // the two ids after it share one file.
    if (id >= 29849 && id <= 29856) return kCapSouls[id - 29849];
    if (id == 29857 || id == 29858) return "TFX8063_20.eff";
    return nullptr;
}

// Both outputs are left untouched when no row matches.
bool NeckRingEffectFiles(int id, const char*& standing, const char*& walking) {
    for (const NeckRow& r : kNeckRings)
        if (r.id == id) {
            standing = r.standing;
            walking = r.walking;
            return true;
        }
    return false;
}

const char* SuitGlowEffectFile(int id) { return FindIn(kSuitGlows, id); }
const char* SuitEffectFile(int id) { return FindIn(kSuitEffects, id); }
const char* NpcSuitEffectFile(int npcId) { return FindIn(kNpcSuits, npcId); }
