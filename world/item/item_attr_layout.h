#pragma once
// The one layout of an item's 180-byte attribute block, which the server
// fills and every item feature reads (tooltips, sockets, refining, souls,
// Taiji holes, requirements). The fields share the block in a few places on
// purpose, and the asserts below allow only those:
//  - an item that expires carries no sockets, so the expiry (17) and the
//    first-use time (26) lie over socket entries 0-1 and 3-4;
//  - Taiji equipment (positions 14-19) is never a soul part, so its holes
//    use the soul attributes' bytes from 100.
#include "world/item/item_desc.h"

namespace itemattr {
inline constexpr int kBlockSize = 180;

// kStateWord bits.
inline constexpr int kStateBound = 0x2000;
inline constexpr int kStateFlownUp = 0x0020;

inline constexpr int kPlusLevel = kRefineLevel;     // int8, "+N" after the name
inline constexpr int kDurabilityMax = 12;           // uint16
inline constexpr int kSocketCount = kInlayCount;    // int8
inline constexpr int kSocketEntries = 15;           // {int16 gem id, uint8} each
inline constexpr int kSocketEntrySize = 3;
inline constexpr int kSocketMax = 6;                // entries 0..2 are not gem holes
inline constexpr int kFirstGemHole = 3;
inline constexpr int kFirstUseTime = 26;            // int32, server seconds
inline constexpr int kQuality = kSigned137;         // int8, the tooltip's quality
// The equipment's own attributes: eight {int16 code, int16 value};
// a code of 0 ends the list (code 30 and 32 are the attack's minimum and maximum).
inline constexpr int kBaseAttribs = 60;
inline constexpr int kBaseAttribMax = 8;
inline constexpr int kBaseAttribSize = 4;
inline constexpr int kElementValue = 172;           // int16, the element's resistance

// Soul parts: count, six {uint16 card id, int16 value}, flags, grades.
inline constexpr int kSoulCount = 100;              // int8, 0 = sealed
inline constexpr int kSoulAttribs = 101;
inline constexpr int kSoulAttribMax = 6;
inline constexpr int kSoulAttribSize = 4;
inline constexpr int kSoulFlags = 125;              // int32
inline constexpr int kSoulGrades = 133;             // int32, a byte per attribute
// Taiji holes in the same bytes: count, seven {uint16 card id, int16 value}.
inline constexpr int kTaijiHoleCount = 100;         // int8
inline constexpr int kTaijiHoles = 101;
inline constexpr int kTaijiHoleMax = 7;

// Eight int16 requirements, compared with attributes 42, 1, 7, 9, 3, 61, 5, 11.
inline constexpr int kRequirements = 140;
inline constexpr int kRequirementCount = 8;
inline constexpr int kHolyFire = 156;               // int32, above 0 when set in
inline constexpr int kMagicCloak = 160;             // int32, above 0 when set in
inline constexpr int kNamedSoulId = 164;            // int32
inline constexpr int kNamedSoulValue = 168;         // int32

namespace layout {
struct Span {
    int at, size;
    constexpr bool Overlaps(Span o) const { return at < o.at + o.size && o.at < at + size; }
    constexpr bool Inside() const { return at >= 0 && at + size <= kBlockSize; }
};
inline constexpr Span kState{kStateWord, 2}, kPlus{kPlusLevel, 1}, kDur{kDurability, 2}, kDurMax{kDurabilityMax, 2};
inline constexpr Span kSockets{kSocketCount, 1}, kExpire{kExpiry, 4}, kFirstUse{kFirstUseTime, 4};
inline constexpr Span kLook{kLookId, 4}, kEquipExpire{kEquipExpiry, 4};
inline constexpr Span kSoul{kSoulCount, 1 + kSoulAttribMax * kSoulAttribSize}, kFlags{kSoulFlags, 4}, kGrades{kSoulGrades, 4};
inline constexpr Span kTaiji{kTaijiHoleCount, 1 + kTaijiHoleMax * 4}, kQual{kQuality, 1};
inline constexpr Span kReq{kRequirements, 2 * kRequirementCount}, kHoly{kHolyFire, 4}, kCloak{kMagicCloak, 4};
inline constexpr Span kSoulId{kNamedSoulId, 4}, kSoulValue{kNamedSoulValue, 4};
inline constexpr Span kBase{kBaseAttribs, kBaseAttribMax * kBaseAttribSize}, kElem{kElementValue, 2};
constexpr Span SocketEntry(int i) { return Span{kSocketEntries + kSocketEntrySize * i, kSocketEntrySize}; }

// Every field but the socket entries and the Taiji holes, which share on purpose.
inline constexpr Span kPlain[] = {kState, kPlus,  kDur, kDurMax, kSockets, kExpire, kFirstUse, kLook, kEquipExpire, kSoul,
                                  kFlags, kGrades, kQual, kReq,  kHoly,    kCloak,  kSoulId,   kSoulValue, kBase, kElem};

constexpr bool PlainFieldsApart() {
    constexpr int n = sizeof kPlain / sizeof kPlain[0];
    for (int i = 0; i < n; ++i) {
        if (!kPlain[i].Inside()) return false;
        for (int j = i + 1; j < n; ++j)
            if (kPlain[i].Overlaps(kPlain[j])) return false;
    }
    return true;
}
// Which socket entries a field lies over (a bit per entry).
constexpr int SocketsUnder(Span s) {
    int bits = 0;
    for (int i = 0; i < kSocketMax; ++i)
        if (s.Overlaps(SocketEntry(i))) bits |= 1 << i;
    return bits;
}
constexpr bool SocketsOnlyUnderExpiry() {
    for (Span s : kPlain)
        if (s.at != kExpiry && s.at != kFirstUseTime && SocketsUnder(s) != 0) return false;
    return true;
}
}  // namespace layout

static_assert(layout::PlainFieldsApart(), "attribute fields overlap");
static_assert(layout::SocketsUnder(layout::kExpire) == 0b000011, "the expiry lies over socket entries 0 and 1");
static_assert(layout::SocketsUnder(layout::kFirstUse) == 0b011000, "the first-use time lies over socket entries 3 and 4");
static_assert(layout::SocketsOnlyUnderExpiry(), "only the expiry and first-use time share the sockets' bytes");
static_assert(layout::kTaiji.Overlaps(layout::kSoul) && !layout::kTaiji.Overlaps(layout::kGrades) &&
                  !layout::kTaiji.Overlaps(layout::kQual),
              "Taiji holes share only the soul attributes' bytes and flags");
static_assert(layout::SocketEntry(kSocketMax - 1).at + kSocketEntrySize <= kLookId, "sockets end before the look id");
}  // namespace itemattr
