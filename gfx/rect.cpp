/*
 * Classifies, intersects and joins rectangles. Edge sums are taken in 64 bits, ClassifyRectOverlap
 * tells RectIntersect which case it has, and computed sizes return to 32 bits through Clamp32.
 * ShowAssert is independent of the rectangles and reports a source position to the user and the
 * log.
 */
#include "gfx/rect.h"

#include <algorithm>

#include "core/log.h"
#include "core/text_util.h"

namespace {

// Edges in 64 bits so that hostile sizes cannot overflow.
int64_t Right(const Rect& r) { return int64_t{r.x} + r.w; }
int64_t Bottom(const Rect& r) { return int64_t{r.y} + r.h; }

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

int ClassifyRectOverlap(const Rect& a, const Rect& b) {
    if (Right(b) <= a.x) return kRectDisjoint;
    if (Bottom(b) <= a.y) return kRectDisjoint;
    if (Right(a) <= b.x) return kRectDisjoint;
    if (Bottom(a) <= b.y) return kRectDisjoint;
    // An empty rectangle strictly within the other counts as inside, so RectIntersect returns {5,
    // 5, 0, 0} against {0, 0, 10, 10} with its position kept.
    if (a.x >= b.x && a.y >= b.y && Right(a) <= Right(b) && Bottom(a) <= Bottom(b))
        return kRectInside;
    if (b.x >= a.x && b.y >= a.y && Right(b) <= Right(a) && Bottom(b) <= Bottom(a))
        return kRectContains;
    return kRectPartial;
}

int ClassifyRectOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2) {
    return ClassifyRectOverlap(Rect{x1, y1, w1, h1}, Rect{x2, y2, w2, h2});
}

Rect RectIntersect(const Rect& a, const Rect& b) {
    switch (ClassifyRectOverlap(a, b)) {
        case kRectDisjoint: return Rect{};
        case kRectInside: return a;
        case kRectContains: return b;
        default: break;
    }
    Rect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.w = Clamp32(std::min(Right(a), Right(b)) - r.x);
    r.h = Clamp32(std::min(Bottom(a), Bottom(b)) - r.y);
    return r;
}

Rect RectUnion(const Rect& a, const Rect& b) {
    Rect r;
    r.x = std::min(a.x, b.x);
    r.y = std::min(a.y, b.y);
    // The span can exceed 32 bits: from x -2000000000 to a right edge of 2000000000 the width is
    // held at 2147483647.
    r.w = Clamp32(std::max(Right(a), Right(b)) - r.x);
    r.h = Clamp32(std::max(Bottom(a), Bottom(b)) - r.y);
    return r;
}

void ShowAssert(const char* file, int line) {
    char text[256];
    SafeSprintf(text, sizeof text, "assert: file=%s, line=%d", file ? file : "", line);
    // The text goes in as an argument, so a percent sign in the path is not read as a format.
    ErrorBox("%s", text);
    LogError("%s", text);
}
