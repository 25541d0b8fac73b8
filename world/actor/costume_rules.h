#pragma once
// The costume tables read from their raw records: suit looks
// (ov_avatarspec.bin), two-person actions (ov_avtaction.bin) and the two
// big-avatar sets. The actor side that wears the looks is in ActorMgr.
#include <cstddef>
#include <cstdint>

class CResTable;

// The furthest byte each reader uses.
constexpr int kSuitLookReadSize = 89;
constexpr int kAvatarActionReadSize = 112;
constexpr int kCostumeTextSize = 32;
constexpr int kAvatarActionParts = 5;

// A suit look: the four worn items it needs (0 any), the body look it puts on
// layer 7, its effect, and whether it covers the whole figure.
struct SuitLookRecord {
    int32_t id = 0;
    int32_t items[4] = {};  // suit, cap, face, wing
    int32_t bodyLook = 0;
    char effect[kCostumeTextSize + 1] = {};
    int32_t effectSeconds = 0;
    uint8_t wholeFigure = 0;
    int32_t suitLookBody = 0;

    bool Read(const void* record, size_t size);
    // Each item field is 0 or the worn item of its slot.
    bool Matches(const int32_t worn[4]) const;
    // Seconds in ms, kept within 32 bits.
    int32_t EffectMs() const;
};

// A two-person action: the five parts of the one who starts it (suit, cap,
// face, wing, slot-3 item) and of the partner, 0 matching anything.
struct AvatarActionRecord {
    int32_t own[kAvatarActionParts] = {};
    int32_t partner[kAvatarActionParts] = {};
    int32_t actionId = 0;
    char name[kCostumeTextSize + 1] = {};

    bool Read(const void* record, size_t size);
};

// The first suit-look record in table order that the worn items match;
// false for none or a table whose records are too short.
bool FindSuitLookRecord(const CResTable* table, const int32_t worn[4], SuitLookRecord& out);

// The action tables' match: 1 (mode 0, a record without partner parts), 2
// (mode 1, a record whose partner parts match `partner`) or 0. Every record
// that matches `own` leaves its name in out (bounded, always terminated).
int MatchAvatarActionRecords(const CResTable* table, int mode, const int32_t own[kAvatarActionParts],
                             const int32_t partner[kAvatarActionParts], char* out, int size);
// The name of the first record with the action id; false when none.
bool FindAvatarActionName(const CResTable* table, int actionId, char* out, int size);

// The two costume sets that turn into big looks.
struct BigAvatarSet {
    int32_t bigCap = 0, bigSuit = 0, bigWing = 0;
};
constexpr int32_t kBigAvatarWing = 22947;
constexpr const char* kBigAvatarEffect = "TFX9557.eff";
// The set the three worn items complete; null when they complete none.
const BigAvatarSet* FindBigAvatarSet(int32_t cap, int32_t suit, int32_t wing);
// A big look's normal item (21862 -> 21858 ...); other ids unchanged.
int32_t BigAvatarNormalItem(int32_t itemId);
