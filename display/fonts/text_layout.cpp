/*
 * Breaks text into lines of half-width columns and draws it in a box, optionally with inline
 * colour and font codes. One shared state holds the last wrapped lines, the last parsed codes and
 * the current colour, so a later wrap or parse can replace what an earlier call left. DrawTextBox
 * tries the one-line case first and wraps only when that does not apply; DrawCodedTextBox strips
 * the codes, wraps the rest, then walks text and codes together and splits lines where a code
 * takes effect.
 */
#include "display/fonts/text_layout.h"

#include <algorithm>
#include <cstring>

#include "display/fonts/display_log.h"
#include "display/include/display.h"

namespace displaytext {

TextLayoutState& TextLayout() {
    static TextLayoutState state;
    return state;
}

// A byte counts as one column of size / 2 pixels: width 100 at size 12 gives 16 columns. Returns
// the total height, 40 for three lines of 12 with spacing 2, or 0 when nothing is laid out. The
// early returns leave the previous lines in the shared state, so callers must check for 0 before
// using them.
int WrapTextLines(const char* text, int width, int size, int lineSpacing, DoubleByte rule) {
    if (!text) return 0;
    const int unit = size / 2;
    if (unit <= 0) return 0;  // a zero character width cannot be laid out
    const int m = width / unit;
    if (m < 2) return 0;
    auto& lines = TextLayout().lines;
    lines.clear();
    std::string current;
    for (const char* p = text; *p;) {
        if (*p == '\n') {
            lines.push_back(current);
            current.clear();
            ++p;
            continue;
        }
        const int len = CharLength(p, rule);
        if (static_cast<int>(current.size()) + len > m) {
            lines.push_back(current);
            current.clear();
        }
        current.append(p, len);
        p += len;
    }
    // A final newline therefore adds no empty line after it.
    if (!current.empty()) lines.push_back(current);
    const int n = static_cast<int>(lines.size());
    if (n == 0) return 0;
    return size * n + lineSpacing * (n - 1);
}

// Positions are byte offsets in the stripped text: "~C3Hi~~" gives "Hi~" and colour code 3 at
// position 0. source must not point into target, which is cleared first.
void ParseCodes(const char* source, std::string* target) {
    auto& state = TextLayout();
    state.codes.clear();
    state.colourIndex = 0;
    target->clear();
    if (!source) return;
    for (const char* p = source; *p;) {
        if (p[0] == '~' && (p[1] == 'C' || p[1] == 'F') && p[2] >= '0' && p[2] <= '9') {
            state.codes.push_back({p[1] == 'C' ? 0 : 1, p[2] - '0', static_cast<int>(target->size())});
            p += 3;
        } else if (p[0] == '~' && p[1] == '~') {
            target->push_back('~');
            p += 2;
        } else {
            // Any other character, including a "~" that starts no code, is text.
            target->push_back(*p);
            ++p;
        }
    }
}

// target needs room for the stripped text and its terminator; that text is never longer than
// source.
void ParseCodesInto(const char* source, char* target) {
    std::string stripped;
    ParseCodes(source, &stripped);
    if (target) std::memcpy(target, stripped.c_str(), stripped.size() + 1);
}

unsigned SetPaletteEntry(uint32_t* palette, int index, unsigned colour) {
    if (index < 0 || index >= 100) {
        displaylog::Error("text palette index %d is not 0 to 99", index);
        return 0;
    }
    const unsigned old = palette[index];
    palette[index] = colour;
    return old;
}

unsigned PaletteEntry(const uint32_t* palette, int index) {
    if (index < 0 || index >= 100) {
        displaylog::Error("text palette index %d is not 0 to 99", index);
        return 0;
    }
    return palette[index];
}

int TextExtent(const char* text, int size, int lineSpacing, int* width, int* height, DoubleByte rule) {
    const int h = WrapTextLines(text, 9999, size, lineSpacing, rule);
    size_t longest = 0;
    if (h != 0)
        for (const auto& line : TextLayout().lines) longest = std::max(longest, line.size());
    const int w = h != 0 ? static_cast<int>(size * static_cast<int64_t>(longest) / 2) : 0;
    if (width) *width = w;
    if (height) *height = h;
    return w;
}

// Centring rounds down for negative room too: nine columns of 6 in width 49 leave -5, which gives
// -3 where plain division would give -2.
int LineShift(int width, int length, int size, unsigned flags) {
    const int free = width - (size / 2) * length;
    return (flags & kTextCenter) ? (free >= 0 ? free / 2 : -((1 - free) / 2)) : (flags & kTextRight) ? free : 0;
}

// Returns true when the text is a single line that needs no wrapping, even if the height then
// hides it; dx and dy are set only when shown is true. The shared state is left alone.
bool OneLineBox(int width, int height, const char* text, int size, int lineSpacing, unsigned flags, bool& shown,
                int& dx, int& dy) {
    const int step = size + lineSpacing;
    const int unit = size / 2;
    const size_t length = text ? std::strlen(text) : 0;
    if (!(unit > 0 && width / unit >= 2 && length > 0 && length <= static_cast<size_t>(width / unit) &&
          !std::memchr(text, '\n', length)))
        return false;
    shown = false;
    if (step <= 0 || (height + lineSpacing) / step < 1) return true;
    const int spare = height + lineSpacing - step;
    const int offset = (flags & kTextMiddle) ? spare / 2 : (flags & kTextBottom) ? spare : 0;
    if (offset < 0 || offset + size > height) return true;
    shown = true;
    dx = LineShift(width, static_cast<int>(length), size, flags);
    dy = offset;
    return true;
}

int DrawTextBox(IDisplay& display, int x, int y, int width, int height, const char* text, int size, int lineSpacing,
                unsigned colour, unsigned flags, const LayoutRules& rules) {
    const unsigned lineFlags = rules.boxFlagsToText ? flags : 0;
    bool shown = false;
    int dx = 0, dy = 0;
    if (OneLineBox(width, height, text, size, lineSpacing, flags, shown, dx, dy)) {
        if (shown) display.DrawText(x + dx, y + dy, text, colour, size, lineFlags);
        return 0;
    }
    const int step = size + lineSpacing;
    if (WrapTextLines(text, width, size, lineSpacing, rules.doubleByte) == 0) return 0;
    // Drawing a line lays nothing out, so the list stays as wrapped.
    const auto& lines = TextLayout().lines;
    if (step <= 0) return 0;
    // The last line needs no spacing below it, hence the added lineSpacing: height 40, size 12 and
    // spacing 2 give 42 / 14 = 3 lines.
    const int k = std::min<int>((height + lineSpacing) / step, static_cast<int>(lines.size()));
    if (k <= 0) return 0;
    const int spare = height + lineSpacing - k * step;
    int offset = (flags & kTextMiddle) ? spare / 2 : (flags & kTextBottom) ? spare : 0;
    for (int i = 0; i < k; ++i) {
        if (offset >= 0 && offset + size <= height)
            display.DrawText(x + LineShift(width, static_cast<int>(lines[i].size()), size, flags), y + offset,
                             lines[i].c_str(), colour, size, lineFlags);
        offset += step;
    }
    return 0;
}

void DrawCodedTextBox(IDisplay& display, int x, int y, int width, int height, const char* text, int size,
                      int lineSpacing, unsigned flags, const uint32_t* palette, const LayoutRules& rules) {
    const unsigned lineFlags = rules.boxFlagsToText ? flags : 0;
    std::string stripped;
    ParseCodes(text, &stripped);
    if (WrapTextLines(stripped.c_str(), width, size, lineSpacing, rules.doubleByte) == 0) return;
    // Copies, so a wrap or parse during the drawing calls cannot change them.
    const auto lines = TextLayout().lines;
    const auto codes = TextLayout().codes;
    const int step = size + lineSpacing;
    if (step <= 0) return;
    const int k = std::min<int>((height + lineSpacing) / step, static_cast<int>(lines.size()));
    if (k <= 0) return;
    // The result of SetFont is kept as the font to restore at the end.
    const int saved = display.SetFont(0);
    display.SetFont(saved);
    const int spare = height + lineSpacing - k * step;
    int offset = (flags & kTextMiddle) ? spare / 2 : (flags & kTextBottom) ? spare : 0;
    size_t s = 0, c = 0;
    const size_t end = stripped.size();
    for (int i = 0; i < k; ++i) {
        const bool visible = offset >= 0 && offset + size <= height;
        const int L = static_cast<int>(lines[i].size());
        const int h = LineShift(width, L, size, flags);
        std::string drawn, segment;
        // Draws the text gathered so far in the current colour, past the columns already drawn.
        // drawn grows on hidden lines too, because the loop below uses it to find the line's end.
        auto flush = [&] {
            if (visible && !segment.empty()) {
                const int index = std::clamp(TextLayout().colourIndex, 0, 99);
                display.DrawText(x + h + (size / 2) * static_cast<int>(drawn.size()), y + offset, segment.c_str(),
                                 palette[index], size, lineFlags);
            }
            drawn += segment;
            segment.clear();
        };
        while (static_cast<int>(drawn.size() + segment.size()) < L) {
            // A code applies before the character at its position, so pending text is flushed
            // first in the old colour. For "ab~C2cd" at size 12, "ab" uses palette entry 0 and
            // "cd" starts 12 pixels further with entry 2. Hidden lines consume their codes as
            // well, so the colour carries into the lines after them.
            if (c < codes.size() && static_cast<size_t>(codes[c].position) <= s) {
                flush();
                if (codes[c].kind == 0) TextLayout().colourIndex = codes[c].digit;
                else display.SetFont(codes[c].digit);
                ++c;
                continue;
            }
            if (s >= end) break;
            // The wrapped lines hold no newlines, so they are skipped here to keep s in step.
            if (stripped[s] == '\n') {
                ++s;
                continue;
            }
            const int len = CharLength(stripped.c_str() + s, rules.doubleByte);
            segment.append(stripped, s, len);
            s += len;
        }
        flush();
        offset += step;
    }
    display.SetFont(saved);
}

}  // namespace displaytext
