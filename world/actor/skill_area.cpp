/*
 * Turns a skill's numbers into a region on the map and tests points against it. BuildSkillArea
 * places a circle, sector or line from caster and target and stores it as eight integers whose
 * meaning depends on the shape. SkillArea::Contains reads them back under the same convention, so
 * the two must change together. Corners are worked out in wider types and clamped back to 32 bits.
 */
#include "world/actor/skill_area.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/skill/skill_mgr.h"

namespace {

constexpr int kAreaSkillKind = 2;
constexpr int kSkillShapeLine = 1, kSkillShapeCircle = 2, kSkillShapeSector = 3;
constexpr int32_t kDefaultRadius = 50;
// Twice the radian-to-degree factor: the angle off the axis counts on both sides.
constexpr double kDoubleDegreesPerRadian = 114.59155583736408;

// Saturates instead of wrapping: a left edge at -2147483640 - 50 stays at -2147483648 rather than
// jumping to the far positive side.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Truncation toward zero that stays defined for values beyond 32 bits.
int64_t Trunc(double v) {
    // Only NaN differs from itself; std::clamp would pass it through, and converting it to an
    // integer is undefined.
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

// Differences of 32-bit corners take 33 bits, so their products need 128.
using Wide = __int128;

int Sign(Wide v) { return (v > 0) - (v < 0); }

Wide Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return Wide{ax} * by - Wide{ay} * bx; }

}  // namespace

// Each sign tells on which side of an edge the point lies; inside, no two are opposite, whichever
// way round the corners run. For (0,0) (10,0) (0,10), the point (2,2) gives 20, 60 and 20: inside.
bool TriangleContains(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x, int32_t y) {
    const int64_t ax = x1, ay = y1, bx = x2, by = y2, cx = x3, cy = y3, px = x, py = y;
    const int s1 = Sign(Cross(bx - ax, by - ay, px - ax, py - ay));
    const int s2 = Sign(Cross(cx - bx, cy - by, px - bx, py - by));
    const int s3 = Sign(Cross(ax - cx, ay - cy, px - cx, py - cy));
    const bool negative = s1 < 0 || s2 < 0 || s3 < 0;
    const bool positive = s1 > 0 || s2 > 0 || s3 > 0;
    return !(negative && positive);
}

bool SkillArea::Contains(int32_t x, int32_t y) const {
    const int64_t px = x, py = y;
    switch (shape) {
        case kRectangle:
            return int64_t{a} <= px && px <= int64_t{a} + c && int64_t{b} <= py && py <= int64_t{b} + d;
        case kEllipse: {
            const int64_t cx = Trunc(c * 0.5 + a), cy = Trunc(d * 0.5 + b);
            double rx2 = static_cast<double>(c) * c * 0.25, ry2 = static_cast<double>(d) * d * 0.25;
            // A box without width or height would divide by zero; a squared radius of 1 takes its
            // place.
            if (rx2 <= 0) rx2 = 1;
            if (ry2 <= 0) ry2 = 1;
            const double dx = static_cast<double>(px - cx), dy = static_cast<double>(py - cy);
            return dx * dx / rx2 + dy * dy / ry2 <= 1.0;
        }
        case kTriangle:
            return TriangleContains(a, b, c, d, e, f, x, y);
        case kSector: {
            const int64_t dx = px - a, dy = py - b;
            const int64_t ax = int64_t{c} - a, ay = int64_t{d} - b;
            // Up to 2^65 each: compare in double, where the radius square is exact enough.
            const double dist2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
            if (dist2 > static_cast<double>(e) * e) return false;
            const double dlen = std::sqrt(dist2);
            const double alen = std::sqrt(static_cast<double>(ax) * ax + static_cast<double>(ay) * ay);
            // The centre has no direction, so it lies outside its own sector; with the axis point
            // on the centre, nothing is inside.
            if (dlen == 0 || alen == 0) return false;
            const double dot = static_cast<double>(dx) * ax + static_cast<double>(dy) * ay;
            // Rounding may push the cosine just past ±1, where acos has no answer.
            const double cosine = std::clamp(dot / (alen * dlen), -1.0, 1.0);
            // The doubled angle meets the full opening: f = 90 admits 45 degrees to either side,
            // and truncation still counts 90.9 as 90.
            return Trunc(std::acos(cosine) * kDoubleDegreesPerRadian) <= f;
        }
        case kQuadrilateral:
            return TriangleContains(a, b, c, d, e, f, x, y) || TriangleContains(a, b, g, h, e, f, x, y);
        default:
            return false;
    }
}

// Fills a local area first, so out keeps its old value when the answer is false.
bool BuildSkillArea(SkillArea& out, int32_t targetX, int32_t targetY, int32_t casterX, int32_t casterY,
                    const CSkill* skill) {
    if (!skill || skill->s.kind != kAreaSkillKind) return false;
    const SkillState& s = skill->s;
    SkillArea area;
    area.include = 0;
    switch (s.areaShape) {
        case kSkillShapeCircle: {
            // The box is centred on the target: radius 50 around (100, 200) gives left top (50,
            // 150) and size 100 by 100.
            const int64_t r = s.areaSize1 ? s.areaSize1 : kDefaultRadius;
            area.shape = SkillArea::kEllipse;
            area.a = Clamp32(targetX - r);
            area.b = Clamp32(targetY - r);
            area.c = Clamp32(2 * r);
            area.d = Clamp32(2 * r);
            break;
        }
        case kSkillShapeSector:
            area.shape = SkillArea::kSector;
            area.a = casterX;
            area.b = casterY;
            area.c = targetX;
            area.d = targetY;
            area.e = s.areaSize1 ? s.areaSize1 : kDefaultRadius;
            area.f = s.areaSize2;
            break;
        case kSkillShapeLine: {
            // The strip points at the target, but its length is areaSize2, not the distance, and
            // it begins half a width behind the caster. Caster (0,0), target (10,0), sizes 20 and
            // 100 give the corners (-10,10) (-10,-10) (100,-10) (100,10), in the order Contains
            // needs to split it along a diagonal.
            const double halfWidth = static_cast<double>(Trunc(s.areaSize1 * 0.5));
            const double length = s.areaSize2;
            const double dx = static_cast<double>(int64_t{targetX} - casterX);
            const double dy = static_cast<double>(int64_t{targetY} - casterY);
            const double len = std::sqrt(dx * dx + dy * dy);
            if (len == 0) return false;
            const double ux = dx / len, uy = dy / len;
            const int64_t px = Trunc(-uy * halfWidth), py = Trunc(ux * halfWidth);
            const int64_t bx = Trunc(halfWidth * ux), by = Trunc(halfWidth * uy);
            const int64_t fx = Trunc(length * ux), fy = Trunc(length * uy);
            const int64_t cx = casterX, cy = casterY;
            area.shape = SkillArea::kQuadrilateral;
            area.a = Clamp32(cx + px - bx);
            area.b = Clamp32(cy + py - by);
            area.c = Clamp32(cx - px - bx);
            area.d = Clamp32(cy - py - by);
            area.e = Clamp32(cx - px + fx);
            area.f = Clamp32(cy - py + fy);
            area.g = Clamp32(cx + px + fx);
            area.h = Clamp32(cy + py + fy);
            break;
        }
        default:
            return false;
    }
    out = area;
    return true;
}
