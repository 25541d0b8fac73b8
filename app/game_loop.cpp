/*
 * Builds one client run on top of the game device and takes it apart again. DeviceGameServices
 * turns the game data's questions into calls on the device, the sound manager, the network and the
 * launcher channel, while DeviceLoopHost gives the frame loop its messages, flags and frames.
 * RunGameLoop creates the device first, installs callbacks that point at it, then builds the game
 * data and enters the loop. Teardown depends on order: the window hooks go first, then the game
 * data, then the callbacks, and the device last. Window callbacks reach the game through
 * g_pGameDevice and g_pGameData, so they test these for null.
 */
#include "app/game_loop.h"

#include <memory>
#include <string>

#include "core/log.h"
#include "core/update_config.h"
#include "app/client_run.h"
#include "app/display_loader.h"
#include "app/feature_table.h"
#include "app/game_device.h"
#include "app/launcher_channel.h"
#include "app/session_trace.h"
#include "app/sound_mgr.h"
#include "app/test_accounts.h"
#include "app/wnd_proc.h"
#include "app/sound_mgr.h"
#include "gameapi/cipher_hooks.h"
#include "gameapi/api_session.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/ui_hook_table.h"
#include "gameapi/widget_hooks.h"
#include "features/base/feature_modules.h"
#include "net/game_recorder.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/secu_lock.h"
#include "net/world/world_message_features.h"
#include "platform/clock.h"
#include "platform/display_modes.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_picture.h"
#include "world/effect/effect_seams.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/world_sound.h"

