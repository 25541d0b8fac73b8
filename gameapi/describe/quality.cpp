/*
 * Derives an equipment piece's quality from its holes and maps a quality to a palette number.
 * GemHoleCount bounds the index that GemHoleEntry takes, and GetItemQuality uses both to tell
 * filled holes from empty ones.
 */
#include "gameapi/describe/quality.h"

#include <algorithm>
#include <iterator>

#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_quality.h"

namespace {
constexpr int kQualityColours[7] = {12, 13, 14, 15, 16, 17, 28};
}  // namespace

int GetQualityColorCode(int quality) {
    return quality >= 0 && quality < static_cast<int>(std::size(kQualityColours)) ? kQualityColours[quality]
                                                                                   : kQualityColours[0];
}

int GemHoleCount(const CItem& item) { return std::clamp(item.GetInlayCount(), 0, itemattr::kSocketMax); }

// Does no range check of its own; the pointer leads into the item's block and must not outlive it.
const uint8_t* GemHoleEntry(const CItem& item, int i) {
    return item.Attribs() + itemattr::kSocketEntries + itemattr::kSocketEntrySize * i;
}

int GetItemQuality(const CItem& item) {
    return HoleQuality(item.GetStateValue() & itemattr::kStateFlownUp, GemHoleCount(item), [&](int i) {
        const uint8_t* e = GemHoleEntry(item, i);
        return RecI16(e, 0) != 0 && e[2] != 0;
    });
}
