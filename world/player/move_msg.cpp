/*
 * Decodes one movement message body into a MoveMsgData, either a stand with facing and clock
 * correction or a walk with waypoints.
 */
#include "world/player/move_msg.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/log.h"

bool ReadMoveMsg(int32_t kind, std::span<const uint8_t> data, MoveMsgData& out) {
    // Resetting first keeps waypoints from an earlier message out of a reused object.
    out = MoveMsgData{};
    out.kind = kind;
    ByteReader in(data);
    if (kind == kMoveStand) {
        if (in.U8(out.facing) && in.I32(out.correction)) return true;
        LogError("move message: stand body of %d bytes is too short", static_cast<int>(data.size()));
        return false;
    }
    int8_t count = 0;
    if (!in.I8(count)) {
        LogError("move message: walk body without a count");
        return false;
    }
    // A waypoint takes 8 bytes, so 5 announced with 17 bytes left gives 2. This bound is why the
    // reads in the loop go unchecked.
    const int present = static_cast<int>(in.Remaining() / 8);
    const int n = std::clamp<int>(count, 0, present);
    if (n < count) LogError("move message: %d waypoints announced, %d present", count, present);
    out.waypoints.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        PathPoint p;
        in.I32(p.x);
        in.I32(p.y);
        // No map is this large: a farther point is the server's fault, and
        // the walk's arithmetic stays within its integers.
        p.x = std::clamp(p.x, -kMoveMsgCoordLimit, kMoveMsgCoordLimit);
        p.y = std::clamp(p.y, -kMoveMsgCoordLimit, kMoveMsgCoordLimit);
        out.waypoints.push_back(p);
    }
    return true;
}
