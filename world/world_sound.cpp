#include "world/world_sound.h"

#include "core/log.h"

namespace {
WorldSoundPlayer& Player() {
    static WorldSoundPlayer player;
    return player;
}
}  // namespace

void SetWorldSoundPlayer(WorldSoundPlayer player) { Player() = std::move(player); }

void WorldPlaySound(int number, int count, float volume) {
    if (Player()) {
        Player()(number, count, volume);
        return;
    }
    LogError("sound player not available");
}
