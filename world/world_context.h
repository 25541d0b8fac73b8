#pragma once
// What the actors read of the world around them: the view rectangle, the
// actor under the mouse, the map word, the main player, the clock and the
// random numbers; and the player's chat switches. The game data fills the
// process-wide context; tests fill one directly and install it.
#include <cstdint>
#include <functional>

#include "core/random.h"
#include "world/chat_state.h"
#include "gfx/rect.h"

class PlayerActor;
class PathFinder;
struct RoleRecord;

struct WorldContext {
    // Map pixels currently on the screen.
    Rect view;
    // The actor under the mouse (0 none); its name is always shown.
    int32_t pickedId = 0;
    // Low 16 bits the map number, high 16 bits the world number.
    int32_t mapWord = 0;
    // The user's own character, also listed in the actor manager (null before
    // it exists).
    PlayerActor* mainPlayer = nullptr;
    // The walk grid of the current map (null without a map).
    PathFinder* pathFinder = nullptr;
    // The device tick in ms; empty: the platform's monotonic clock.
    std::function<uint32_t()> clock;
    // The actors' rand(): chat timers, idle gestures.
    RandomGenerator random{1};
    // The settings of the character being played (null before log-in).
    RoleRecord* role = nullptr;
    // The own character's name, kept once it is first known (outside arenas).
    char ownName[32] = {};
    // The player's chat switches (rate limit, channels, the server's filter).
    ChatState chat;

    uint32_t Now() const;
    int Rand() { return random.Next(); }
    int MapNumber() const { return mapWord & 0xFFFF; }
};

// The installed context, or the process default when none is installed.
WorldContext& World();
// The caller keeps ownership; null restores the process default.
void SetWorldContext(WorldContext* context);
