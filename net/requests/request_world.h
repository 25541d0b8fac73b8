#pragma once
// What the builders read of the world: the main player and the device tick.
#include <cstdint>

class CMainPlayer;

// The main player (null before it exists).
CMainPlayer* RequestPlayer();
uint32_t RequestTick();
// Puts the main player back to action 0 (forced), when there is one.
void PlayerBackToAction0();
