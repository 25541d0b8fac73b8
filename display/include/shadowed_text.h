#pragma once
// A line with its shadow in one call: the text in the shadow colour one pixel
// right of and below the box, then the text itself in the box. The pixels are
// those of DrawTextBox(x + 1, y + 1, ..., shadowColour, ...) followed by
// DrawTextBox(x, y, ..., colour, ...); a display may draw both in one pass
// over the target (hundreds of names over heads are shadowed every frame).
// It is no IDisplay slot, whose order is fixed: the program's display loader
// offers it, through the library's export below when the library has one and
// as the two calls otherwise.
#include "display/include/display.h"

class IShadowedTextBoxes {
public:
    virtual int DrawShadowedTextBox(int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                                    unsigned colour, unsigned shadowColour, unsigned flags) = 0;

protected:
    ~IShadowedTextBoxes() = default;
};

extern "C" {
// The library's form, for its own display objects only.
typedef int (*DrawShadowedTextBoxFunc)(IDisplay* display, int x, int y, int width, int height, const char* text,
                                       int size, int lineSpacing, unsigned colour, unsigned shadowColour,
                                       unsigned flags);
}

constexpr const char* kDrawShadowedTextBoxName = "DrawShadowedTextBox";
