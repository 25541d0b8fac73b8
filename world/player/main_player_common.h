// Small helpers the main player's source files share.
#pragma once

#include <cstdint>

#include "world/actor/actor.h"
#include "world/input_mgr.h"

namespace main_player_common {

inline constexpr char kOverweightLine[] = "对不起，您由于超重而无法正常行动，请尽快减轻背包的重量!";

inline int32_t Distance(const PointXY& a, const PointXY& b) { return PointXY::Length({b.x - a.x, b.y - a.y}); }

inline bool KeyHeld(int key) { return g_pInputMgr && g_pInputMgr->IsKeyDownState(key); }

}  // namespace main_player_common
