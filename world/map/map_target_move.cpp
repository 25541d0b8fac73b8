/*
 * Answers a server request to move toward a target on the current map. The goal is narrowed to a
 * route line step if one is named, then to the next region on the route, then shifted sideways at
 * random. A path is searched to that point, and the reply is a spot partway to its first waypoint.
 */
#include "world/map/map_target_move.h"

#include <cmath>

#include "core/byte_reader.h"
#include "core/session_seed.h"
#include "gfx/path/path_finder.h"
#include "gfx/path/region_map.h"

bool MapTargetMsg::Read(const uint8_t* body, size_t length) {
    // The fields add up to 30 bytes, the four skipped ones included.
    ByteReader r(body, length);
    r.I32(id);
    r.U8(flag);
    r.I32(mapNumber);
    r.I32(x);
    r.I32(y);
    r.Skip(4);
    r.I32(targetX);
    r.I32(targetY);
    r.U8(routeLine);
    return r.Ok();
}

MapTargetReply BuildMapTargetReply(const MapTargetMsg& msg, int32_t replyX, int32_t replyY) {
    // One flag byte and ten int32 make 41, the size of the reply array that the loop below copies.
    ByteWriter w(41);
    w.I32(msg.id);
    w.U8(0);
    w.I32(msg.mapNumber);
    w.I32(msg.x);
    w.I32(msg.y);
    w.I32(msg.mapNumber);
    w.I32(msg.targetX);
    w.I32(msg.targetY);
    w.I32(msg.mapNumber);
    w.I32(replyX);
    w.I32(replyY);
    MapTargetReply out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = w.Data()[i];
    return out;
}

namespace {

constexpr uint8_t kBlockedFlags = 0xA0;
constexpr int kSidewaysTries = 10;
constexpr size_t kMaxWaypoints = 16;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

PathPoint MapTargetReplyPoint(PathPoint start, PathPoint first, RandomGenerator& random) {
    if (first == start) return start;
    const double wx = double(first.x) - start.x, wy = double(first.y) - start.y;
    const double length = std::sqrt(wx * wx + wy * wy);
    const int w = static_cast<int>(length);
    // A distance of 1 would make w / 2 zero and the remainder below a division by zero. From (0,0)
    // to (30,40) w is 50, so a draw of 0 gives along = 25 and the point (15,20).
    if (w < 2) return first;
    const int along = w / 2 + random.Next() % (w / 2);
    return {start.x + static_cast<int>(wx / length * along), start.y + static_cast<int>(wy / length * along)};
}

std::optional<MapTargetReply> MapTargetMover::Answer(const MapTargetMsg& msg, int32_t currentMap, PathFinder& grid,
                                                     RegionMap& regions, uint32_t tick) {
    if (msg.flag != 0 || msg.mapNumber != currentMap) return std::nullopt;
    const PathPoint start{msg.x, msg.y};
    PathPoint goal{msg.targetX, msg.targetY};
    PathPoint step;
    if (msg.routeLine > 0 && regions.RouteLineStep(start, goal, step, msg.routeLine - 1)) goal = step;
    PathPoint next, own;
    regions.FindRoute(start, goal, next, own);

    // Equal points have no direction: the length would be 0 and the division below meaningless.
    if (!(next == own)) {
        // Aim a little to the side of the next region, so that movers sent
        // the same way do not all queue on one point.
        random_.Seed(ClockSeed(tick));
        const double dx = double(next.x) - own.x, dy = double(next.y) - own.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        double base = std::asin(dy / length);
        // asin covers only the right half circle, so a leftward direction is mirrored: dx = -1, dy
        // = 1 turns 45 degrees into 135.
        if (dx < 0) base = kPi - base;
        for (int i = 0; i < kSidewaysTries; ++i) {
            const double angle = base + double(random_.Next() % 100 - 50) * kPi / 180.0;
            const int distance = random_.Next() % 150 + 100;
            const PathPoint c{next.x + static_cast<int>(std::cos(angle) * distance),
                              next.y + static_cast<int>(std::sin(angle) * distance)};
            // If no try lands on a free cell, next stays the region's own point.
            if (grid.IsCellFree(c.x, c.y, kBlockedFlags)) {
                next = c;
                break;
            }
        }
    }

    MovePath path;
    path.finder = &grid;
    if (!grid.FindPath(path, start, next)) {
        // The sideways point may be unreachable, so own is tried before giving up; when both are
        // equal the search would only repeat.
        if (next == own || !grid.FindPath(path, start, own)) return std::nullopt;
    }
    path.TruncateNear(2);
    if (path.points.size() >= 2) {
        path.Smooth();
        if (path.points.size() > kMaxWaypoints) path.points.resize(kMaxWaypoints);
    }
    // The generator was seeded only if sideways tries were made; otherwise this draw continues its
    // earlier sequence.
    const PathPoint reply = path.points.size() >= 2 ? MapTargetReplyPoint(start, path.points[1], random_) : start;
    return BuildMapTargetReply(msg, reply.x, reply.y);
}
