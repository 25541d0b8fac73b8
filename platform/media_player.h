#pragma once
// A network stream player (radio and live video) over GStreamer's playbin.
// Main thread only: Poll pops the pipeline's bus messages each frame (no
// GLib main loop, no callbacks into the game) and turns them into state
// changes; video frames are pulled from a BGRA sink without waiting. Only
// http and https addresses are played. Under YX_HEADLESS the sound goes to
// a clock-synchronised null sink, so streams still run in real time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The player's states as the radio reports them.
enum class MediaState : int {
    Stopped = 1,
    Paused = 2,
    Playing = 3,
    Buffering = 6,
    EndOfStream = 8,
    Connecting = 9,
};

struct MediaEvent {
    MediaState state = MediaState::Stopped;
    std::string error;  // the pipeline's text when a failure stopped it
};

class MediaPlayer {
public:
    // Null when GStreamer cannot start or has no playbin (logged once).
    static std::unique_ptr<MediaPlayer> Create();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Builds the pipeline for url; video frames of width x height arrive when
    // both are positive (audio only otherwise). False for other schemes or
    // when the pipeline cannot be built (logged).
    bool Open(const std::string& url, int videoWidth = 0, int videoHeight = 0);
    // Starts playback (connecting first); false when the pipeline refuses.
    bool Play();
    // Stops at once; a Stopped event follows.
    void Stop();
    // 0..100, clamped; kept for the next stream too.
    void SetVolume(int volume);
    // Drops the pipeline (no event).
    void Close();
    bool IsOpen() const;

    // Pops every pending bus message; appends the state changes in order.
    void Poll(std::vector<MediaEvent>& events);
    // The newest video frame (BGRA rows of width * 4 bytes); false when no
    // frame came since the pipeline was opened.
    bool LatestFrame(const uint8_t*& pixels, int& width, int& height) const;
    // Frames taken since Open.
    uint64_t frameCount() const;

    MediaState state() const;
    int volume() const;

    // Whether the address is one the player takes (http or https).
    static bool IsPlayableUrl(const std::string& url);

    struct Impl;

private:
    MediaPlayer();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
