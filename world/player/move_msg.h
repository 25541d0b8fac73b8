#pragma once
// The data of the server's movement message for one actor. Kind 99 stands
// and turns: {uint8 facing in units of 2 degrees, int32 clock correction in
// ms}. Any other kind walks: {int8 count, count x (int32 x, int32 y)}.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/path/path_finder.h"

inline constexpr int32_t kMoveStand = 99;
// Waypoint coordinates are clamped to +-this (map pixels).
inline constexpr int32_t kMoveMsgCoordLimit = 1 << 20;

struct MoveMsgData {
    int32_t kind = 0;
    uint8_t facing = 0;      // kind 99: degrees / 2
    int32_t correction = 0;  // kind 99: ms for the server clock
    std::vector<PathPoint> waypoints;
};

// False (logged) for a body too short for its kind, which is then ignored. A
// negative count reads as 0 and a count is clamped to the points present.
bool ReadMoveMsg(int32_t kind, std::span<const uint8_t> data, MoveMsgData& out);
