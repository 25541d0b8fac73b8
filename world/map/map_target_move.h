#pragma once
// The answer to the server's message 110: the server names a target on the
// current map and the client replies with a reachable point on the way there,
// a little way along a found path (request 110).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/random.h"

class PathFinder;
class RegionMap;

// Message 110 as it arrives (30 bytes, packed).
struct MapTargetMsg {
    static constexpr size_t kSize = 30;
    int32_t id = 0;
    uint8_t flag = 0;  // not 0: not for the client to answer
    int32_t mapNumber = 0;
    int32_t x = 0, y = 0;
    int32_t targetX = 0, targetY = 0;
    uint8_t routeLine = 0;  // 1-based route line of the region map, 0 none

    // False for a body shorter than the message.
    bool Read(const uint8_t* body, size_t length);
};

// Request 110's body: 41 bytes, packed.
using MapTargetReply = std::array<uint8_t, 41>;

class MapTargetMover {
public:
    explicit MapTargetMover(uint32_t seed = 1) : random_(seed) {}

    // The reply for a message on the map numbered currentMap, or nothing
    // (flag set, another map, no path). tick seeds the generator before the
    // sideways tries, as the device tick did.
    std::optional<MapTargetReply> Answer(const MapTargetMsg& msg, int32_t currentMap, PathFinder& grid,
                                         RegionMap& regions, uint32_t tick);

    RandomGenerator& random() { return random_; }

private:
    RandomGenerator random_;
};

// The reply point on the way from start to the path's first waypoint:
// start + direction x (w / 2 + rand() % (w / 2)) for the distance w; the start
// when the waypoint is the start; the waypoint itself when it is under two
// pixels away (no room for a random share).
struct PathPoint;
PathPoint MapTargetReplyPoint(PathPoint start, PathPoint first, RandomGenerator& random);

MapTargetReply BuildMapTargetReply(const MapTargetMsg& msg, int32_t replyX, int32_t replyY);
