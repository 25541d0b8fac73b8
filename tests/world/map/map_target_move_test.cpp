// The answer to the server's message 110 on qw0001: ignored messages, the
// exact 41-byte request for a reachable target, a waypoint too close for a
// random share, and a target regions away.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/byte_reader.h"
#include "gfx/path/path_finder.h"
#include "gfx/path/region_map.h"
#include "tests/world/map/map_fixture.h"
#include "world/map/map_state.h"
#include "world/map/map_target_move.h"
#include "world/world_requests.h"

namespace maptest {
namespace {

class RecordingRequests : public WorldRequests {
public:
    void CmdMapTargetMove(const uint8_t* body, size_t length) override { sent.emplace_back(body, body + length); }
    std::vector<std::vector<uint8_t>> sent;
};

std::vector<uint8_t> Message(int32_t id, uint8_t flag, int32_t map, int32_t x, int32_t y, int32_t tx, int32_t ty,
                             uint8_t line) {
    ByteWriter w;
    w.I32(id);
    w.U8(flag);
    w.I32(map);
    w.I32(x);
    w.I32(y);
    w.I32(0x7F7F7F7F);  // not read
    w.I32(tx);
    w.I32(ty);
    w.U8(line);
    return w.Take();
}

std::vector<uint8_t> Reply(int32_t id, int32_t map, int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t rx,
                           int32_t ry) {
    ByteWriter w;
    w.I32(id);
    w.U8(0);
    for (int32_t v : {map, x, y, map, tx, ty, map, rx, ry}) w.I32(v);
    return w.Take();
}

class MapTargetMoveTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        Make();
        ASSERT_TRUE(data->EnterMap("qw0001", "东门镇", 1, 1));
        SetWorldRequests(&requests);
    }
    void TearDown() override {
        SetWorldRequests(nullptr);
        MapTest::TearDown();
    }
    void Send(const std::vector<uint8_t>& body) { data->MapTargetMove(body.data(), body.size()); }
    // The path the answer walks, found the way the walk does.
    MovePath PathTo(PathPoint from, PathPoint to) {
        MovePath p;
        p.finder = data->mapGrid();
        EXPECT_TRUE(data->mapGrid()->FindPath(p, from, to));
        p.TruncateNear(2);
        if (p.points.size() >= 2) p.Smooth();
        return p;
    }

    RecordingRequests requests;
};

TEST_F(MapTargetMoveTest, MessagesNotForThisClientOrMapAreIgnored) {
    Send(Message(7, 1, 1, 1280, 960, 1280, 1160, 0));  // flag set
    Send(Message(7, 0, 2, 1280, 960, 1280, 1160, 0));  // another map
    auto shortBody = Message(7, 0, 1, 1280, 960, 1280, 1160, 0);
    shortBody.pop_back();
    Send(shortBody);
    EXPECT_TRUE(requests.sent.empty());
    EXPECT_EQ(CountInLog("map-target message: 29 bytes, 30 expected"), 1);
}

TEST_F(MapTargetMoveTest, AReachableTargetInTheSameRegionGivesTheExactRequest) {
    const PathPoint start{1280, 960}, target{1400, 910};
    ASSERT_EQ(data->regionMap().RegionAt(start), data->regionMap().RegionAt(target));
    data->mapState().targetMover.random().Seed(7);
    Send(Message(42, 0, 1, start.x, start.y, target.x, target.y, 0));
    ASSERT_EQ(requests.sent.size(), 1u);
    ASSERT_EQ(requests.sent[0].size(), 41u);

    // The reply lies w / 2 + rand() % (w / 2) along the way to the first
    // waypoint, with the generator as the test seeded it.
    const MovePath path = PathTo(start, target);
    ASSERT_GE(path.points.size(), 2u);
    const PathPoint first = path.points[1];
    const double dx = first.x - start.x, dy = first.y - start.y, len = std::sqrt(dx * dx + dy * dy);
    const int w = static_cast<int>(len);
    RandomGenerator r(7);
    const int along = w / 2 + r.Next() % (w / 2);
    const int rx = start.x + static_cast<int>(dx / len * along), ry = start.y + static_cast<int>(dy / len * along);
    EXPECT_EQ(requests.sent[0], Reply(42, 1, start.x, start.y, target.x, target.y, rx, ry));
    EXPECT_TRUE(data->mapGrid()->IsCellFree(rx, ry, 0xA0));
}

TEST(MapTargetReplyPoint, ARandomShareOfTheWayToTheFirstWaypoint) {
    struct Case {
        PathPoint start, first;
        uint32_t seed;
        PathPoint reply;
    } cases[] = {
        {{100, 100}, {100, 100}, 1, {100, 100}},  // no step: the start
        {{100, 100}, {101, 101}, 1, {101, 101}},  // w = 1: the waypoint itself
        {{100, 100}, {101, 100}, 1, {101, 100}},
        {{100, 100}, {102, 100}, 1, {101, 100}},  // w = 2: 1 + rand() % 1
        // w = 100: 50 + rand() % 50 along +x; RandomGenerator(1) first gives 41.
        {{100, 100}, {200, 100}, 1, {191, 100}},
        {{100, 100}, {100, 0}, 1, {100, 9}},
    };
    for (const Case& c : cases) {
        RandomGenerator r(c.seed);
        const PathPoint got = MapTargetReplyPoint(c.start, c.first, r);
        EXPECT_EQ(got, c.reply) << c.first.x << "," << c.first.y << " -> " << got.x << "," << got.y;
    }
}

TEST_F(MapTargetMoveTest, ATargetRegionsAwayAimsBesideTheNextRegionTheSameWayForTheSameTick) {
    const PathPoint start{1280, 960}, target{2000, 1500};
    ASSERT_NE(data->regionMap().RegionAt(start), data->regionMap().RegionAt(target));
    const auto body = Message(5, 0, 1, start.x, start.y, target.x, target.y, 0);
    Send(body);
    Send(body);  // the same device tick seeds the same tries
    ASSERT_EQ(requests.sent.size(), 2u);
    EXPECT_EQ(requests.sent[0], requests.sent[1]);
    ByteReader r(requests.sent[0].data(), requests.sent[0].size());
    r.Skip(33);
    int32_t rx = 0, ry = 0;
    r.I32(rx);
    r.I32(ry);
    EXPECT_TRUE(data->mapGrid()->IsCellFree(rx, ry, 0xA0));
    EXPECT_FALSE(rx == start.x && ry == start.y);
}

TEST_F(MapTargetMoveTest, ARouteLineLeadsTheWay) {
    // Route line 1 runs (300,300) (1280,400) (2000,1500): from its middle
    // point toward the far end the goal becomes the line's last point.
    const PathPoint start{1280, 400}, target{2000, 1500};
    PathPoint step;
    ASSERT_TRUE(data->regionMap().RouteLineStep(start, target, step, 0));
    Send(Message(3, 0, 1, start.x, start.y, target.x, target.y, 1));
    ASSERT_EQ(requests.sent.size(), 1u);
    EXPECT_EQ(requests.sent[0].size(), 41u);
}

}  // namespace
}  // namespace maptest
