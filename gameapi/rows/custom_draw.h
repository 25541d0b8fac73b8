#pragma once
// The game pictures of custom-drawn widgets, by the buffer's kind: figures,
// heads, pets, maps, money, the team cells, the skill tree's arrows, the
// server countdown and the property lock's keys. Kinds a feature module
// draws go through the feature layer; the zone page's server line lives with
// the hook.
#include <cstdint>

#include "gfx/rect.h"
#include "ui/widget/widget.h"

class IDisplay;

// Draws kind's picture; false when the kind is not one of these.
bool DrawCustomKind(CustomBuffer& buffer, WIDGET* widget, IDisplay& display);

// The server countdown's text for the seconds left ("%02d:%02d" below an
// hour, "%02d:%02d:%02d" from it); empty when no time is left.
void FormatServerCountdown(int64_t remaining, char* out, int size);
// Seconds left of a countdown of length seconds started at start (0: none),
// at now; negative when over or not started. 64-bit throughout: a start
// after now is no time gone, never a huge one.
int64_t ServerCountdownLeft(int32_t length, uint32_t start, uint32_t now);
// The soft keyboard's key code of a key widget (-1: none).
int SecuKeyCode(int dragIndex, bool shift);
// The race picture's slide at t ms after a change: the race shown, its x
// offset for a picture of width w, and the name's alpha (-1: not yet).
struct RaceSlide {
    int race = 0;
    int x = 0;
    int nameAlpha = -1;
};
RaceSlide RaceSlideAt(int previous, int current, int64_t t, int w);
