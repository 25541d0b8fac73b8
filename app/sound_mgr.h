#pragma once
// Background music by id and sound effects by number on eight channels.
// Without a mixer every call does nothing and the game runs silent.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/snd_mixer.h"

class SoundMgr {
public:
    static constexpr int kEffectSlots = 10240;
    static constexpr int kChannels = 8;
    static constexpr int kMaxMusic = 256;

    SoundMgr();  // opens the system mixer
    // Tests hand in their own mixer (or null for a silent manager).
    explicit SoundMgr(std::unique_ptr<ISndMixer> mixer);
    ~SoundMgr();
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    // Music files are "music/<name>.ogg" and effects "sndeffect/<n>.wav"
    // under this folder (default: the working folder, i.e. the program folder).
    void SetBaseFolder(const std::string& folder) { base_ = folder; }

    void AddMusic(int id, const char* name);
    // count plays (0 or less: endless); delay > 0 repeats the music that long
    // after each end. The current music with delay 0 is not restarted.
    void PlayMusic(int id, int count, int delay);
    void StopMusic();

    // Returns number | channel << 24, or -1 when nothing plays.
    int PlaySound(int number, int count, float volume);
    void SetSoundVolume(int handle, float volume);
    void StopSound(int handle);
    bool IsSoundPlaying(int handle);
    void StopAllSounds();

    void SetEffectVolume(float master);
    void SetMusicVolume(float volume);
    void Tick(uint32_t elapsedMs);
    bool CheckSound(int number);

    bool HasMixer() const { return mixer_ != nullptr; }
    int GetCurrentMusicId() const { return currentMusic_; }

private:
    struct Music {
        char name[64];
        int handle;
        int id;
    };
    struct Channel {
        int number = -1;
        float volume = 1.0f;
    };

    void Init();
    static void OnMusicEnd();
    int LoadEffect(int number);
    void ApplyChannelVolume(int channel);
    // The channel a handle names when it still plays the handle's effect; -1 otherwise.
    int LiveChannel(int handle) const;

    std::unique_ptr<ISndMixer> mixer_;
    std::vector<Music> music_;
    std::vector<int> effects_;
    Channel channels_[kChannels];
    int currentMusic_ = -1;
    float master_ = 1.0f;
    std::string base_;
    // Written by the end-of-music callback on the audio thread.
    std::atomic<int> repeatDelay_{0};
    std::atomic<bool> musicEnded_{false};
    std::atomic<int> countdown_{0};
};

// The one manager, set by its constructor and cleared by its destructor.
SoundMgr* GetSoundMgr();
