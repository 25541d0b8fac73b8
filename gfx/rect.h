#pragma once
// Rectangles {x, y, w, h}; the right and bottom edges are exclusive, so two
// rectangles that only touch share no pixel.
#include <cstdint>

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const Rect&) const = default;
};

// The overlap of a and b; {0, 0, 0, 0} when they do not overlap.
Rect RectIntersect(const Rect& a, const Rect& b);
// The bounding rectangle; an empty rectangle still widens it to its corner.
Rect RectUnion(const Rect& a, const Rect& b);

enum RectOverlap : int {
    kRectDisjoint = 0,
    kRectInside = 1,    // a lies inside b (equal rectangles too)
    kRectContains = 2,  // b lies inside a
    kRectPartial = 3,
};
int ClassifyRectOverlap(const Rect& a, const Rect& b);
int ClassifyRectOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);

// Shows "assert: file=%s, line=%d" in an error box, then logs it once. The
// caller carries on afterwards.
void ShowAssert(const char* file, int line);
