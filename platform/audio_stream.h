#pragma once
// Raw 16-bit mono streams to and from the sound system, beside the game's
// music mixer (which they leave alone): a capture device whose samples are
// taken as they come, and a playback stream that plays queued samples in
// order (silence when none are queued).
//
// Threads: any one thread per object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AudioCapture {
public:
    // The default capture device at rate; null with the system's reason.
    static std::unique_ptr<AudioCapture> Open(int rate, std::string* error);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;
    // Samples captured and not yet read.
    size_t Available() const;
    // Up to count samples; how many were read.
    size_t Read(int16_t* out, size_t count);
    // Drops what was captured and not read.
    void Clear();

private:
    explicit AudioCapture(uint32_t device) : device_(device) {}
    uint32_t device_;
};

class AudioPlayback {
public:
    static std::unique_ptr<AudioPlayback> Open(int rate, std::string* error);
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;
    void Write(const int16_t* samples, size_t count);
    // Samples queued and not yet played.
    size_t Queued() const;

private:
    explicit AudioPlayback(uint32_t device) : device_(device) {}
    uint32_t device_;
};

}  // namespace platform
