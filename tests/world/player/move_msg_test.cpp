/*
 * Feeds hand-built message bodies to ReadMoveMsg and checks the fields it decodes. A walk body is
 * a count byte followed by pairs of little-endian 32-bit coordinates, while a stand body is a
 * facing byte and a 32-bit correction. The cases centre on bodies whose count or length disagrees
 * with the bytes present.
 */
#include "world/player/move_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/world/support/world_fixture.h"

namespace {

// Writes the count as given, whatever number of points follows, so a case can announce too many or
// too few. A count of -3 becomes the byte 0xFD.
std::vector<uint8_t> Walk(int count, std::initializer_list<std::pair<int, int>> points) {
    std::string b(1, static_cast<char>(count));
    for (auto [x, y] : points) {
        bytes::AppendLe32(b, static_cast<uint32_t>(x));
        bytes::AppendLe32(b, static_cast<uint32_t>(y));
    }
    return {b.begin(), b.end()};
}

class MoveMsgTest : public worldtest::WorldTest {};

TEST_F(MoveMsgTest, WalkCountsAreClampedToThePointsPresent) {
    struct Case {
        std::vector<uint8_t> body;
        bool ok;
        std::vector<PathPoint> points;
    };
    const Case cases[] = {
        {Walk(2, {{10, 20}, {30, 40}}), true, {{10, 20}, {30, 40}}},
        {Walk(0, {}), true, {}},
        {Walk(-3, {{10, 20}}), true, {}},          // a negative count is 0
        {Walk(5, {{10, 20}, {7, 8}}), true, {{10, 20}, {7, 8}}},
        {Walk(1, {}), true, {}},
        {{}, false, {}},                            // not even a count
    };
    for (const Case& c : cases) {
        MoveMsgData m;
        EXPECT_EQ(ReadMoveMsg(1, c.body, m), c.ok);
        EXPECT_EQ(m.waypoints, c.points);
        EXPECT_EQ(m.kind, 1);
    }
    // A trailing half point is not a point.
    std::vector<uint8_t> partial = Walk(2, {{1, 2}});
    partial.insert(partial.end(), {9, 9, 9, 9});
    MoveMsgData m;
    ASSERT_TRUE(ReadMoveMsg(3, partial, m));
    EXPECT_EQ(m.waypoints.size(), 1u);
}

TEST_F(MoveMsgTest, StandNeedsItsFiveBytes) {
    std::string b(1, char(45));
    bytes::AppendLe32(b, static_cast<uint32_t>(-250));
    MoveMsgData m;
    ASSERT_TRUE(ReadMoveMsg(kMoveStand, std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()), m));
    EXPECT_EQ(m.facing, 45);
    EXPECT_EQ(m.correction, -250);
    // The same buffer with its length cut to 4 leaves the correction one byte short, which must
    // fail the whole read.
    EXPECT_FALSE(ReadMoveMsg(kMoveStand, std::span(reinterpret_cast<const uint8_t*>(b.data()), 4), m));
}

}  // namespace
