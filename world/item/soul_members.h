#pragma once
// The seven soul parts in one table. Each part's soul item is used on a
// piece of equipment picked next; the item-use hooks, the targeting module,
// the refining members and the tooltips all key on SoulItemKind and read
// the part's facts here.
#include <cstdint>

// The soul parts whose items are used on a piece of equipment picked next.
enum class SoulItemKind : int { ShoeRing, FaceSoul, NeckRing, CapSoul, GloveSoul, WingSoul, ClothSoul, Count };
inline constexpr int kSoulMemberCount = static_cast<int>(SoulItemKind::Count);

struct SoulMemberRow {
    SoulItemKind kind;
    const char* name;        // as in the operation and module names
    const char* word;        // the soul word of the member's texts
    int position;            // the description's position code of its pieces
    int32_t composeItem;     // the item that makes the use a compose
    int boxSub;              // the confirmation box's sub-kind (code 2), the use request's sub
    int tooltipPart;         // the tooltips' key (0 shoe ring .. 6 cloth)
    int32_t ownItem;         // the part's own item, whose tooltip tells its state
    const char* boxText;     // the confirmation box's question
    const char* unsealed;    // a double-clicked piece with souls: the use begins
    const char* sealed;      // a double-clicked piece without
};

// In SoulItemKind order.
extern const SoulMemberRow kSoulMembers[kSoulMemberCount];
// The row of a kind (the first row for a kind out of range).
const SoulMemberRow& SoulMember(SoulItemKind kind);
