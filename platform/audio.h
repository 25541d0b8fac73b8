#pragma once
// Music and sound effects over the system mixer: one music stream and a fixed
// number of effect channels. Handles are small positive integers, 0 = none;
// every operation accepts 0 or an unknown handle and does nothing.
//
// Threads: main-thread only; the music-end callback alone runs on the audio
// thread.
#include <memory>

namespace platform {

class AudioMixer {
public:
    static constexpr int kChannels = 8;
    static constexpr int kMaxVolume = 128;

    // Opens the audio device; null when there is none (the game runs silent).
    static std::unique_ptr<AudioMixer> Create();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int LoadMusic(const char* path);               // 0 on failure
    void ReleaseMusic(int music);
    // Plays repeat + 1 times; a negative repeat plays without end.
    void PlayMusic(int music, int repeat);
    void StopMusic();                              // never counts as the music ending
    void SetMusicVolume(int volume);               // 0..128
    // Called once each time the music ends by itself. Runs on the audio
    // thread: it must only set atomics.
    void SetMusicEndCallback(void (*callback)());

    int LoadSample(const char* path);              // 0 on failure
    void ReleaseSample(int sample);
    void PlaySample(int channel, int sample, int repeat);  // repeat < 0: endless
    void StopChannel(int channel);
    void SetChannelVolume(int channel, int volume);  // 0..128
    bool IsChannelPlaying(int channel);

private:
    AudioMixer() = default;
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

}  // namespace platform
