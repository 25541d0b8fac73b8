#include "app/game_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/byte_reader.h"
#include "core/gm_tool_bridge.h"
#include "core/web_pages.h"
#include "core/file_mgr.h"
#include "core/file_util.h"
#include "core/log.h"
#include "core/res_table.h"
#include "core/text_util.h"
#include "app/device_title.h"
#include "app/display_loader.h"
#include "app/loading_screen.h"
#include "app/platform_services.h"
#include "app/session_trace.h"
#include "app/sound_mgr.h"
#include "world/text_colors.h"
#include "display/include/screen_sizes.h"
#include "gfx/avatar_loader.h"
#include "gfx/avatar_part_set.h"
#include "gfx/effect.h"
#include "gfx/snapshots.h"
#include "net/game_recorder.h"
#include "platform/clock.h"
#include "platform/display_modes.h"
#include "platform/process.h"
#include "ui/classes/rich_text.h"
#include "world/actor/actor_mgr.h"
#include "world/client_info.h"
#include "world/input_mgr.h"

GameDevice* g_pGameDevice = nullptr;

namespace {

// ov_music.bin: int32 music id, char[16] name.
constexpr int kMusicRecordSize = 20;
// The cursor starts centred, this far above the bottom of the client area.
constexpr int kStartCursorFromBottom = 140;
// The edge of the texture tiles the accelerated displays cut big surfaces into.
constexpr int kTextureTileSize = 1024;

void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

bool Playing() { return GameRecorder().GetMode() == CGameRecorder::kPlayback; }

// Where the test clock starts: far from 0, which some timers take for unset.
constexpr uint32_t kFixedClockStart = 100000;

}  // namespace

namespace {

// The input manager's view of the main window.
class WindowInputHost : public InputHost {
public:
    explicit WindowInputHost(GameDevice& device) : device_(device) {}
    bool GetCursorClientPos(int& x, int& y) override {
        if (!device_.GetWindow().IsOpen()) return false;
        device_.GetWindow().GetCursorPos(&x, &y);
        return true;
    }
    int ClientWidth() override { return device_.GetWidth(); }
    int ClientHeight() override { return device_.GetHeight(); }
    bool WindowActive() override { return device_.active(); }
    bool RecordedInput() override { return GameRecorder().GetMode() == CGameRecorder::kPlayback; }
    void SetTextInputRect(int x, int y, int w, int h) override { device_.GetWindow().SetTextInputRect(x, y, w, h); }
    void SetTextInput(bool on) override { device_.GetWindow().SetTextInputActive(on); }
    // The window's text input is the input method here: composed text arrives through it.
    bool ImeDescription(std::string& description) override {
        if (!device_.GetWindow().IsTextInputActive()) return false;
        description = "text input";
        return true;
    }
    void OnEventTaken(const InputEvent& e) override {
        GameRecorder().AddInputEvent(e.kind, static_cast<uint32_t>(e.code), static_cast<uint32_t>(e.flags));
        session_trace::InputTaken(device_.GetTick(), e.kind, static_cast<uint32_t>(e.code),
                                  static_cast<uint32_t>(e.flags));
    }

private:
    GameDevice& device_;
};

}  // namespace

