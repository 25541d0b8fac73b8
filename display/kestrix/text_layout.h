#pragma once
// The shared text layout with this library's double-byte rule: a pair whose
// value lies in 0x8140..0xFEFE.
#include "display/fonts/text_layout.h"

namespace kestrix {

using displaytext::ParseCodes;
using displaytext::TextCode;
using displaytext::TextLayout;
using displaytext::TextLayoutState;

constexpr displaytext::LayoutRules kLayoutRules{displaytext::DoubleByte::kGbkPair, false};

inline int GbkCharLength(const char* text) { return displaytext::CharLength(text, kLayoutRules.doubleByte); }

inline int WrapTextLines(const char* text, int width, int size, int lineSpacing) {
    return displaytext::WrapTextLines(text, width, size, lineSpacing, kLayoutRules.doubleByte);
}

}  // namespace kestrix
