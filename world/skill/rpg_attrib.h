#pragma once
// An actor's 512 integer attributes, and the names of attributes and states:
// display names, the upper-case keywords of scripts and item texts, and the
// state information table built once from the built-in list and the state
// description records.
#include <cstdint>

class CResTable;

constexpr int kAttribCount = 512;
constexpr int kStateCount = 240;
constexpr int kStateIdFirst = 1000;
// ov_exceptdesc.bin: the furthest byte read (the 40th level entry's first 4 bytes).
constexpr int kExceptDescRecordSize = 12324;

class CRPGAttrib {
public:
    CRPGAttrib() { Clear(); }
    void Clear();
    void CopyFrom(const CRPGAttrib& other);
    // A plain read; callers keep within 0..511 (outside: 0).
    int32_t GetValue(int type) const {
        return static_cast<unsigned>(type) < kAttribCount ? values_[type] : 0;
    }
    // Outside 0..511 the write is logged and lands in type 511.
    void SetValue(int type, int32_t value);
    // The keyword's type; paired base types (1..31 odd, 61) add their bonus.
    int32_t GetValueByName(const char* keyword) const;

private:
    int32_t values_[kAttribCount];
};

// Hit points as a whole share of the maximum, 0..100; 0 without a maximum.
// The values come from the server and may be anything.
int HpPercent(int64_t hp, int64_t maxHp);
// The attributes' own: hit points (33) of their maximum (34).
int HpPercent(const CRPGAttrib& attributes);

// The type of a keyword ("STR" 1 ...), 0 when it is not in the table.
int GetAttribIdByName(const char* keyword);
// Display name of an attribute (0..511), a state (1000..1239) or a state
// immunity (1400..1639); other ids give "". The text stays valid until the
// next call that formats into the same buffer.
const char* GetAttribName(int id);

// Builds the attribute names and the state information once per run; later
// calls return at once. `descs` is ov_exceptdesc.bin (may be null).
void BuildAttribNames(const CResTable* descs);
// Forgets the built table so the next BuildAttribNames runs again (tests).
void ResetAttribNames();

// State information lookups for state ids 1000..1239.
int GetStateLevelMode(int id, int level);          // -1 for other ids
const char* GetStateLevelEffect(int id, int level);  // "" for other ids
bool GetStateFreezes(int id);
