#pragma once
// The one object between the game and the machine: the main window, the
// device settings, the file manager, the display (through the display
// loader), the sound manager and the frame clock every animation reads.
// The game loop builds it first and destroys it last.
#include <cstdint>
#include <memory>
#include <string>

#include "app/device_config.h"
#include "app/frame_clock.h"
#include "net/game_recorder.h"
#include "gfx/frame_clock.h"
#include "platform/window.h"

class AvatarLoader;
class DisplayLoader;
class FileMgr;
class SoundMgr;

// Where the device finds its program; empty fields mean the running program.
struct DeviceOptions {
    std::string programFolder;  // display libraries, resbin/ ...
    std::string programPath;    // the file whose version mark names the title
};

class InputHost;
class InputMgr;

class GameDevice {
public:
    static constexpr const char* kWindowClass = "VantorixWinClass";

    GameDevice(const char* settingsPath, const char* realver, uint32_t version, int32_t serverVersion,
               const char* zoneIp, const DeviceOptions& options = DeviceOptions());
    ~GameDevice();
    GameDevice(const GameDevice&) = delete;
    GameDevice& operator=(const GameDevice&) = delete;

    bool IsReady() const { return ready_; }

    // ---- frame clock ----
    void Tick();  // once per frame, from the game loop
    // The current frame's time; during replay playback the replay clock.
    uint32_t GetTick() const;
    // The last frame's length, at most 500; during playback the replay
    // clock's last step (not capped).
    uint32_t GetFrameTime() const;
    void ResetClock();
    const FrameClock& Clock() const { return clock_; }

    // ---- display ----
    // Creates the display of the configured driver in the window; fatal when
    // the library or its factory is missing; false when it does not start.
    bool CreateDisplay();

    // ---- settings ----
    bool LoadConfig(const char* path);
    bool SaveConfig(const char* path) const { return config_.Save(path); }
    int GetConfigValue(const char* name) const { return config_.GetValue(name); }
    // Driver and screen type changes take effect at the next start.
    void SetConfigValue(const char* name, int value);
    const DeviceConfig& Config() const { return config_; }

    // ---- window ----
    platform::Window& GetWindow() { return window_; }
    const char* GetTitle() const { return title_; }
    int GetWidth() const { return config_.width; }
    int GetHeight() const { return config_.height; }
    void OnActivate(bool active) { active_ = active; }

    // ---- loading screen ----
    void StepLoadingScreen();
    void EndLoadingScreen();

    SoundMgr* GetSoundMgr() const { return soundMgr_.get(); }
    uint32_t GetVersion() const { return version_; }
    // The program's version as the players see it ("1.02Beta50Build007").
    const std::string& GetVersionText() const { return versionText_; }

    // Exit flags read by the game loop.
    bool restart() const { return restart_; }
    bool handBack() const { return handBack_; }
    bool active() const { return active_; }
    void SetHandBack() { handBack_ = true; }

private:
    void CreateMainWindow();
    void CreateSound();
    void DestroyDisplay();

    bool ready_ = false;
    bool clInfoLoaded_ = false;  // the client string table, freed with the device
    bool restart_ = false;
    bool handBack_ = false;
    bool active_ = true;
    bool systemCursorShown_ = true;
    std::unique_ptr<FileMgr> fileMgr_;
    DeviceConfig config_;
    platform::Window window_;
    DisplayLoader* display_ = nullptr;  // also g_pDisplay
    std::unique_ptr<SoundMgr> soundMgr_;
    std::unique_ptr<InputHost> inputHost_;
    std::unique_ptr<InputMgr> inputMgr_;
    FrameClock clock_;
    // Pictures, sprites and effects read the frame's time through this.
    class DeviceClock final : public IFrameClock {
    public:
        explicit DeviceClock(const GameDevice& device) : device_(device) {}
        uint32_t GetTick() override { return device_.GetTick(); }
        uint32_t GetFrameTime() override { return device_.GetFrameTime(); }

    private:
        const GameDevice& device_;
    };
    DeviceClock frameClock_{*this};
    // The image library every picture user shares (sprites, effects, the map).
    struct ImageLibDeleter {
        void operator()(AvatarLoader* lib) const;
    };
    std::unique_ptr<AvatarLoader, ImageLibDeleter> imageLib_;
    PlaybackClock replayClock_;
    // The test clock (YX_FRAME_STEP_MS): every frame lasts the same time,
    // live and in playback, whatever the real time.
    class StepClock final : public RecorderTestClock {
    public:
        explicit StepClock(GameDevice& device) : device_(device) {}
        uint32_t StepMs() const override { return device_.fixedStepMs_; }
        void SetTick(uint32_t tick) override;

    private:
        GameDevice& device_;
    };
    StepClock stepClock_{*this};
    uint32_t fixedStepMs_ = 0;
    uint32_t fixedNow_ = 0;
    uint32_t NowMs() const;
    // The test hold (YX_TEST_CLOCK_HOLD): the frame clock stands while this
    // file exists; empty in a normal run.
    std::string clockHoldFile_;
    void FollowClockHold();
    int32_t exeVersion_ = -1;
    std::string versionText_;
    char title_[128] = {};
    char exePath_[256] = {};
    char exeFolder_[256] = {};  // with the trailing separator
    char realver_[64] = {};
    uint32_t version_ = 0;
    int32_t serverVersion_ = 0;
    char zoneIp_[64] = {};
};

// The process-wide game device, set while it exists.
extern GameDevice* g_pGameDevice;
// Set when the OpenGL display failed and the 2D one took over; the game
// tells the player once and clears it.
extern bool g_bDisplayFallback;
