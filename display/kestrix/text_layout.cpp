/*
 * Wraps text into lines and strips colour and font codes from it, leaving the results in one
 * shared state that the next call overwrites.
 */
#include "display/kestrix/text_layout.h"

namespace kestrix {

TextLayoutState& TextLayout() {
    static TextLayoutState state;
    return state;
}

int WrapTextLines(const char* text, int width, int size, int lineSpacing) {
    if (!text) return 0;
    int unit = size / 2;
    if (unit <= 0) return 0;  // a zero character width cannot be laid out
    int m = width / unit;
    // A double-byte character needs two columns. Width 100 at size 12 gives 100 / 6 = 16 columns,
    // one per byte.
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
        int len = GbkCharLength(p);
        if (static_cast<int>(current.size()) + len > m) {
            lines.push_back(current);
            current.clear();
        }
        current.append(p, len);
        p += len;
    }
    if (!current.empty()) lines.push_back(current);
    int n = static_cast<int>(lines.size());
    if (n == 0) return 0;
    // Spacing goes between lines only: three lines of size 12 with spacing 2 take 36 + 4 = 40.
    return size * n + lineSpacing * (n - 1);
}

// The target is cleared before the source is read, so source must not point into it.
void ParseCodes(const char* source, std::string* target) {
    auto& state = TextLayout();
    state.codes.clear();
    state.colourIndex = 0;
    target->clear();
    if (!source) return;
    for (const char* p = source; *p;) {
        if (p[0] == '~' && (p[1] == 'C' || p[1] == 'F') && p[2] >= '0' && p[2] <= '9') {
            // The position counts bytes of stripped text: "ab~C3c" yields {0, 3, 2} and "abc".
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

}  // namespace kestrix
