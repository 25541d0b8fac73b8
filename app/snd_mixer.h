#pragma once
// The mixer the sound manager plays through: one music stream and eight
// effect channels, handles 0 = none. Tests put a recording mixer in its place.
#include <memory>

class ISndMixer {
public:
    virtual ~ISndMixer() = default;
    virtual int LoadMusic(const char* path) = 0;            // 0 on failure
    virtual void ReleaseMusic(int music) = 0;
    virtual void PlayMusic(int music, int repeat) = 0;       // plays repeat + 1 times; < 0 endless
    virtual void StopMusic() = 0;
    virtual void SetMusicVolume(int volume) = 0;             // 0..128
    // Called once each time the music ends, on the audio thread.
    virtual void SetMusicEndCallback(void (*callback)()) = 0;
    virtual int LoadSample(const char* path) = 0;            // 0 on failure
    virtual void ReleaseSample(int sample) = 0;
    virtual void PlaySample(int channel, int sample, int repeat) = 0;
    virtual void StopChannel(int channel) = 0;
    virtual void SetChannelVolume(int channel, int volume) = 0;  // 0..128
    virtual int IsChannelPlaying(int channel) = 0;           // non-zero while playing
};

// The system mixer; null when there is no audio device.
std::unique_ptr<ISndMixer> CreateSndMixer();
