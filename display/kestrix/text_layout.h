#pragma once
// Module-wide text layout state: the lines of the last wrap and the codes of
// the last parse, shared by every display object of the library.
#include <string>
#include <vector>

namespace kestrix {

// Length in bytes of the GBK character at text (1 or 2).
inline int GbkCharLength(const char* text) {
    unsigned b = static_cast<unsigned char>(text[0]);
    unsigned n = static_cast<unsigned char>(text[1]);
    if (b == 0 || n == 0) return 1;
    unsigned v = b * 256 + n;
    return v >= 0x8140 && v <= 0xFEFE ? 2 : 1;
}

struct TextCode {
    int kind;   // 0 colour, 1 font
    int digit;
    int position;  // in the stripped text
};

struct TextLayoutState {
    std::vector<std::string> lines;  // TextLineList
    std::vector<TextCode> codes;     // TextCodeList
    int colourIndex = 0;
};

TextLayoutState& TextLayout();

// Wraps text into TextLayout().lines; returns the total height, 0 when the
// width holds fewer than two counted units per line (the list is then kept).
int WrapTextLines(const char* text, int width, int size, int lineSpacing);
// Strips colour and font codes into target (room for the source needed) and
// records them in TextLayout().codes.
void ParseCodes(const char* source, std::string* target);

}  // namespace kestrix
