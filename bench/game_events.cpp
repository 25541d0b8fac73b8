// What the dispatcher and the chat-line builder add over a bare FireUiEvent
// of the same arguments, in the same run: the panel refresh 1124, a
// 16-line private message 1276 and another player's channel-8 line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "gameapi/chat_lines.h"
#include "gameapi/game_event_dispatch.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace fs = std::filesystem;

namespace {

// Compares firing a UI event directly with reaching it through the game event dispatcher or the
// chat-line builder. The bare runs prepare their strings before the loop, so the gap to their
// partners is the cost of the layer between. All share one small Lua UI, loaded once, whose
// handlers merely keep an argument. The script's table starts at event 45: that event sits in slot
// 1, event 67 in slot 23.
const char* const kRoot = R"lua(
last = nil
local s = { type = "SCREEN", rect = {0, 0, 1024, 768} }
s.E45 = function(a, b) last = a end
s.E47 = function(channel, window, line, label, full) last = line end
s.E67 = function(partner, label, text) last = text end
UI = { AllScript = {}, children = { s = s } }
for i = 45, 260 do UI.AllScript[i - 44] = "E" .. i end
)lua";

// A folder with a one-screen UI whose handlers keep their last argument.
struct Ui {
    Ui() {
        dir = fs::temp_directory_path() / ("bench_game_events_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "res/uires");
        Write("res/uires/uires.lua",
              "UI_CONFIG_FILE = 'res/uires/config.lua'\nUI_ROOT_FILE = 'res/uires/root.lua'\nUI_ROOT_NAME = 'UI'\n");
        Write("res/uires/config.lua", "UI_CONFIG_LOADED = 1\n");
        Write("res/uires/root.lua", kRoot);
        // The script paths are relative to the folder, so it has to be current during the load.
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        ok = LoadUi("res/uires/uires.lua", 1024, 768, &host, nullptr);
        fs::current_path(old);
        ShowScreen("s");
        // The player's own name differs from kSender, so the lines count as another player's.
        SetChatPlayerNameSource([]() -> const char* { return "\xCE\xD2"; });
    }
    // The UI is taken down in the body, while the script host it was loaded on still exists;
    // members go only afterwards.
    ~Ui() {
        DestroyUi();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const char* rel, const char* text) { std::ofstream(dir / rel, std::ios::binary) << text; }
    fs::path dir;
    ScriptHost host;
    bool ok = false;
};

Ui& TheUi() {
    static Ui ui;
    return ui;
}

const char* kSender = "\xCB\xFB\xC8\xCB";  // another player
const char* kLine = "\xBD\xF1\xCC\xEC\xB5\xC4\xCC\xEC\xC6\xF8\xD5\xE6\xBA\xC3 hello, see you at the gate";

void BM_Bare1124(benchmark::State& state) {
    // No return is needed: after SkipWithError the loop over state makes no passes.
    if (!TheUi().ok) state.SkipWithError("UI did not load");
    for (auto _ : state) benchmark::DoNotOptimize(FireUiEvent(45, UiEventArgs::Of(0, 0)));
}
BENCHMARK(BM_Bare1124);

void BM_Dispatch1124(benchmark::State& state) {
    if (!TheUi().ok) state.SkipWithError("UI did not load");
    for (auto _ : state) benchmark::DoNotOptimize(DispatchGameEventToUi(1124, 0, 0));
}
BENCHMARK(BM_Dispatch1124);

void BM_Bare1276Lines16(benchmark::State& state) {
    if (!TheUi().ok) state.SkipWithError("UI did not load");
    const std::string label = std::string("/C26/<talkto=") + kSender + ">" + kSender + "/<>/C00";
    // One pass fires 16 lines, to compare with one dispatched block of 16.
    for (auto _ : state)
        for (int i = 0; i < 16; ++i) FireUiEvent(67, UiEventArgs::Of(kSender, label, kLine));
}
BENCHMARK(BM_Bare1276Lines16);

void BM_Dispatch1276Block16(benchmark::State& state) {
    if (!TheUi().ok) state.SkipWithError("UI did not load");
    auto block = std::make_unique<ChatLineBlock>();
    for (int i = 0; i < 16; ++i) block->AddLine(kLine);
    // The arguments take over the block and serve every pass, so filling it is not timed.
    const GameEventArgs args = GameEventArgs::Block(kSender, std::move(block));
    for (auto _ : state) benchmark::DoNotOptimize(DispatchGameEventToUi(1276, args));
}
BENCHMARK(BM_Dispatch1276Block16);

void BM_BareChannel8(benchmark::State& state) {
    if (!TheUi().ok) state.SkipWithError("UI did not load");
    // Builds the finished strings that the handler receives, here outside the timed loop.
    const std::string link = std::string("/C26/<talkto=") + kSender + ">" + kSender + "/<>/C00:" + kLine;
    const std::string label = "/C01\xA1\xBE\xB6\xD3\xCE\xE9\xA1\xBF";
    const std::string full = label + link;
    for (auto _ : state) FireUiEvent(47, UiEventArgs::Of(8, 0, link, label, full));
}
BENCHMARK(BM_BareChannel8);

void BM_AddChatLineChannel8(benchmark::State& state) {
    if (!TheUi().ok) state.SkipWithError("UI did not load");
    // Passes only the raw line and sender, so the work of making the displayed strings falls
    // inside the timing.
    for (auto _ : state) AddChatLine(8, 16, kLine, kSender, nullptr);
}
BENCHMARK(BM_AddChatLineChannel8);

}  // namespace

BENCHMARK_MAIN();
