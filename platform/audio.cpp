/*
 * Plays one music stream and a fixed set of effect channels through SDL_mixer. Create claims the
 * process-wide g_open flag, starts the audio subsystem if needed and opens the device; the
 * destructor undoes this and gives the flag back. Loaded music and samples sit in two tables, and
 * callers hold only integer handles into them. Music ends travel from SDL_mixer's hook through
 * OnMusicFinished to the callback in g_musicEnd.
 */
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Only one mixer can own the device at a time.
std::atomic<bool> g_open{false};
// Mix_HookMusicFinished takes a plain function; the chosen callback sits here.
std::atomic<void (*)()> g_musicEnd{nullptr};

void SDLCALL OnMusicFinished() {
    // Loaded once, so the pointer tested is the one called even if the main thread changes it in
    // between.
    if (auto cb = g_musicEnd.load()) cb();
}

int ClampVolume(int v) { return std::clamp(v, 0, AudioMixer::kMaxVolume); }

// Halting the music runs the finished hook; a halt we ask for is not an end.
void HaltMusicQuietly() {
    Mix_HookMusicFinished(nullptr);
    Mix_HaltMusic();
    Mix_HookMusicFinished(OnMusicFinished);
}

}  // namespace

// Owns what was loaded. A null entry marks a released slot, so lookups return null for it just as
// they do for 0, negative or too large handles.
struct AudioMixer::Tables {
    std::vector<Mix_Music*> music;   // handle - 1
    std::vector<Mix_Chunk*> samples;
    // True only if Create started the subsystem itself; audio that was already running is left
    // running.
    bool sdlAudioStarted = false;

    Mix_Music* Music(int h) const {
        return h > 0 && size_t(h) <= music.size() ? music[size_t(h) - 1] : nullptr;
    }
    Mix_Chunk* Sample(int h) const {
        return h > 0 && size_t(h) <= samples.size() ? samples[size_t(h) - 1] : nullptr;
    }
};

template <typename T>
static int Store(std::vector<T*>& table, T* item) {
    // Fills the first free slot before growing. With handles 1, 2 and 3 loaded and 2 released, the
    // next load returns 2 again, so callers must drop a handle once they release it.
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = item;
            return int(i + 1);
        }
    }
    table.push_back(item);
    return int(table.size());
}

static bool ValidChannel(int channel) { return channel >= 0 && channel < AudioMixer::kChannels; }

std::unique_ptr<AudioMixer> AudioMixer::Create() {
    bool expected = false;
    // Test and claim in one step, so two callers cannot both succeed. Each failure below must
    // reset the flag, or no later Create could work.
    if (!g_open.compare_exchange_strong(expected, true)) return nullptr;
    auto tables = std::make_unique<Tables>();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            g_open = false;
            return nullptr;
        }
        tables->sdlAudioStarted = true;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        if (tables->sdlAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_open = false;
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    Mix_HookMusicFinished(OnMusicFinished);
    std::unique_ptr<AudioMixer> mixer(new AudioMixer);
    mixer->tables_ = std::move(tables);
    return mixer;
}

AudioMixer::~AudioMixer() {
    // The callback and the hook go before the halt, so shutting down is not reported as the music
    // ending.
    g_musicEnd = nullptr;
    Mix_HookMusicFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Music and chunks are freed after playback has stopped and while the device is still open.
    for (Mix_Music* m : tables_->music)
        if (m) Mix_FreeMusic(m);
    for (Mix_Chunk* c : tables_->samples)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    if (tables_->sdlAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

int AudioMixer::LoadMusic(const char* path) {
    if (!path) return 0;
    Mix_Music* m = Mix_LoadMUS(path);
    return m ? Store(tables_->music, m) : 0;
}

void AudioMixer::ReleaseMusic(int music) {
    Mix_Music* m = tables_->Music(music);
    if (!m) return;
    if (Mix_PlayingMusic()) HaltMusicQuietly();  // freeing the playing music halts it
    Mix_FreeMusic(m);
    tables_->music[size_t(music) - 1] = nullptr;
}

void AudioMixer::PlayMusic(int music, int repeat) {
    Mix_Music* m = tables_->Music(music);
    if (!m) return;
    HaltMusicQuietly();
    // SDL_mixer counts total plays for music but extra plays for channels. A repeat of 2 is passed
    // as 3 here and as 2 in PlaySample, and both play three times.
    Mix_PlayMusic(m, repeat < 0 ? -1 : repeat + 1);
}

void AudioMixer::StopMusic() { HaltMusicQuietly(); }

void AudioMixer::SetMusicVolume(int volume) { Mix_VolumeMusic(ClampVolume(volume)); }

// Null turns the notice off.
void AudioMixer::SetMusicEndCallback(void (*callback)()) { g_musicEnd = callback; }

int AudioMixer::LoadSample(const char* path) {
    if (!path) return 0;
    Mix_Chunk* c = Mix_LoadWAV(path);
    return c ? Store(tables_->samples, c) : 0;
}

void AudioMixer::ReleaseSample(int sample) {
    Mix_Chunk* c = tables_->Sample(sample);
    if (!c) return;
    // A chunk still playing on a channel must not be freed under it.
    for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_GetChunk(ch) == c) Mix_HaltChannel(ch);
    Mix_FreeChunk(c);
    tables_->samples[size_t(sample) - 1] = nullptr;
}

void AudioMixer::PlaySample(int channel, int sample, int repeat) {
    Mix_Chunk* c = tables_->Sample(sample);
    if (!c || !ValidChannel(channel)) return;
    Mix_PlayChannel(channel, c, repeat < 0 ? -1 : repeat);
}

void AudioMixer::StopChannel(int channel) {
    if (ValidChannel(channel)) Mix_HaltChannel(channel);
}

void AudioMixer::SetChannelVolume(int channel, int volume) {
    // Out-of-range volumes are clamped, so 200 becomes 128. SDL_mixer takes a negative volume as a
    // query, which would leave the level unchanged.
    if (ValidChannel(channel)) Mix_Volume(channel, ClampVolume(volume));
}

bool AudioMixer::IsChannelPlaying(int channel) {
    return ValidChannel(channel) && Mix_Playing(channel) != 0;
}

}  // namespace platform
