#pragma once
// The game pictures of custom-drawn widgets, by the buffer's kind: figures,
// heads, pets, maps, money, the team cells, the skill tree's arrows, the
// server countdown and the property lock's keys. Kinds a feature module
// draws go through the feature layer; the zone page's server line lives with
// the hook.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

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

// The arena map the creation page has chosen (118 until one is chosen):
// the arena module keeps it here, the arena map widget (kind 33) shows it.
int GetCurArenaMapId();
void SetCurArenaMapId(int map);

// The hair look a hair option tries on (kind 7, list rows 118): the option
// takes the hair style's place (attribute 41) while the style list is
// offered (hair-change mode 1), else the hair colour's (attribute 57).
struct HairLook {
    int32_t colour = 0, style = 0;
};
HairLook TryHairOption(HairLook current, int mode, int32_t optionId);

// Kinds 42..50: which of the game data's five head values a kind shows
// (-1: not a head-value kind), and whether a value draws at all.
int HeadValueSlot(int kind);
bool HeadValueShown(int kind, int32_t value);

// The radio equalizer's bars, kept across draws: the counter runs 2, -1, 0,
// 1, 2 and the bars are rolled again whenever it stands at 2.
struct EqualizerState {
    std::vector<std::pair<int, int>> bars;
    int counter = 2;
};
// Bar i of a frame frameWidth wide fits a widget width wide.
bool EqualizerBarFits(int i, int frameWidth, int width);
// One draw's step; true when the bars were rolled (rand gives the rolls).
bool StepEqualizer(EqualizerState& state, const Rect& rect, int frameWidth, int frameHeight,
                   const std::function<int()>& rand);

// The opening title's scroll time and fade, once per run.
struct TitleState {
    int scrollMs = 0;
    float fade = 0.0f;
};
