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

// A music cue of the sound manager, played for ms (the pet groups' music is
// cue 1 for 5000 ms). Installed beside the sound player; until then a cue
// logs "music player not available" once.
using WorldMusicPlayer = std::function<void(int cue, int ms)>;
void SetWorldMusicPlayer(WorldMusicPlayer player);
void WorldPlayMusicCue(int cue, int ms);
inline constexpr int kPetMusicCue = 1, kPetMusicMs = 5000;
