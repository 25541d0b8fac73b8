#pragma once
// The built-in text colours: display palette entries 0..28, the first 12
// also the control text colours scripts ask for.
#include <cstdint>

class IDisplay;

constexpr int kTextColorCount = 29;
constexpr int kCtrlTextColorCount = 12;

// Entry index with alpha 0xFF; opaque white outside 0..28.
uint32_t GetTextColor(int index);
// Writes the first 12 colours with alpha 0xFF; returns 12.
int GetTextColorTable(uint32_t* out);
// Palette entries 0..28 of the display := the table.
void ApplyTextPalette(IDisplay& display);
