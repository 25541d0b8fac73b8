// Skill areas: every shape's edges, the areas skills build around their
// target, and coordinates far enough out to overflow 32-bit products.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/actor/skill_area.h"
#include "world/item/item_desc.h"
#include "world/skill/skill_mgr.h"

namespace {

// Fills the shape's eight numbers in order, and their meaning depends on the shape: position and
// size for a rectangle or an ellipse's box, corner points for a triangle or quadrilateral, and
// centre, axis point, radius and opening for a sector.
SkillArea Area(int shape, std::vector<int32_t> v) {
    SkillArea s;
    s.shape = shape;
    // Must come before the reads below: shorter lists are padded with zeros, so v[7] exists for
    // each shape.
    v.resize(8);
    s.a = v[0], s.b = v[1], s.c = v[2], s.d = v[3], s.e = v[4], s.f = v[5], s.g = v[6], s.h = v[7];
    return s;
}

struct ContainsCase {
    const char* what;
    SkillArea area;
    int32_t x, y;
    bool inside;
};

TEST(SkillAreaTest, NewAreaIsAnIncludingEmptyRectangle) {
    const SkillArea s;
    EXPECT_EQ(s.include, 1);
    EXPECT_EQ(s.shape, SkillArea::kRectangle);
    // The edges belong to the area, so a rectangle of size zero at the origin still holds that one
    // point.
    EXPECT_TRUE(s.Contains(0, 0));
    EXPECT_FALSE(s.Contains(1, 0));
}

TEST(SkillAreaTest, ContainsByShape) {
    // Fits in 32 bits, but twice the value does not, so sums and differences of such coordinates
    // need wider arithmetic.
    const int32_t kBig = 2000000000;
    // The ellipse in the 100 x 50 box has radii 50 and 25. Its box corner (99, 49) gives (49/50)²
    // + (24/25)², about 1.88, and lies outside since the limit is 1. With a zero box one step
    // gives 1 and is inside, a diagonal step gives 2 and is not. A 60 degree sector reaches 30
    // degrees to each side: (35, 19) is about 28.5 degrees off, (34, 21) about 31.7.
    const ContainsCase cases[] = {
        {"rectangle left top corner", Area(0, {10, 20, 30, 40}), 10, 20, true},
        {"rectangle right bottom corner", Area(0, {10, 20, 30, 40}), 40, 60, true},
        {"rectangle one past the right", Area(0, {10, 20, 30, 40}), 41, 30, false},
        {"rectangle one above", Area(0, {10, 20, 30, 40}), 15, 19, false},
        {"rectangle whose right edge passes 2^31", Area(0, {kBig, 0, kBig, 10}), 2147483647, 5, true},
        {"ellipse centre", Area(1, {0, 0, 100, 50}), 50, 25, true},
        {"ellipse end of the long axis", Area(1, {0, 0, 100, 50}), 100, 25, true},
        {"ellipse box corner", Area(1, {0, 0, 100, 50}), 99, 49, false},
        {"ellipse just past the short axis", Area(1, {0, 0, 100, 50}), 50, 51, false},
        {"zero box: radii squared read as 1, centre", Area(1, {7, 9, 0, 0}), 7, 9, true},
        {"zero box: one step away", Area(1, {7, 9, 0, 0}), 8, 9, true},
        {"zero box: diagonal step", Area(1, {7, 9, 0, 0}), 8, 10, false},
        {"ellipse with a box wider than 2^16", Area(1, {0, 0, 200000, 200000}), 100000, 199999, true},
        {"triangle corner", Area(2, {0, 0, 100, 0, 0, 100}), 0, 0, true},
        {"triangle on an edge", Area(2, {0, 0, 100, 0, 0, 100}), 50, 0, true},
        {"triangle on the slanted edge", Area(2, {0, 0, 100, 0, 0, 100}), 50, 50, true},
        {"triangle inside", Area(2, {0, 0, 100, 0, 0, 100}), 20, 20, true},
        {"triangle past the slanted edge", Area(2, {0, 0, 100, 0, 0, 100}), 51, 50, false},
        {"triangle wound the other way", Area(2, {0, 0, 0, 100, 100, 0}), 20, 20, true},
        {"triangle with 2^30 corners", Area(2, {0, 0, 1 << 30, 0, 0, 1 << 30}), 1 << 29, 1 << 28, true},
        {"triangle with 2^30 corners, outside", Area(2, {0, 0, 1 << 30, 0, 0, 1 << 30}), 1 << 30, 1 << 30, false},
        // Corner differences of 2^32 square past 64 bits.
        {"plane-wide triangle, on its long edge", Area(2, {-kBig, -kBig, kBig, -kBig, -kBig, kBig}), 0, 0, true},
        {"plane-wide triangle, just past it", Area(2, {-kBig, -kBig, kBig, -kBig, -kBig, kBig}), 1, 1, false},
        {"plane-wide triangle, far corner", Area(2, {-kBig, -kBig, kBig, -kBig, -kBig, kBig}), kBig, kBig, false},
        {"sector on the axis", Area(3, {0, 0, 100, 0, 50, 60}), 40, 0, true},
        {"sector at the radius", Area(3, {0, 0, 100, 0, 50, 60}), 50, 0, true},
        {"sector past the radius", Area(3, {0, 0, 100, 0, 50, 60}), 51, 0, false},
        {"sector 29 degrees off a 60 degree opening", Area(3, {0, 0, 100, 0, 50, 60}), 35, 19, true},
        {"sector 31 degrees off a 60 degree opening", Area(3, {0, 0, 100, 0, 50, 60}), 34, 21, false},
        {"sector behind the caster", Area(3, {0, 0, 100, 0, 50, 360}), -40, 0, true},
        {"sector behind, opening below 360", Area(3, {0, 0, 100, 0, 50, 358}), -40, 0, false},
        {"sector point on the centre", Area(3, {0, 0, 100, 0, 50, 60}), 0, 0, false},
        {"sector with no axis length", Area(3, {5, 5, 5, 5, 50, 360}), 10, 5, false},
        {"sector whose radius squared passes 2^31", Area(3, {0, 0, 1, 0, 100000, 10}), 99999, 0, true},
        {"quadrilateral first triangle", Area(4, {0, 0, 100, 0, 100, 100, 0, 100}), 90, 10, true},
        {"quadrilateral second triangle", Area(4, {0, 0, 100, 0, 100, 100, 0, 100}), 10, 90, true},
        {"quadrilateral corner 4", Area(4, {0, 0, 100, 0, 100, 100, 0, 100}), 0, 100, true},
        {"quadrilateral outside", Area(4, {0, 0, 100, 0, 100, 100, 0, 100}), 101, 50, false},
        {"unknown shape", Area(9, {0, 0, 100, 100}), 10, 10, false},
    };
    // The row's text is printed on a failure, as the line number is the same for all of them.
    for (const ContainsCase& c : cases) EXPECT_EQ(c.area.Contains(c.x, c.y), c.inside) << c.what;
}

class BuildAreaTest : public ::testing::Test {
protected:
    // Rewrites the fixture's one skill and returns it, so a second call changes what an earlier
    // reference sees. Each build below uses its skill before the next is set up.
    CSkill& Skill(int kind, int shape, int size1, int size2) {
        skill.s.kind = kind;
        skill.s.areaShape = shape;
        skill.s.areaSize1 = size1;
        skill.s.areaSize2 = size2;
        return skill;
    }
    // Declared before skill on purpose: members are initialised in declaration order, and skill is
    // constructed from these bytes.
    uint8_t record[kSkillDescSize] = {};
    CSkill skill{10003, record};
};

TEST_F(BuildAreaTest, CircleIsAnEllipseBoxAroundTheTarget) {
    SkillArea area;
    // The target comes first, then the caster. Radius 120 around (500, 400) gives a box from (380,
    // 280) with sides of 240.
    ASSERT_TRUE(BuildSkillArea(area, 500, 400, 100, 100, &Skill(2, 2, 120, 0)));
    EXPECT_EQ(area.include, 0);
    EXPECT_EQ(area.shape, SkillArea::kEllipse);
    EXPECT_EQ(area.a, 380);
    EXPECT_EQ(area.b, 280);
    EXPECT_EQ(area.c, 240);
    EXPECT_EQ(area.d, 240);
    // 500 + 120 = 620 is the last point on the edge, and 621 is already outside.
    EXPECT_TRUE(area.Contains(620, 400));
    EXPECT_FALSE(area.Contains(621, 400));
    ASSERT_TRUE(BuildSkillArea(area, 500, 400, 100, 100, &Skill(2, 2, 0, 0)));
    EXPECT_EQ(area.c, 100) << "radius 0 reads as 50";
}

TEST_F(BuildAreaTest, SectorOpensFromTheCasterTowardTheTarget) {
    SkillArea area;
    // Size 0 again reads as 50, which is the radius checked in e. The centre is the caster and the
    // axis points at the target.
    ASSERT_TRUE(BuildSkillArea(area, 200, 100, 100, 100, &Skill(2, 3, 0, 90)));
    EXPECT_EQ(area.shape, SkillArea::kSector);
    EXPECT_EQ(area.a, 100);
    EXPECT_EQ(area.b, 100);
    EXPECT_EQ(area.c, 200);
    EXPECT_EQ(area.d, 100);
    EXPECT_EQ(area.e, 50);
    EXPECT_EQ(area.f, 90);
    // The 90 degree opening allows 45 to each side. Both points are about 44.7 from the caster,
    // within the radius of 50, so the angle alone decides.
    EXPECT_TRUE(area.Contains(140, 120));   // 26.6 degrees off the axis
    EXPECT_FALSE(area.Contains(120, 140));  // 63.4 degrees off
    // Cast at the caster's own position: no axis, nothing is hit.
    ASSERT_TRUE(BuildSkillArea(area, 100, 100, 100, 100, &Skill(2, 3, 80, 360)));
    // The build succeeds, yet centre and axis point are the same, so even a 360 degree opening
    // holds no point. A line aimed at the caster is refused instead.
    EXPECT_FALSE(area.Contains(110, 100));
    EXPECT_FALSE(area.Contains(100, 100));
}

TEST_F(BuildAreaTest, LineStartsHalfItsWidthBehindTheCaster) {
    SkillArea area;
    // Size 1 is the width and size 2 the length, measured from the caster: 100 + 150 = 250.
    ASSERT_TRUE(BuildSkillArea(area, 300, 100, 100, 100, &Skill(2, 1, 41, 150)));
    EXPECT_EQ(area.shape, SkillArea::kQuadrilateral);
    // Half width trunc(41 x 0.5) = 20: corners behind at x 80, ahead at x 250.
    EXPECT_EQ((std::vector<int32_t>{area.a, area.b, area.c, area.d, area.e, area.f, area.g, area.h}),
              (std::vector<int32_t>{80, 120, 80, 80, 250, 80, 250, 120}));
    EXPECT_TRUE(area.Contains(80, 120));
    EXPECT_TRUE(area.Contains(250, 100));
    EXPECT_FALSE(area.Contains(251, 100));
    EXPECT_FALSE(area.Contains(79, 100));
    EXPECT_FALSE(area.Contains(150, 121));
    // A diagonal line: each product is truncated on its own.
    ASSERT_TRUE(BuildSkillArea(area, 103, 104, 0, 0, &Skill(2, 1, 20, 100)));
    // The direction is (103, 104) over its length, about (0.704, 0.711). The half width 10 gives 7
    // and 7, the length 100 gives 70 and 71. The rear corners are (-7 - 7, -7 + 7) and (-7 + 7, -7
    // - 7), the front ones (70 + 7, 71 - 7) and (70 - 7, 71 + 7). Rounding the finished sums would
    // give other corners.
    EXPECT_EQ((std::vector<int32_t>{area.a, area.b, area.c, area.d, area.e, area.f, area.g, area.h}),
              (std::vector<int32_t>{-14, 0, 0, -14, 77, 64, 63, 78}));
}

TEST_F(BuildAreaTest, RefusedAreas) {
    SkillArea area;
    // A marker value: if a refused build wrote to the area before giving up, the last check would
    // no longer find 77.
    area.a = 77;
    EXPECT_FALSE(BuildSkillArea(area, 10, 10, 0, 0, nullptr));
    EXPECT_FALSE(BuildSkillArea(area, 10, 10, 0, 0, &Skill(1, 2, 100, 0))) << "not an area skill";
    EXPECT_FALSE(BuildSkillArea(area, 10, 10, 0, 0, &Skill(2, 0, 100, 0))) << "shape 0";
    EXPECT_FALSE(BuildSkillArea(area, 10, 10, 0, 0, &Skill(2, 4, 100, 0))) << "shape 4";
    // With target and caster on the same point the line has no direction, so there are no corners
    // to compute.
    EXPECT_FALSE(BuildSkillArea(area, 5, 5, 5, 5, &Skill(2, 1, 40, 100))) << "line aimed at the caster";
    EXPECT_EQ(area.a, 77) << "a refused build leaves the area as it was";
}

}  // namespace
