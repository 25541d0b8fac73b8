#include "world/text_colors.h"

#include "display/include/display.h"

namespace {

// RGB; used with alpha 0xFF.
const uint32_t kTextColors[kTextColorCount] = {
    0x000000, 0xFED900, 0xA0EB91, 0xA8E1A8, 0xFF8200, 0xFE768F, 0x28D7BC, 0xC67DFA, 0xB0762E, 0xB9B9B9,
    0x2AFFFF, 0xE1C89B, 0xF6F1BA, 0x5296FC, 0x0AFDDE, 0xEA35FF, 0x28F049, 0xF4F112, 0xC4C4C4, 0xF7F5F5,
    0xFD4100, 0xE7E9ED, 0xFF5A5A, 0x0000F0, 0x581AFD, 0xE5B753, 0x6464FF, 0xF78989, 0x8F60F8,
};

}  // namespace

uint32_t GetTextColor(int index) {
    // Indexes come from game data; one past the table reads white, not memory.
    if (index < 0 || index >= kTextColorCount) return 0xFFFFFFFFu;
    return 0xFF000000u | kTextColors[index];
}

int GetTextColorTable(uint32_t* out) {
    for (int i = 0; i < kCtrlTextColorCount; ++i) out[i] = GetTextColor(i);
    return kCtrlTextColorCount;
}

void ApplyTextPalette(IDisplay& display) {
    for (int i = 0; i < kTextColorCount; ++i) display.SetPaletteColor(i, GetTextColor(i));
}