GameDevice::GameDevice(const char* settingsPath, const char* realver, uint32_t version, int32_t serverVersion,
                       const char* zoneIp, const DeviceOptions& options) {
    g_pGameDevice = this;
    version_ = version;
    serverVersion_ = serverVersion;
    CopyText(zoneIp_, sizeof zoneIp_, zoneIp);
    // Each embedded page's holder asks the component framework for a browser.
    GetWebPages().CreateHolders();

    // Where the program lives: its display libraries, its version mark, resbin.
    std::string folder = options.programFolder;
    if (folder.empty()) {
        GetModuleDir(exeFolder_, sizeof exeFolder_);
        folder = exeFolder_;
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    CopyText(exeFolder_, sizeof exeFolder_, folder.c_str());
    CopyText(exePath_, sizeof exePath_,
             options.programPath.empty() ? platform::ProgramPath().c_str() : options.programPath.c_str());

    if (const char* step = std::getenv("YX_FRAME_STEP_MS")) {
        // Tests: frames of one fixed length, so a recording and its playback
        // draw every frame at the same tick.
        const long ms = std::strtol(step, nullptr, 10);
        if (ms > 0 && ms <= 1000) {
            fixedStepMs_ = static_cast<uint32_t>(ms);
            fixedNow_ = kFixedClockStart;
            GameRecorder().SetTestClock(&stepClock_);
            LogMessage("device: test clock, %u ms a frame", fixedStepMs_);
        } else {
            LogError("device: YX_FRAME_STEP_MS=%s is not 1..1000; the real clock is used", step);
        }
    }

    if (const char* hold = std::getenv("YX_TEST_CLOCK_HOLD")) {
        // Tests: while this file exists the frame clock stands, so a still
        // frame can be grabbed before and after a message.
        if (*hold) {
            clockHoldFile_ = hold;
            LogMessage("device: the clock is held while %s exists", hold);
        }
    }

    fileMgr_ = std::make_unique<FileMgr>();
    LogMessage("Init FileMgr succeeded");
    // Read before the display: a display that will not start is reported in its text.
    if (!LoadCLInfo("res/clientinfo.txt")) FatalErrorBox("Load CLInfo failed");
    clInfoLoaded_ = true;
    // The display-mode boxes read their texts from the table just loaded.
    SetClientTextLookup(&GetCLInfoText);

    g_pDisplay = nullptr;
    config_.SetPetNum = 0;
    DumpDisplayModes((std::string(exeFolder_) + "disp_ogl.txt").c_str());
    LogMessage("InitDispSetting succeeded");

    if (!LoadConfig(settingsPath)) FatalErrorBox("Load config failed");
    LogMessage("Load config succeeded");
    if (Playing()) {
        // A replay shows the screen it was recorded on, always in a window.
        int screenType = 0, fullScreen = 0;
        GameRecorder().GetScreenSettings(screenType, fullScreen);
        int w = 0, h = 0;
        if (DeviceConfig::ScreenTypeSize(screenType, w, h)) {
            config_.screentype = screenType;
            config_.width = w;
            config_.height = h;
        } else {
            LogError("replay: recorded screen type %d unknown; the configured screen is used", screenType);
        }
    }

    handBack_ = false;
    CreateMainWindow();
    SetDisplayModeWindow(&window_);
    if (window_.IsOpen()) window_.Raise();

    exeVersion_ = GetFileVersionNumber(exePath_);
    versionText_ = FormatVersionText(exePath_);
    CopyText(realver_, sizeof realver_, realver);
    BuildDeviceTitle(title_, sizeof title_, realver_, version_, exePath_);
    window_.SetTitle(title_);

    // The GM tool finds the window by our process id in its shared block and
    // sends its requests through the window's remote inbox.
    if (window_.IsOpen()) {
        const uint32_t windowId = static_cast<uint32_t>(platform::ProcessId());
        if (window_.AcceptRemoteMessages(windowId)) ClientGmBridge().RegisterWindow(windowId);
    }

    imageLib_.reset(CreateImageLib());
    if (imageLib_)
        LogMessage("CreateImageLib succeeded");
    else
        LogError("CreateImageLib failed");
    // Under the test clock a picture is there in the frame that asks for it,
    // not whenever a worker finishes: frames do not depend on the machine's speed.
    if (imageLib_ && fixedStepMs_) imageLib_->Shutdown();

    GetLoadingScreen().SetFolder(exeFolder_);
    StepLoadingScreen();

    // The interface draws its own cursor; a replay shows the system one.
    if (!Playing()) {
        platform::ShowCursor(false);
        systemCursorShown_ = false;
    }

    if (window_.IsOpen()) {
        int w = 0, h = 0;
        window_.GetClientSize(&w, &h);
        if (w > 0 && h > 0) {
            config_.width = w;
            config_.height = h;
        }
    }

    if (!CreateDisplay()) {
        if (config_.driver != 1) FatalErrorBox("CreateKestrix failed");
        // OpenGL would not start on this machine: carry on in 2D and keep it so.
        LogError("no3d: %s", GetCLInfoText("no3d"));
        DestroyDisplay();
        config_.driver = 0;
        bool made = CreateDisplay();
        if (!made && config_.fonttype != 1) {
            // The 2D display refuses the TrueType font list too (more fonts
            // than it takes). It reads the settings file when made, so the
            // file now selects the pixel fonts, which need no list; the file
            // keeps font type 1 anyway once the device is up.
            LogError("CreateDisplay failed: trying again with the pixel fonts");
            DestroyDisplay();
            config_.fonttype = 1;
            config_.Save(settingsPath);
            made = CreateDisplay();
        }
        if (!made) FatalErrorBox("CreateKestrix failed");
        g_bDisplayFallback = true;
    }
    ApplyTextPalette(*display_);
    SetAvatarPartContext(imageLib_.get(), display_);
    SetEffectContext(imageLib_.get(), display_);
    SetFrameClock(&frameClock_);
    LogMessage("CreateDisplay succeeded");
    StepLoadingScreen();

    CreateSound();

    if (window_.IsOpen() && !Playing())
        window_.SetCursorPos(config_.width / 2, config_.height - kStartCursorFromBottom);
    StepLoadingScreen();

    inputHost_ = std::make_unique<WindowInputHost>(*this);
    inputMgr_ = std::make_unique<InputMgr>(inputHost_.get());
    inputMgr_->Update(0);

    ResetClock();
    // The display library has read the file's font type already; the file keeps 1.
    config_.fonttype = 1;
    ready_ = true;
}

GameDevice::~GameDevice() {
    LogMessage("begin gamedevice destruction");
    inputMgr_.reset();
    inputHost_.reset();
    soundMgr_.reset();
    LogMessage("delete soundmgr");
    SetAvatarPartContext(nullptr, nullptr);
    SetEffectContext(nullptr, nullptr);
    imageLib_.reset();
    LogMessage("delete imagelib");
    DestroyDisplay();
    LogMessage("delete display");
    ClientGmBridge().Unregister();
    LogMessage("delete gmshare");
    SetDisplayModeWindow(nullptr);
    window_.Destroy();
    LogMessage("delete window");
    SetClientTextLookup(nullptr);
    if (clInfoLoaded_) FreeCLInfo();
    fileMgr_.reset();
    LogMessage("delete filemgr");
    if (!systemCursorShown_) platform::ShowCursor(true);
    SetFrameClock(nullptr);
    if (fixedStepMs_) GameRecorder().SetTestClock(nullptr);
    if (g_pGameDevice == this) g_pGameDevice = nullptr;
}

void GameDevice::ImageLibDeleter::operator()(AvatarLoader* lib) const { DestroyImageLib(lib); }

bool GameDevice::LoadConfig(const char* path) {
    if (!config_.Load(path)) return false;
    // A desktop smaller than the chosen screen: fall back to 800 x 600 for the
    // next start and end this one once the device is built.
    int deskW = 0, deskH = 0;
    if (platform::GetDesktopSize(&deskW, &deskH) && (deskW < config_.width || deskH < config_.height)) {
        config_.SetValue("screentype", 0);
        config_.Save(path);
        window_.PostQuitMessage(0);
    }
    return true;
}

void GameDevice::SetConfigValue(const char* name, int value) {
    if (config_.SetValue(name, value)) restart_ = true;
    if (name && std::strcmp(name, "SetPetNum") == 0 && g_pActorMgr)
        g_pActorMgr->SetPetMaxNumInView(config_.PetCountForActors());
    if (!name || !soundMgr_) return;
    if (std::strcmp(name, "music") == 0) soundMgr_->SetMusicVolume(config_.MusicVolume());
    if (std::strcmp(name, "sound") == 0) soundMgr_->SetEffectVolume(config_.SoundVolume());
}

void GameDevice::CreateMainWindow() {
    int deskW = 0, deskH = 0;
    platform::GetDesktopSize(&deskW, &deskH);
    const int x = deskW > 0 ? (deskW - config_.width) / 2 : platform::kWindowCentered;
    const int y = deskH > 0 ? (deskH - config_.height) / 2 : platform::kWindowCentered;
    // OpenGL and the Direct3D-shaped back end (any driver but 0 and 1) draw
    // through GL and need a GL-capable window; the 2D fallback can use it too.
    const uint32_t flags = config_.driver != 0 ? uint32_t(platform::kWindowOpenGL) : 0u;
    if (!window_.Create("YxStarwick", x, y, config_.width, config_.height, flags)) {
        LogError("failed to CreateWindow(errorcode = %d)", 0);
        LogMessage("window: %s", window_.Error().c_str());
    }
}

bool GameDevice::CreateDisplay() {
    const std::string folder = exeFolder_;
    const int driver = config_.driver;
    display_ = driver == 0 ? CreateKestrixDisplay(folder) : driver == 1 ? CreateOsprixDisplay(folder)
                                                                         : CreateMerlixDisplay(folder);
    g_pDisplay = display_;
    // OpenGL that is not there at all falls back like OpenGL that will not start.
    if (!display_ && driver == 1) return false;
    if (!display_) {
        FatalErrorBox(driver == 0 ? "CreateKestrix failed" : driver == 1 ? "CreateOsprix failed"
                                                                          : "CreateMerlix failed");
    }
    int index = ScreenTypeOfWidth(config_.width);
    // The window did not get its full size: keep the configured screen.
    if (index < 0) index = IsScreenType(config_.screentype) ? config_.screentype : 1;
    const int result = display_->InitWindowed(window_.NativeHandle(), index);
    display_->SetTextureTileSize(kTextureTileSize);
    return result == 0;
}

void GameDevice::DestroyDisplay() {
    // Text drawn outside the widget tree remembers the display it drew on
    // last; a later device (a replay played again) must not find this one.
    RichText::SetDrawDisplay(nullptr);
    // The figures' snapshots are surfaces of this display.
    ClearSnapshots();
    DestroyOsprixDisplay(display_);
    display_ = nullptr;
    g_pDisplay = nullptr;
}

void GameDevice::CreateSound() {
    soundMgr_ = std::make_unique<SoundMgr>();
    soundMgr_->SetBaseFolder(exeFolder_);
    CResTable table("ov_music.bin");
    if (table.IsLoaded() && table.RequireRecordSize(kMusicRecordSize)) {
        for (int i = 0; i < table.count; ++i) {
            ByteReader record(table.GetAt(i), kMusicRecordSize);
            int32_t id = 0;
            std::string name;
            if (record.I32(id) && record.FixedText(16, name)) soundMgr_->AddMusic(id, name.c_str());
        }
    }
    soundMgr_->SetMusicVolume(config_.MusicVolume());
    soundMgr_->SetEffectVolume(config_.SoundVolume());
    soundMgr_->PlayMusic(0, -1, 0);
    LogMessage("CreateSoundMgr succeeded");
}

uint32_t GameDevice::NowMs() const { return fixedStepMs_ ? fixedNow_ : platform::NowMs(); }

void GameDevice::StepClock::SetTick(uint32_t tick) {
    device_.fixedNow_ = tick;
    device_.clock_.Rebase(tick);
}

void GameDevice::FollowClockHold() {
    std::error_code ec;
    const bool held = std::filesystem::exists(clockHoldFile_, ec);
    if (held == clock_.Held()) return;
    clock_.SetHeld(held);
    LogMessage(held ? "device: clock held at %u" : "device: clock released at %u", clock_.GetTick());
}

void GameDevice::Tick() {
    if (!clockHoldFile_.empty()) FollowClockHold();
    if (fixedStepMs_) fixedNow_ += fixedStepMs_;
    const uint32_t d = clock_.Tick(NowMs());
    if (Playing()) {
        // The playback clock runs at the player's speed and stands while paused.
        replayClock_.Advance(d, GameRecorder().GetSpeed(), GameRecorder().IsPaused());
    }
    if (soundMgr_) soundMgr_->Tick(d);
    if (inputMgr_) inputMgr_->Update(d);
}

uint32_t GameDevice::GetTick() const {
    if (!Playing()) return clock_.GetTick();
    // Under the test clock a playback shows the ticks its recording showed.
    return fixedStepMs_ ? CGameRecorder::kTestClockOrigin + replayClock_.Now() : replayClock_.Now();
}

uint32_t GameDevice::GetFrameTime() const {
    return Playing() ? replayClock_.Step() : clock_.GetFrameTime();
}

void GameDevice::ResetClock() {
    clock_.Reset(NowMs());
    replayClock_.Reset();
}

void GameDevice::StepLoadingScreen() {
    if (!window_.IsOpen()) return;
    DrawLoadingScreen(window_, config_.width, config_.height, config_.screentype);
}

void GameDevice::EndLoadingScreen() { GetLoadingScreen().End(); }
