/*
 * Forwards sounds and music cues to two callbacks that are installed independently, so one may be
 * present while the other still logs.
 */
#include "world/world_sound.h"

#include "core/log.h"

namespace {
// A function-local static is built on first use, so installing a player does not depend on static
// initialisation order.
WorldSoundPlayer& Player() {
    static WorldSoundPlayer player;
    return player;
}
WorldMusicPlayer& Music() {
    static WorldMusicPlayer player;
    return player;
}
}  // namespace

void SetWorldSoundPlayer(WorldSoundPlayer player) { Player() = std::move(player); }

void WorldPlaySound(int number, int count, float volume) {
    // Calling an empty std::function throws std::bad_function_call, hence the test first.
    if (Player()) {
        Player()(number, count, volume);
        return;
    }
    LogError("sound player not available");
}

void SetWorldMusicPlayer(WorldMusicPlayer player) { Music() = std::move(player); }

void WorldPlayMusicCue(int cue, int ms) {
    if (Music()) {
        Music()(cue, ms);
        return;
    }
    LogError("music player not available");
}
