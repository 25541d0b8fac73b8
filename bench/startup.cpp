// Start-up of the client on the demo game folder: from building the game
// device to the first presented frame, and what a static screen costs after
// it. Needs an X display (xvfb-run -s "-screen 0 1920x1080x24") and the built
// game folder, which is copied once to a scratch folder so the runs never
// touch it.
//
//   Startup/0        driver 0 in this process: device, game data, first frame
//                    (counters: device_ms, game_data_ms, first_frame_ms; the
//                    first run also connects to the X server:
//                    cold_first_frame_ms)
//   StaticScreen/0   three seconds of paced frames of the title page
//                    (counters: cpu_pct of one core, rss_mb)
//   Startup/1        the same with driver 1 (OpenGL): reported, not held to
//                    the driver-0 target
//   ProcessToBox/1   driver 1 as a player meets it: the whole program, from
//                    exec to its exit at the start-up error box
//   TitleFrame       one frame of the title page (UI update and draw) through
//                    the display loader over Kestrix.so at 1024x768, without
//                    the window
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/display_loader.h"
#include "app/game_device.h"
#include "app/game_loop.h"
#include "app/wnd_proc.h"
#include "core/file_mgr.h"
#include "gameapi/game_event_dispatch.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "ui/classes/ui_classes.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "world/game_data.h"
#include "world/game_services.h"

namespace fs = std::filesystem;

namespace {

// The scratch copy of the game folder, made once and removed at exit.
class GameFolder {
public:
    static GameFolder& Get() {
        static GameFolder folder;
        return folder;
    }
    bool Ok() const { return ok_; }
    const fs::path& Path() const { return path_; }
    ~GameFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // devconfig.txt with the given driver and the 1024x768 screen the demo uses.
    void SetDriver(int driver) const {
        std::ofstream out(path_ / "devconfig.txt", std::ios::binary | std::ios::trunc);
        out << "device = \r\n{\r\n\tdriver = " << driver
            << ",\r\n\tscreentype = 1,\r\n\tfonttype = 1,\r\n\tbitdepth = 32,\r\n\tfullscreen = 0,\r\n"
               "\tmusic = 80,\r\n\tsound = 80,\r\n}\r\n";
    }

private:
    GameFolder() {
        std::error_code ec;
        const fs::path source = YX_BENCH_GAME_DIR;
        if (!fs::exists(source / "yxwq", ec) || !fs::exists(source / "Kestrix.so", ec)) {
            std::fprintf(stderr, "bench_startup: build the game folder first (%s)\n", source.c_str());
            return;
        }
        path_ = fs::temp_directory_path() / ("yx_bench_startup_" + std::to_string(platform::NowUs()));
        fs::copy(source, path_, fs::copy_options::recursive, ec);
        ok_ = !ec;
        if (ec) std::fprintf(stderr, "bench_startup: cannot copy %s: %s\n", source.c_str(), ec.message().c_str());
    }
    fs::path path_;
    bool ok_ = false;
};

// The client as the game loop builds it, up to and including its first frame.
struct Client {
    std::unique_ptr<GameDevice> device;
    std::unique_ptr<GameServices> services;
    std::unique_ptr<GameData> data;
    uint64_t deviceUs = 0, dataUs = 0, firstFrameUs = 0;

    bool Start() {
        const uint64_t t0 = platform::NowUs();
        DeviceOptions options;
        options.programFolder = GameFolder::Get().Path().string();
        options.programPath = (GameFolder::Get().Path() / "yxwq").string();
        device = std::make_unique<GameDevice>("devconfig.txt", "", 0u, 0, "", options);
        g_pGameDevice = device.get();
        if (!device->IsReady()) return false;
        const uint64_t t1 = platform::NowUs();
        InstallGameApiEvents();
        services = MakeDeviceGameServices(*device);
        data = std::make_unique<GameData>(*services);
        g_pGameData = data.get();
        data->SetDisplay(g_pDisplay);
        device->EndLoadingScreen();
        const uint64_t t2 = platform::NowUs();
        Frame();
        const uint64_t t3 = platform::NowUs();
        deviceUs = t1 - t0;
        dataUs = t2 - t1;
        firstFrameUs = t3 - t0;
        return true;
    }
    void Frame() {
        platform::Msg msg;
        while (device->GetWindow().PeekMessage(msg)) DispatchWindowMessage(*device, msg);
        device->Tick();
        data->Update();
        data->Draw();
    }
    ~Client() {
        data.reset();
        g_pGameData = nullptr;
        services.reset();
        device.reset();
        g_pGameDevice = nullptr;
    }
};

bool EnterGameFolder(benchmark::State& state, int driver) {
    const GameFolder& folder = GameFolder::Get();
    if (!folder.Ok()) {
        state.SkipWithError("no game folder");
        return false;
    }
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return false;
    }
    folder.SetDriver(driver);
    fs::current_path(folder.Path());
    ClientLog::Open((folder.Path() / "client.log").string());
    return true;
}

