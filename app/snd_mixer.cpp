/*
 * Connects the ISndMixer interface to platform::AudioMixer. CreateSndMixer makes the platform
 * mixer and wraps it in an adapter whose methods pass each call straight on, so handles, channels
 * and volumes keep the meaning the platform mixer gives them.
 */
#include "app/snd_mixer.h"

#include "platform/audio.h"

namespace {

class PlatformSndMixer : public ISndMixer {
public:
    explicit PlatformSndMixer(std::unique_ptr<platform::AudioMixer> m) : m_(std::move(m)) {}
    int LoadMusic(const char* path) override { return m_->LoadMusic(path); }
    void ReleaseMusic(int music) override { m_->ReleaseMusic(music); }
    void PlayMusic(int music, int repeat) override { m_->PlayMusic(music, repeat); }
    void StopMusic() override { m_->StopMusic(); }
    void SetMusicVolume(int volume) override { m_->SetMusicVolume(volume); }
    void SetMusicEndCallback(void (*callback)()) override { m_->SetMusicEndCallback(callback); }
    int LoadSample(const char* path) override { return m_->LoadSample(path); }
    void ReleaseSample(int sample) override { m_->ReleaseSample(sample); }
    void PlaySample(int channel, int sample, int repeat) override { m_->PlaySample(channel, sample, repeat); }
    void StopChannel(int channel) override { m_->StopChannel(channel); }
    void SetChannelVolume(int channel, int volume) override { m_->SetChannelVolume(channel, volume); }
    // The interface answers with an int, so the result is brought to exactly 1 or 0.
    int IsChannelPlaying(int channel) override { return m_->IsChannelPlaying(channel) ? 1 : 0; }

private:
    // Sole owner: the platform mixer is destroyed together with this adapter.
    std::unique_ptr<platform::AudioMixer> m_;
};

}  // namespace

std::unique_ptr<ISndMixer> CreateSndMixer() {
    auto mixer = platform::AudioMixer::Create();
    // Null is passed on to the caller, who must check it before use; an adapter therefore always
    // starts with a mixer behind it.
    if (!mixer) return nullptr;
    return std::make_unique<PlatformSndMixer>(std::move(mixer));
}