namespace {

// Kept outside the loop's own objects, so RunGameLoop neither sets nor clears it and it carries
// over from one run to the next.
std::function<void()> g_loopCompanion;

// The game's own loop host: the main window's queue, the device's flags and
// one frame of device tick, game update and game draw.
class DeviceLoopHost : public GameLoopHost {
public:
    // Holds references only. The host is still in scope when RunGameLoop destroys the game data
    // and the device, so nothing may call it once RunFrameLoop has returned.
    DeviceLoopHost(GameDevice& device, GameData& data) : device_(device), data_(data) {}
    bool PeekMessage(platform::Msg& msg) override { return device_.GetWindow().PeekMessage(msg); }
    void DispatchMessage(const platform::Msg& msg) override { DispatchWindowMessage(device_, msg); }
    bool RestartRequested() override { return device_.restart(); }
    bool HandBackRequested() override { return device_.handBack(); }
    bool WindowActive() override { return device_.active(); }
    // The tick comes first because the recorder, the update and the drawing read the time it sets.
    // The trace follows the draw so that it sees the finished frame, and the companion runs last.
    void RunFrame() override {
        device_.Tick();
        GameRecorder().Tick(device_.GetFrameTime());
        // A paused playback holds the game still; the frame is still drawn.
        if (!(GameRecorder().IsPlaying() && GameRecorder().IsPaused())) data_.Update();
        data_.Draw();
        session_trace::FrameDrawn(g_pDisplay);
        RunLoopCompanion();
    }

private:
    GameDevice& device_;
    GameData& data_;
};

// What the game data asks of the program, answered by the game device.
class DeviceGameServices : public GameServices {
public:
    explicit DeviceGameServices(GameDevice& device) : device_(device) {}
    int ClientWidth() override { return device_.GetWidth(); }
    int ClientHeight() override { return device_.GetHeight(); }
    IDisplay* Display() override { return g_pDisplay; }
    uint32_t GetTick() override { return device_.GetTick(); }
    uint32_t GetFrameTime() override { return device_.GetFrameTime(); }
    float GetFrameRate() override { return device_.Clock().AverageFps(); }
    bool GetDesktopSize(int& width, int& height) override { return platform::GetDesktopSize(&width, &height); }
    int GetConfigValue(const char* name) override { return device_.GetConfigValue(name); }
    void SetConfigValue(const char* name, int value) override { device_.SetConfigValue(name, value); }
    int PetsInView() override { return device_.Config().PetCountForActors(); }
    // Only posts the message: the current frame runs to its end, and the loop stops when it takes
    // WM_QUIT from the queue.
    void Quit(int code) override { device_.GetWindow().PostQuitMessage(code); }
    void StepLoadingScreen() override { device_.StepLoadingScreen(); }
    int RecorderMode() override { return GameRecorder().GetMode(); }
    std::vector<uint8_t> ReplayAccount(std::string& cluster, std::string& world, std::string& zone) override {
        return GameRecorder().ReplayAccount(cluster, world, zone);
    }
    uint32_t ClientVersion() override { return device_.GetVersion(); }
    std::string ClientVersionText() override { return device_.GetVersionText(); }
    void RegisterGameApi(ScriptHost& host) override { RegisterGameScripts(host); }
    // The leading colons matter: without them the method would call itself without end. The same
    // holds for the other forwarders below that share a global function's name.
    void RegisterUiHooks() override { ::RegisterUiHooks(); }
    void PlaySound(int number) override {
        if (SoundMgr* sound = device_.GetSoundMgr()) sound->PlaySound(number, 1, 1.0f);
    }
    // The hooks are in place before the client is created and initialised. When Init fails, net_
    // still holds the client, so NetClientRelease remains the way to drop it.
    bool NetClientInit() override {
        NetClientHooks hooks;
        hooks.isTestAccount = [](uint32_t uin) { return IsTestUin(uin); };
        // A std::string must not be built from a null pointer, so a missing key or nick becomes
        // the empty text.
        hooks.testKey = [] { return std::string(GetTestGameKey() ? GetTestGameKey() : ""); };
        hooks.testNick = [] { return std::string(GetTestNick() ? GetTestNick() : ""); };
        // Captures this, so the hook may run only while this services object and its device exist.
        hooks.dispatched = [this](int id, const uint8_t* record, int length) {
            session_trace::Dispatched(device_.GetTick(), id, record, length);
        };
        SetNetClientHooks(hooks);
        net_ = std::make_unique<NetClient>();
        NetClient::Options options;
        options.cluster = device_.GetConfigValue("cluster");
        return net_->Init(options);
    }
    // Harmless without a client, so it may be called twice or before NetClientInit.
    void NetClientRelease() override {
        if (net_) net_->Release();
        net_.reset();
    }
    void NetFrame() override { NetClientFrame(); }
    void SendLogout(int kind) override { CmdLogout(kind); }
    void DropGameLink() override { ::DropGameLink(); }
    void RestartSignOn() override { ::RestartSignOn(); }
    // The hand-back flag is raised only after the hand-off succeeded. On a refusal the method
    // returns false and the game keeps running.
    bool StartZoneUpdate(const char* handOff, const uint8_t* record) override {
        if (!HandOffZoneUpdate(handOff, record)) return false;
        // The loop ends with the hand-back; the client run waits for the launcher.
        device_.SetHandBack();
        return true;
    }
    void StartDirServerThread(int reason) override { ::StartDirServerThread(reason); }
    bool LauncherLogin() override { return GetLauncherChannel().CheckId(); }
    void StartLauncherZoneConnect() override { ::StartLauncherZoneConnect(GetLauncherChannel().GetText()); }
    void PlayMusic(int id, int count, int delay) override {
        if (SoundMgr* s = GetSoundMgr()) s->PlayMusic(id, count, delay);
    }
    // Returns the handle the volume, stop and query calls take, or -1 when there is no sound
    // manager.
    int PlaySound(int number, int count, float volume) override {
        SoundMgr* s = GetSoundMgr();
        return s ? s->PlaySound(number, count, volume) : -1;
    }
    void SetSoundVolume(int handle, float volume) override {
        if (SoundMgr* s = GetSoundMgr()) s->SetSoundVolume(handle, volume);
    }
    void StopSound(int handle) override {
        if (SoundMgr* s = GetSoundMgr()) s->StopSound(handle);
    }
    void StopAllSounds() override {
        if (SoundMgr* s = GetSoundMgr()) s->StopAllSounds();
    }
    bool IsSoundPlaying(int handle) override {
        SoundMgr* s = GetSoundMgr();
        return s && s->IsSoundPlaying(handle);
    }

private:
    GameDevice& device_;
    std::unique_ptr<NetClient> net_;
};

}  // namespace

void SetLoopCompanion(std::function<void()> companion) { g_loopCompanion = std::move(companion); }

void RunLoopCompanion() {
    // A copy: the companion may replace itself while it runs.
    std::function<void()> companion = g_loopCompanion;
    if (companion) companion();
}

std::unique_ptr<GameServices> MakeDeviceGameServices(GameDevice& device) {
    return std::make_unique<DeviceGameServices>(device);
}

EffectCallbacks GameEffectCallbacks() {
    // Effects shown on UI pages, the credits' end and the ticker's hover reach the UI through these.
    EffectCallbacks effectCallbacks;
    // The text goes in as an argument, not as the format, so a percent sign in it is shown as it
    // stands.
    effectCallbacks.showSysMsg = [](const char* text) { ShowSysMsg("%s", text); };
    effectCallbacks.showScreen = [](const char* screen) { ShowScreen(screen); };
    effectCallbacks.mousePosition = [](int& x, int& y) {
        GetUiMousePosition(x, y);
        return true;
    };
    effectCallbacks.findWidget = [](const char* path) { return WidgetEffectKey(FindUiWidget(path)); };
    // Clearing the screen texts on leaving a map ends the river battle's flag too.
    effectCallbacks.setInBattle = [](int on) { MessageFeatures().SetMatchFlag(on != 0); };
    return effectCallbacks;
}

