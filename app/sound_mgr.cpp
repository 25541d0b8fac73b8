/*
 * Plays one music stream and short effects on eight channels through the mixer. Loaded handles are
 * kept per music entry and per effect number until the destructor releases them. PlaySound takes a
 * free channel, and Tick frees those whose sound has ended, so Tick has to run regularly or new
 * effects find no channel. A delayed music repeat crosses threads: OnMusicEnd notes the end in
 * atomics on the audio thread, and Tick counts the delay down and starts the music again.
 */
#include "app/sound_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "platform/clock.h"

namespace {

std::atomic<SoundMgr*> g_soundMgr{nullptr};

// Mixer volumes run from 0 to this.
constexpr int kMixerMaxVolume = 128;

// Truncates to whole mixer units: 0.5 gives 64 and 0.999 gives 127. The limits are tested while
// the value is still a float, because converting one outside the range of int is undefined.
int ToMixerVolume(float v) {
    const float units = std::trunc(v * float(kMixerMaxVolume));
    if (!(units > 0.0f)) return 0;  // also NaN
    return units >= float(kMixerMaxVolume) ? kMixerMaxVolume : int(units);
}

// A sound handle: the channel in the top 8 bits, the effect number below.
constexpr int kHandleChannelShift = 24;
constexpr int kHandleNumberMask = 0xFFFFFF;

// Effect 5 on channel 2 has the handle 0x02000005. The shift is done unsigned so that a negative
// handle cannot give a negative channel.
int HandleChannel(int handle) { return (unsigned(handle) >> kHandleChannelShift) & 0xFF; }
int HandleNumber(int handle) { return handle & kHandleNumberMask; }

}  // namespace

SoundMgr* GetSoundMgr() { return g_soundMgr.load(); }

SoundMgr::SoundMgr() {
    g_soundMgr = this;
    const uint32_t start = platform::NowMs();
    mixer_ = CreateSndMixer();
    if (mixer_) LogMessage("ISndMixer::Create--%d", int(platform::NowMs() - start));
    Init();
}

SoundMgr::SoundMgr(std::unique_ptr<ISndMixer> mixer) : mixer_(std::move(mixer)) {
    g_soundMgr = this;
    Init();
}

void SoundMgr::Init() {
    if (!mixer_) {
        LogError("ISndMixer::Create failed");
        return;
    }
    // 0 marks an effect that is not loaded yet. Without a mixer the vector stays empty, so code
    // that indexes it must test mixer_ first.
    effects_.assign(kEffectSlots, 0);
    music_.reserve(kMaxMusic);
}

SoundMgr::~SoundMgr() {
    if (mixer_) {
        // The callback goes first, so that stopping the music below is not noted as an end to
        // repeat.
        mixer_->SetMusicEndCallback(nullptr);
        StopAllSounds();
        mixer_->StopMusic();
        for (Music& m : music_)
            if (m.handle) mixer_->ReleaseMusic(m.handle);
        for (int& s : effects_)
            if (s) mixer_->ReleaseSample(s);
        mixer_.reset();
    }
    SoundMgr* self = this;
    // Clears the global pointer only while it still names this manager; one constructed later
    // stays in place.
    g_soundMgr.compare_exchange_strong(self, nullptr);
}

void SoundMgr::AddMusic(int id, const char* name) {
    if (!name) return;
    Music m{};
    std::snprintf(m.name, sizeof m.name, "%s", name);
    // Id 0 is the opening music; other records with id 0 are blanks.
    m.id = (id == 0 && std::strcmp(m.name, "M001") != 0) ? -1 : id;
    music_.push_back(m);
}

// Runs on the audio thread and so touches only atomics. The countdown is written before the flag,
// so a Tick that sees the flag also sees the fresh countdown.
void SoundMgr::OnMusicEnd() {
    SoundMgr* mgr = g_soundMgr.load();
    if (!mgr) return;
    mgr->countdown_ = mgr->repeatDelay_.load();
    mgr->musicEnded_ = true;
}

// An unknown id plays the first entry of the list, yet currentMusic_ takes the id that was asked
// for. The mixer counts repeats, not plays, hence count - 1: one play is repeat 0, and a count of
// 0 becomes -1, endless.
void SoundMgr::PlayMusic(int id, int count, int delay) {
    if (!mixer_) return;
    if (id == currentMusic_ && delay == 0) return;
    if (music_.empty()) return;  // no music list: nothing to fall back on
    auto it = std::find_if(music_.begin(), music_.end(), [id](const Music& m) { return m.id == id; });
    Music& entry = it != music_.end() ? *it : music_.front();
    if (!entry.handle) {
        char path[256];
        std::snprintf(path, sizeof path, "%smusic/%s.ogg", base_.c_str(), entry.name);
        entry.handle = mixer_->LoadMusic(path);
        if (!entry.handle) {
            // The music that plays goes on, with its own repeat, and the
            // current id keeps naming it.
            LogError("can not load music %s", path);
            return;
        }
    }
    if (delay > 0) {
        repeatDelay_ = delay;
        mixer_->SetMusicEndCallback(&SoundMgr::OnMusicEnd);
    } else {
        repeatDelay_ = 0;
        mixer_->SetMusicEndCallback(nullptr);
    }
    // Drops an end noted for the previous music; otherwise the next Tick could start the new one
    // over at once.
    musicEnded_ = false;
    countdown_ = 0;
    mixer_->PlayMusic(entry.handle, count - 1);
    currentMusic_ = id;
}

