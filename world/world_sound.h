#pragma once
// How the world model plays a sound: the program installs the sound manager's
// play call at start-up. Until then a play logs "sound player not available"
// once and nothing sounds.
#include <functional>

// (sound number, times to play, volume 0..1).
using WorldSoundPlayer = std::function<void(int number, int count, float volume)>;

// An empty player restores the default.
void SetWorldSoundPlayer(WorldSoundPlayer player);
void WorldPlaySound(int number, int count, float volume);