int RunGameLoop() {
    LogMessage("Start GameDevice");
    uint32_t t0 = platform::NowMs();
    auto device = std::make_unique<GameDevice>("devconfig.txt", g_UpdateConfig.realver, g_UpdateConfig.version,
                                               g_UpdateConfig.serverversion, g_UpdateConfig.zoneip);
    // The global mirrors the owning pointer. Wherever the device is destroyed below, reset() comes
    // first and the global is cleared after it.
    g_pGameDevice = device.get();
    // Nothing but the device has been set up at this point, so a failed start has no callbacks to
    // take back.
    if (!device->IsReady()) {
        device.reset();
        g_pGameDevice = nullptr;
        return kLoopFailed;
    }
    // Ends the device's timing and starts the next one: the "gamedata new" figure counts from here
    // and so includes installing the callbacks as well as building the game data.
    uint32_t t1 = platform::NowMs();
    LogMessage("GameDevice Init Succeeded");
    LogMessage("gamedevice new--%d", static_cast<int>(t1 - t0));

    InstallGameApiEvents();
    // Sounds the world model times (skill sounds of actors) play on the device's mixer.
    SetWorldSoundPlayer([dev = device.get()](int number, int count, float volume) {
        if (SoundMgr* sounds = dev->GetSoundMgr()) sounds->PlaySound(number, count, volume);
    });
    SetWorldMusicPlayer([dev = device.get()](int cue, int ms) {
        if (SoundMgr* sounds = dev->GetSoundMgr()) sounds->PlayMusic(cue, 1, ms);
    });
    SetEffectCallbacks(GameEffectCallbacks());
    // The log-in page's Login hands the account and key to the log-in worker.
    SetLoginStarter([](const char* account, const uint8_t key[16], int hide) {
        if (!StartLoginThread(account, key, hide)) LogMessage("Login: a log-in is already running");
    });
    // The property lock reads the player, the items and the open storage.
    InstallSecuLockWorld();
    // The feature modules answer the world's and the UI's questions from the start.
    FeatureHub().Install();
    // Must outlive the game data, which is built on it; hence it is declared first and the data is
    // reset explicitly below.
    DeviceGameServices services(*device);
    auto data = std::make_unique<GameData>(services);
    data->SetDisplay(g_pDisplay);
    LogMessage("GameData Init Succeeded");
    LogMessage("gamedata new--%d", static_cast<int>(platform::NowMs() - t1));
    // Comes after the game data is built, since building it can still advance the loading screen
    // through StepLoadingScreen.
    device->EndLoadingScreen();

    if (GameRecorder().GetMode() == CGameRecorder::kPlayback) {
        GameRecorder().BeginPlayback();
        device->ResetClock();
        session_trace::Begin();
    }

    // Closing the window asks first (box 107, the game data's own rule).
    WndProcHooks hooks;
    hooks.close = [] {
        // Closing a playback's window ends the playback, on the next frame.
        if (GameRecorder().GetMode() == CGameRecorder::kPlayback) {
            // While the replay plays, the close only requests its end and the loop goes on. When
            // it is no longer playing there is nothing to end, so the close posts the quit message
            // itself.
            if (GameRecorder().IsPlaying())
                GameRecorder().RequestEndPlayback();
            else if (g_pGameDevice)
                g_pGameDevice->GetWindow().PostQuitMessage(0);
            // Leaves before OnWindowClose, so a playback is closed without the question a live
            // game asks.
            return;
        }
        if (g_pGameData) g_pGameData->OnWindowClose();
    };
    hooks.gameDataExists = [] { return g_pGameData != nullptr; };
    SetWndProcHooks(hooks);

    DeviceLoopHost host(*device, *data);
    int result = RunFrameLoop(host);

    // The window lives until the device is destroyed and may still receive messages, so the hooks
    // into the game data are removed before that data goes.
    SetWndProcHooks(WndProcHooks());
    // A playback runs on the recorded screen; the player's own settings stay.
    if (GameRecorder().GetMode() != CGameRecorder::kPlayback) device->SaveConfig("devconfig.txt");
    // The game data goes while the device, the display and the feature modules it was built on are
    // still there.
    data.reset();
    g_pGameData = nullptr;
    FeatureHub().Uninstall();
    // Drops the lambdas holding the raw device pointer before that pointer goes stale.
    SetWorldSoundPlayer({});
    SetWorldMusicPlayer({});
    SetEffectCallbacks({});
    device.reset();
    g_pGameDevice = nullptr;
    return result;
}