void Startup(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    if (!EnterGameFolder(state, driver)) return;
    // Without its library driver 1 ends the program at its error box, which
    // ProcessToBox/1 measures from the outside.
    if (driver == 1 && !fs::exists(GameFolder::Get().Path() / "Osprix.so"))
        return state.SkipWithError("Osprix.so is not built (see ProcessToBox/1)");
    double deviceMs = 0, dataMs = 0, frameMs = 0, coldMs = -1;
    bool titlePage = false;
    for (auto _ : state) {
        Client client;
        if (!client.Start()) {
            state.SkipWithError("the game device did not start");
            return;
        }
        state.SetIterationTime(static_cast<double>(client.firstFrameUs) / 1e6);
        deviceMs += static_cast<double>(client.deviceUs) / 1e3;
        dataMs += static_cast<double>(client.dataUs) / 1e3;
        frameMs += static_cast<double>(client.firstFrameUs) / 1e3;
        // The first start in the process also connects to the X server, as
        // every real start does.
        if (coldMs < 0) coldMs = static_cast<double>(client.firstFrameUs) / 1e3;
        const char* screen = GetCurScreenName();
        titlePage = screen && std::string(screen) == "titleui";
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["device_ms"] = deviceMs / n;
    state.counters["game_data_ms"] = dataMs / n;
    state.counters["first_frame_ms"] = frameMs / n;
    state.counters["cold_first_frame_ms"] = coldMs;
    // 1 when the first frame showed the title page.
    state.counters["title_page"] = titlePage ? 1 : 0;
}
BENCHMARK(Startup)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void StaticScreen(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    if (!EnterGameFolder(state, driver)) return;
    constexpr uint64_t kRunUs = 3000000;
    for (auto _ : state) {
        Client client;
        if (!client.Start()) {
            state.SkipWithError("the game device did not start");
            return;
        }
        // Settle a few frames, then measure paced frames as the loop runs them.
        for (int i = 0; i < 10; ++i) client.Frame();
        const platform::CpuTime cpu0 = platform::GetProcessCpuTime();
        const uint64_t t0 = platform::NowUs();
        int frames = 0;
        while (platform::NowUs() - t0 < kRunUs) {
            const uint32_t start = platform::NowMs();
            client.Frame();
            ++frames;
            platform::SleepMs(FrameSleepMs(platform::NowMs() - start, true));
        }
        const uint64_t wall = platform::NowUs() - t0;
        const platform::CpuTime cpu1 = platform::GetProcessCpuTime();
        const uint64_t used = (cpu1.userUs + cpu1.systemUs) - (cpu0.userUs + cpu0.systemUs);
        platform::ProcessMemory memory;
        platform::GetProcessMemory(&memory);
        state.SetIterationTime(static_cast<double>(wall) / 1e6);
        state.counters["cpu_pct"] = 100.0 * static_cast<double>(used) / static_cast<double>(wall);
        state.counters["rss_mb"] = static_cast<double>(memory.residentBytes) / (1024.0 * 1024.0);
        state.counters["fps"] = frames * 1e6 / static_cast<double>(wall);
    }
}
BENCHMARK(StaticScreen)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole program for a driver that ends at start-up: exec to exit.
void ProcessToBox(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    if (!EnterGameFolder(state, driver)) return;
    const std::string command = "cd '" + GameFolder::Get().Path().string() +
                                "' && YX_HEADLESS=1 SDL_AUDIODRIVER=dummy ./yxwq >/dev/null 2>&1";
    for (auto _ : state) {
        const uint64_t t0 = platform::NowUs();
        const int rc = std::system(command.c_str());
        state.SetIterationTime(static_cast<double>(platform::NowUs() - t0) / 1e6);
        state.counters["exit_code"] = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
}
BENCHMARK(ProcessToBox)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The title page's frame on its own: the interface loaded from the scratch
// game folder into a script host, drawn by Kestrix.so through the loader.
void TitleFrame(benchmark::State& state) {
    const GameFolder& folder = GameFolder::Get();
    if (!folder.Ok()) return state.SkipWithError("no game folder");
    fs::current_path(folder.Path());  // fonts and the archive are read from the game folder
    ClientLog::Open((folder.Path() / "client.log").string());
    {
        DisplayLoader loader;
        if (!loader.Load(0, folder.Path().string()) || loader.InitWindowed(nullptr, 1) != 0)
            return state.SkipWithError("Kestrix.so did not start");
        FileMgr files;
        ScriptHost host;
        RegisterUiClasses();
        // The title page asks the game for what is new; the game is not here.
        host.DoString("function GetAdvertiseInfo() return '' end");
        if (!LoadUi("res/uires/uires.lua", 1024, 768, &host, &loader)) return state.SkipWithError("LoadUi failed");
        ShowScreen("titleui");
        ShowUiCursor(true);
        const char* screen = GetCurScreenName();
        if (!screen || std::string(screen) != "titleui") {
            DestroyUi();
            return state.SkipWithError("no title page");
        }
        for (int i = 0; i < 10; ++i) {  // pictures loaded, layout settled
            UiTick(0.016, 2, 0.2);
            DrawUi(&loader);
        }
        for (auto _ : state) {
            UiTick(0.016, 2, 0.2);
            loader.Clear(0);
            DrawUi(&loader);
        }
        DestroyUi();
    }
}
BENCHMARK(TitleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
