#pragma once
// The target shape of a skill, and the hit-region shape of widgets: a
// rectangle, ellipse, triangle, sector or quadrilateral over eight integers.
#include <cstdint>

class CSkill;

struct SkillArea {
    enum Shape : int32_t { kRectangle = 0, kEllipse = 1, kTriangle = 2, kSector = 3, kQuadrilateral = 4 };

    uint8_t include = 1;  // widget regions: 1 including, 0 excluding; skills ignore it
    int32_t shape = kRectangle;
    // rectangle / ellipse box: a, b left top, c, d width height;
    // triangle: corners (a, b) (c, d) (e, f); quadrilateral adds (g, h);
    // sector: centre (a, b), a point on the axis (c, d), radius e, opening angle f.
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;

    bool Contains(int32_t x, int32_t y) const;
};

// The skill's area around the target point (T) cast from the caster (C):
// false for a missing skill, one that is not an area skill (kind 2) or an
// area shape other than 1 line, 2 circle and 3 sector, and for a line whose
// target stands on the caster.
bool BuildSkillArea(SkillArea& out, int32_t targetX, int32_t targetY, int32_t casterX, int32_t casterY,
                    const CSkill* skill);

// The triangle test on its own: edges and corners are inside.
bool TriangleContains(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x, int32_t y);
