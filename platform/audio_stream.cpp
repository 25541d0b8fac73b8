/*
 * Records and plays mono samples through SDL's queued audio, with no callback of its own. Both
 * classes open their device through OpenDevice and give it back through CloseDevice in the
 * destructor, so each object owns one device and one count on the audio subsystem.
 */
#include "platform/audio_stream.h"

#include <SDL.h>

namespace platform {

namespace {

// Opens the default device of the direction, S16 mono at rate exactly (SDL
// converts from what the hardware has); 0 with the reason on failure.
uint32_t OpenDevice(bool capture, int rate, std::string* error) {
    // SDL counts these starts, so each needs one matching quit. That keeps the subsystem up for
    // other users when a stream closes.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return 0;
    }
    // The callback stays null, which puts the device in the queue mode that the read and write
    // calls rely on.
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (d == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // SDL opens devices paused; without this nothing would be captured or played.
    SDL_PauseAudioDevice(d, 0);
    return d;
}

void CloseDevice(uint32_t d) {
    SDL_CloseAudioDevice(d);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<AudioCapture> AudioCapture::Open(int rate, std::string* error) {
    const uint32_t d = OpenDevice(true, rate, error);
    return d ? std::unique_ptr<AudioCapture>(new AudioCapture(d)) : nullptr;
}

AudioCapture::~AudioCapture() { CloseDevice(device_); }

size_t AudioCapture::Available() const { return SDL_GetQueuedAudioSize(device_) / sizeof(int16_t); }

size_t AudioCapture::Read(int16_t* out, size_t count) {
    // SDL counts bytes: 100 samples ask for 200, and the result is halved again.
    return SDL_DequeueAudio(device_, out, static_cast<Uint32>(count * sizeof(int16_t))) / sizeof(int16_t);
}

void AudioCapture::Clear() { SDL_ClearQueuedAudio(device_); }

std::unique_ptr<AudioPlayback> AudioPlayback::Open(int rate, std::string* error) {
    const uint32_t d = OpenDevice(false, rate, error);
    return d ? std::unique_ptr<AudioPlayback>(new AudioPlayback(d)) : nullptr;
}

AudioPlayback::~AudioPlayback() { CloseDevice(device_); }

void AudioPlayback::Write(const int16_t* samples, size_t count) {
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
}

size_t AudioPlayback::Queued() const { return SDL_GetQueuedAudioSize(device_) / sizeof(int16_t); }

}  // namespace platform
