#pragma once
// The life of the game inside one client run: build the game device and the
// game data, pump window messages and run paced frames, then write the
// settings back and tear both down in order.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/window.h"

class GameDevice;
class GameServices;
struct EffectCallbacks;

// Results of the loop and of the client run.
enum GameLoopResult : int {
    kLoopFailed = -1,    // the game device was not ready
    kLoopQuit = 0,       // WM_QUIT was taken from the queue
    kLoopRestart = 1,    // display driver or screen type changed
    kLoopHandBack = 2,   // the player confirmed the zone update
};

// Frames shorter than this are stretched to it (about 34 frames a second).
inline constexpr uint32_t kFramePeriodMs = 29;
// The sleep after a frame that took the whole period or longer.
inline constexpr uint32_t kLongFrameSleepActiveMs = 1;
inline constexpr uint32_t kLongFrameSleepInactiveMs = 10;

// The sleep after a frame that took elapsedMs: the rest of the frame period,
// or after a long frame 1 ms while the window is active and 10 ms when not.
uint32_t FrameSleepMs(uint32_t elapsedMs, bool windowActive);

// What one run of the loop drives; the game's own host wraps the device, the
// game data and the main window, tests drive the loop through fakes.
class GameLoopHost {
public:
    virtual ~GameLoopHost() = default;
    virtual bool PeekMessage(platform::Msg& msg) = 0;
    virtual void DispatchMessage(const platform::Msg& msg) = 0;
    virtual bool RestartRequested() = 0;
    virtual bool HandBackRequested() = 0;
    virtual bool WindowActive() = 0;
    // Device tick, game update, game draw.
    virtual void RunFrame() = 0;
};

// Pumps messages and runs paced frames until a result is known.
int RunFrameLoop(GameLoopHost& host);

// Builds the device and the game data from the global update.cfg record and
// runs the loop; returns one of GameLoopResult.
int RunGameLoop();

// Work the game's own loop does once per frame besides the game: the replay
// player services its panel window there while a playback runs. Empty: none.
void SetLoopCompanion(std::function<void()> companion);
// Runs the companion once (the game loop's frame; loops of tests).
void RunLoopCompanion();

// What the game data asks of the program, answered by the device, as the loop
// builds it (the start-up benchmark builds the same client).
std::unique_ptr<GameServices> MakeDeviceGameServices(GameDevice& device);

// The effects' ways into the UI and the feature modules, as the loop installs them.
EffectCallbacks GameEffectCallbacks();