void SoundMgr::StopMusic() {
    if (!mixer_) return;
    mixer_->StopMusic();
}

int SoundMgr::LoadEffect(int number) {
    char path[256];
    std::snprintf(path, sizeof path, "%ssndeffect/%d.wav", base_.c_str(), number);
    return mixer_->LoadSample(path);
}

int SoundMgr::PlaySound(int number, int count, float volume) {
    if (!mixer_ || number <= 0) return -1;
    if (number >= kEffectSlots) {
        LogError("sound effect number %d out of range", number);
        return -1;
    }
    int& sample = effects_[size_t(number)];
    if (!sample) {
        sample = LoadEffect(number);
        // A failed load leaves the slot at 0, so the next request tries the file again.
        if (!sample) {
            LogError("can not load sound effect %d", number);
            return -1;
        }
        // Once per effect and run: the log shows which sounds a session asked for.
        LogMessage("sound effect %d loaded", number);
    }
    // The lowest free channel is taken. With all eight busy the new sound is dropped and none is
    // cut off.
    int channel = -1;
    for (int c = 0; c < kChannels; ++c) {
        if (channels_[c].number == -1) {
            channel = c;
            break;
        }
    }
    if (channel < 0) return -1;
    channels_[channel].number = number;
    channels_[channel].volume = volume;
    ApplyChannelVolume(channel);
    mixer_->PlaySample(channel, sample, count - 1);
    return number | (channel << kHandleChannelShift);
}

void SoundMgr::ApplyChannelVolume(int channel) {
    mixer_->SetChannelVolume(channel, ToMixerVolume(channels_[channel].volume * master_));
}

int SoundMgr::LiveChannel(int handle) const {
    if (handle == -1) return -1;
    const int channel = HandleChannel(handle);
    // The top byte can hold up to 255, so it is checked before it indexes channels_.
    if (channel >= kChannels) return -1;
    return channels_[channel].number == HandleNumber(handle) ? channel : -1;
}

void SoundMgr::SetSoundVolume(int handle, float volume) {
    if (!mixer_) return;
    const int channel = LiveChannel(handle);
    if (channel < 0) return;
    // Changes below one mixer unit are skipped: 0.5 to 0.505 is 0.64 units. The stored volume
    // stays at 0.5 then, so small steps add up until they count.
    if (std::trunc((channels_[channel].volume - volume) * float(kMixerMaxVolume)) == 0.0f) return;
    channels_[channel].volume = volume;
    ApplyChannelVolume(channel);
}

void SoundMgr::StopSound(int handle) {
    if (!mixer_) return;
    const int channel = LiveChannel(handle);
    if (channel < 0) return;
    mixer_->StopChannel(channel);
    channels_[channel].number = -1;
}

// Answers from the channel table, so a sound that has just ended counts as playing until the next
// Tick.
bool SoundMgr::IsSoundPlaying(int handle) { return mixer_ && LiveChannel(handle) >= 0; }

void SoundMgr::StopAllSounds() {
    if (!mixer_) return;
    for (int c = 0; c < kChannels; ++c) {
        if (channels_[c].number != -1) {
            mixer_->StopChannel(c);
            channels_[c].number = -1;
        }
    }
}

void SoundMgr::SetEffectVolume(float master) {
    master_ = master;
    if (!mixer_) return;
    for (int c = 0; c < kChannels; ++c) ApplyChannelVolume(c);
}

void SoundMgr::SetMusicVolume(float volume) {
    if (mixer_) mixer_->SetMusicVolume(ToMixerVolume(volume));
}

void SoundMgr::Tick(uint32_t elapsedMs) {
    if (!mixer_) return;
    const int delay = repeatDelay_.load();
    if (delay > 0 && musicEnded_.load()) {
        // Tested before the subtraction: a delay of 1000 with ticks of 400 goes to 600, 200 and
        // -200, and the fourth tick restarts the music. The delay passed on is above 0, which gets
        // PlayMusic past its test for the current id.
        if (countdown_.load() <= 0) {
            countdown_ = 0;
            PlayMusic(currentMusic_, 1, delay);
        } else {
            countdown_ -= int(std::min<uint32_t>(elapsedMs, 0x7FFFFFFF));
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        if (channels_[c].number != -1 && !mixer_->IsChannelPlaying(c)) {
            mixer_->StopChannel(c);
            channels_[c].number = -1;
        }
    }
}

// Loads and releases a sample of its own and leaves effects_ alone. Without a mixer no file can be
// tried and the answer is true.
bool SoundMgr::CheckSound(int number) {
    if (!mixer_) return true;
    if (number <= 0 || number >= kEffectSlots) return false;
    const int sample = LoadEffect(number);
    if (!sample) return false;
    mixer_->ReleaseSample(sample);
    return true;
}
