#pragma once
// What the widgets read from a message's parameters: the mouse point packed
// into lparam and the wheel step in wparam's high word, each a signed 16 bits.
#include <cstdint>

inline int LowX(intptr_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
inline int HighY(intptr_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }
inline int WheelDelta(intptr_t wparam) { return static_cast<int16_t>((wparam >> 16) & 0xFFFF); }
