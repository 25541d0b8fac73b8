#pragma once
// The text layout every display library shares: the lines of the last wrap,
// the colour and font codes of the last parse, and the wrapped boxes drawn
// line by line through the library's own DrawText. Each library links its
// own copy, so the state is per library, as the program expects.
#include <cstdint>
#include <string>
#include <vector>

class IDisplay;

namespace displaytext {

// Which byte pairs count as one double-byte character.
enum class DoubleByte {
    kGbkPair,    // the pair read as a number lies in 0x8140..0xFEFE
    kLeadTrail,  // lead 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE
    kHighByte,   // any byte from 0x80 starts a pair
};

// Length in bytes of the character at text (1 or 2); a pair never takes the
// terminating zero.
inline int CharLength(const char* text, DoubleByte rule) {
    const unsigned b = static_cast<unsigned char>(text[0]);
    const unsigned n = static_cast<unsigned char>(text[1]);
    if (b == 0 || n == 0) return 1;
    switch (rule) {
        case DoubleByte::kGbkPair: {
            const unsigned v = b * 256 + n;
            return v >= 0x8140 && v <= 0xFEFE ? 2 : 1;
        }
        case DoubleByte::kLeadTrail:
            return b >= 0x81 && b <= 0xFE && ((n >= 0x40 && n <= 0x7E) || (n >= 0x80 && n <= 0xFE)) ? 2 : 1;
        case DoubleByte::kHighByte:
            return b >= 0x80 ? 2 : 1;
    }
    return 1;
}

struct TextCode {
    int kind;      // 0 colour, 1 font
    int digit;
    int position;  // in the stripped text
};

struct TextLayoutState {
    std::vector<std::string> lines;  // of the last wrap
    std::vector<TextCode> codes;     // of the last parse
    int colourIndex = 0;
};

TextLayoutState& TextLayout();

// How a library lays its boxes out.
struct LayoutRules {
    DoubleByte doubleByte = DoubleByte::kGbkPair;
    bool boxFlagsToText = false;  // boxes hand their own flags to DrawText
};

// Wraps text into TextLayout().lines; returns the total height, 0 when the
// width holds fewer than two half-size characters per line (the list is then
// kept). Lines have no length limit.
int WrapTextLines(const char* text, int width, int size, int lineSpacing, DoubleByte rule);
// Strips colour and font codes into target and records them in
// TextLayout().codes.
void ParseCodes(const char* source, std::string* target);
// ParseTextCodes: the text without its codes into target (as long as the
// source at most), the codes recorded as ParseCodes does.
void ParseCodesInto(const char* source, char* target);
// The 100 text colours of a library: one entry replaced (the old one
// returned) or read; an index outside 0-99 is logged and answers 0.
unsigned SetPaletteEntry(uint32_t* palette, int index, unsigned colour);
unsigned PaletteEntry(const uint32_t* palette, int index);
// GetTextExtent: the text wrapped at width 9999; the width is half the size
// per byte of the longest line.
int TextExtent(const char* text, int size, int lineSpacing, int* width, int* height, DoubleByte rule);

// Where a box's line goes across: centred, right-aligned or from the left,
// by the nominal half-size width of its bytes.
int LineShift(int width, int length, int size, unsigned flags);
// Most boxes hold one short line (names, labels): a text without a break
// that fits the box's width wraps to itself, so it is drawn as it is.
// Answers whether the box is one of them; then shown says whether its line
// shows, at (dx, dy) from the box's corner.
bool OneLineBox(int width, int height, const char* text, int size, int lineSpacing, unsigned flags, bool& shown,
                int& dx, int& dy);
// DrawTextBox: wraps and draws each visible line with display.DrawText.
int DrawTextBox(IDisplay& display, int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                unsigned colour, unsigned flags, const LayoutRules& rules);
// DrawCodedTextBox: as DrawTextBox with the colours of the palette and the
// font codes applied through display.SetFont; the font is restored at the end.
void DrawCodedTextBox(IDisplay& display, int x, int y, int width, int height, const char* text, int size,
                      int lineSpacing, unsigned flags, const uint32_t* palette, const LayoutRules& rules);

}  // namespace displaytext
