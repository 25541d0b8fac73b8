#pragma once
// The custom-drawn state icons: kinds 22 and 23 are the main player's state
// bar (the first and second row shown), 29 the selected target's special
// states and 30 the player's own, with how many states of its kind are on.
#include <cstdint>

#include "gfx/rect.h"

class IDisplay;

// The frame picture around a bar icon of a state kind (null: none).
const char* StateFramePath(int kind);
// The frames are half-transparent white over the bar.
inline constexpr unsigned kStateFrameColour = 0x80FFFFFFu;
// Draws the frame of a state kind around the icon at (x, y), 2 pixels out.
void DrawStateFrame(int kind, int x, int y);
// Draws kind 22, 23, 29 or 30 at the widget's drag index; false for other kinds.
bool DrawStateIconKind(int kind, int dragIndex, const Rect& r, uint32_t tick, IDisplay& d);
