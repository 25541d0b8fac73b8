// The widget framework's hot paths.
//
// Events: FireUiEvent into the handler of a loaded screen (two numbers; one
// 20-byte text), beside lua_pcall of the same function with the same values.
// Frames: the update of a 500-widget screen, and its drawing through the
// display loader over Kestrix.so at 1024x768 beside the very calls that
// drawing makes, recorded once and issued straight to the display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "bench/kestrix_open.h"
#include "app/display_loader.h"
#include "display/include/exports.h"
#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "platform/dynlib.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "ui/widget/ui_root.h"

namespace {

namespace fs = std::filesystem;

// The lambda runs on the first call, so the folder is made once and later calls return the same
// path. An existing folder is kept, and files of the same name in it are overwritten.
fs::path WorkDir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "yx_widget_bench";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Binary mode writes the bytes of the script exactly as built, which matters for the GBK captions.
void WriteText(const fs::path& p, const std::string& text) {
    FILE* f = std::fopen(p.string().c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Saves a sprite set of one piece with each pixel set to argb, and returns its path for the Lua
// text to name.
std::string MakePicture(const char* name, int w, int h, uint32_t argb) {
    std::string path = (WorkDir() / name).string();
    SpriteSetPtr set = CreateSpriteSet(w, h, w, h, 1);
    ImagePtr piece = MakeImage(w, h, kImage8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Pixel32(piece.get(), x, y) = argb;
    set->pieces[0] = std::move(piece);
    SaveSpriteSetFile(path, set.get());
    return path;
}

// Records what the UI asks of the display, with the clip rectangle each clip
// operation leaves, so the same frame can be issued straight to the library.
class TapLoader : public DisplayLoader {
public:
    // The meaning of a to f depends on kind. Fills, rectangles and text boxes keep x, y, width and
    // height in a to d; a surface keeps x, y, its number and the flags there; a clip adds its
    // enabled state in e; a font uses a alone. u holds the colour.
    struct Op {
        int kind;  // 0 surface, 1 fill, 2 rect, 3 text box, 4 clip, 5 font
        int a, b, c, d, e, f;
        unsigned u;
        std::string text;
    };
    std::vector<Op> ops;

    // Drawing calls are recorded and then forwarded with the same arguments, so a recorded frame
    // also reaches the display and the UI gets the real return value.
    int DrawSurface(int x, int y, int s, unsigned flags, unsigned colour) override {
        ops.push_back({0, x, y, s, static_cast<int>(flags), 0, 0, colour, {}});
        return DisplayLoader::DrawSurface(x, y, s, flags, colour);
    }
    void FillRect(int x, int y, int w, int h, unsigned c) override {
        ops.push_back({1, x, y, w, h, 0, 0, c, {}});
        DisplayLoader::FillRect(x, y, w, h, c);
    }
    void DrawRect(int x, int y, int w, int h, unsigned c) override {
        ops.push_back({2, x, y, w, h, 0, 0, c, {}});
        DisplayLoader::DrawRect(x, y, w, h, c);
    }
    int DrawTextBox(int x, int y, int w, int h, const char* t, int size, int spacing, unsigned c,
                    unsigned flags) override {
        // The text is copied because the caller's pointer need not outlive the call. Null is
        // recorded as an empty string, while the base class still gets the pointer it was given.
        // With size and spacing in e and f, the op has no field left for the flags, so they go to
        // flags_.
        ops.push_back({3, x, y, w, h, size, spacing, c, t ? t : ""});
        flags_.push_back(flags);
        return DisplayLoader::DrawTextBox(x, y, w, h, t, size, spacing, c, flags);
    }
    void PushClipRect(int x, int y, int w, int h) override {
        // The base class goes first here, unlike in the drawing calls: RecordClip must read the
        // state that results from the push, not the one before it.
        DisplayLoader::PushClipRect(x, y, w, h);
        RecordClip();
    }
    void PopClipState() override {
        DisplayLoader::PopClipState();
        RecordClip();
    }
    int SetFont(int font) override {
        ops.push_back({5, font, 0, 0, 0, 0, 0, 0, {}});
        return DisplayLoader::SetFont(font);
    }
    // Issues the recorded frame straight to the library's display.
    void Replay(IDisplay* d) const {
        // Counts text boxes alone, so that the nth op of kind 3 takes the nth entry of flags_. It
        // must not advance for other kinds.
        size_t text = 0;
        for (const Op& op : ops) switch (op.kind) {
                case 0: d->DrawSurface(op.a, op.b, op.c, static_cast<unsigned>(op.d), op.u); break;
                case 1: d->FillRect(op.a, op.b, op.c, op.d, op.u); break;
                case 2: d->DrawRect(op.a, op.b, op.c, op.d, op.u); break;
                case 3: d->DrawTextBox(op.a, op.b, op.c, op.d, op.text.c_str(), op.e, op.f, op.u, flags_[text++]); break;
                case 4:
                    // A recorded clip is the resulting rectangle and not a push or pop, so it can
                    // be set outright without keeping a stack. The enabled state is set each time,
                    // since a pop may leave clipping off.
                    d->SetClipRect(op.a, op.b, op.c, op.d);
                    d->EnableClip(op.e != 0);
                    break;
                case 5: d->SetFont(op.a); break;
            }
    }

private:
    void RecordClip() {
        ClipState s = GetClipState();
        ops.push_back({4, s.x, s.y, s.width, s.height, s.enabled ? 1 : 0, 0, 0, {}});
    }
    // Flags of the text boxes in the order they were recorded.
    std::vector<unsigned> flags_;
};

// What the benchmarks share. Both loaders are attached to the one display in raw, so surface
// numbers recorded through tap stay valid when replayed on raw. ok stays false if a build step
// fails, and each benchmark then skips itself.
struct Scene {
    platform::DynamicLibrary library;
    IDisplay* raw = nullptr;
    ScriptHost host;
    DisplayLoader loader;
    TapLoader tap;
    bool ok = false;
};

// Leaves four braces open, those of UI, its children, main and main's children. The root file text
// appends the widgets and then exactly four closing braces.
const char* const kHandlers = R"(
    AllScript = { "OnNumbers", "OnText" },
    children = { main = { type = "SCREEN", rect = {0, 0, 1024, 768},
        OnNumbers = function(a, b) return a + b end,
        OnText = function(s) return string.len(s) end,
        children = { )";

Scene& TheScene() {
    // Built on the first call and never deleted, so the library and the Lua state live until the
    // process ends. A failed build is kept too and is not tried again.
    static Scene* scene = [] {
        auto* s = new Scene;
        s->raw = bench::OpenKestrix(s->library, YX_BENCH_GAME_DIR);
        if (!s->raw) return s;
        s->loader.Attach(s->raw);
        s->tap.Attach(s->raw);
        // 50 nine-patch dialogs with GBK captions, each holding 9 pictures.
        std::string patch;
        const char* names[9] = {"tl", "tr", "bl", "br", "t", "b", "l", "r", "m"};
        // Builds the quoted, comma-separated list of nine picture paths. Each step adds 0x10 to
        // red, green and blue without a carry between them: i = 8 gives 0xFFA0C0E0.
        for (int i = 0; i < 9; ++i)
            patch += (i ? "," : "") + std::string("'") +
                     MakePicture((std::string(names[i]) + ".gsa").c_str(), 8, 8, 0xFF204060u + i * 0x101010) + "'";
        std::string icon = MakePicture("icon.gsa", 32, 32, 0xFFC08040);
        std::string widgets;
        for (int d = 0; d < 50; ++d) {
            // Ten columns by five rows. Dialog 37 lands at x = 7 * 100 + 4 = 704 and y = 3 * 150 +
            // 4 = 454; the last one ends at 1000 by 744, so the whole grid fits in the 1024 x 768
            // screen.
            int x = (d % 10) * 100 + 4, y = (d / 10) * 150 + 4;
            widgets += "d" + std::to_string(d) + " = { type = 'DIALOG', rect = {" + std::to_string(x) + "," +
                       std::to_string(y) + ", 96, 140}, caption = '对话框 " + std::to_string(d) +
                       "', textsize = 12, captionrect = {8, 4, 80, 16}, patchpic = {" + patch + "}, children = {";
            // Three by three pictures below the caption, which ends at 20. The last column ends at
            // 64 + 32 = 96, the dialog's width. With the 50 dialogs these 450 make the 500
            // widgets.
            for (int k = 0; k < 9; ++k)
                widgets += "i" + std::to_string(k) + " = { type = 'WIDGET', rect = {" + std::to_string(8 + (k % 3) * 28) +
                           "," + std::to_string(24 + (k / 3) * 36) + ", 32, 32}, bkimage = '" + icon + "' },";
            widgets += "} },\n";
        }
        fs::path root = WorkDir() / "root.lua", entry = WorkDir() / "uires.lua";
        WriteText(root, "UI = {" + std::string(kHandlers) + widgets + "} } } }");
        // The entry script names the root file by its full path and the global table UI, the same
        // table PcallHandler looks up.
        WriteText(entry, "UI_CONFIG_FILE = ''\nUI_ROOT_FILE = '" + root.string() + "'\nUI_ROOT_NAME = 'UI'\n");
        if (!LoadUi(entry.string().c_str(), 1024, 768, &s->host, &s->loader)) return s;
        ShowUiCursor(false);
        ShowScreen("main");
        s->ok = GetUiRoot() && GetUiRoot()->GetCurrentScreen();
        return s;
    }();
    return *scene;
}

// Building the scene happens before the loop and so stays out of the timing.
void BM_FireUiEvent_TwoNumbers(benchmark::State& state) {
    if (!TheScene().ok) return state.SkipWithError("scene not loaded");
    for (auto _ : state) benchmark::DoNotOptimize(FireUiEvent(45, UiEventArgs::Of(1, 2)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FireUiEvent_TwoNumbers);

void BM_FireUiEvent_Text20(benchmark::State& state) {
    if (!TheScene().ok) return state.SkipWithError("scene not loaded");
    const char* text = "twenty bytes of text";
    for (auto _ : state) benchmark::DoNotOptimize(FireUiEvent(46, UiEventArgs::Of(text)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FireUiEvent_Text20);

// The same handler called with lua_pcall: the floor an event can reach.
void PcallHandler(benchmark::State& state, bool text) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("scene not loaded");
    lua_State* L = s.host.GetLuaState();
    // Walks UI.children.main down to the handler. The tables stay on the stack below it, and ref
    // is an absolute index, so it still names the function when arguments are pushed on top.
    lua_getglobal(L, "UI");
    lua_getfield(L, -1, "children");
    lua_getfield(L, -1, "main");
    lua_getfield(L, -1, text ? "OnText" : "OnNumbers");
    int ref = lua_gettop(L);
    for (auto _ : state) {
        // lua_pcall consumes the function and its arguments, so a fresh copy is pushed for each
        // call.
        lua_pushvalue(L, ref);
        int n = 1;
        if (text) {
            // Making the Lua string is part of the timed work, as the event with text also starts
            // from a C string.
            lua_pushstring(L, "twenty bytes of text");
        } else {
            lua_pushnumber(L, 1);
            lua_pushnumber(L, 2);
            n = 2;
        }
        // One result is asked for, and an error would also leave one value, its message, so the
        // single pop below balances the stack either way.
        lua_pcall(L, n, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // Drops the tables and the handler, so the next run starts from an empty stack.
    lua_settop(L, 0);
    state.SetItemsProcessed(state.iterations());
}
void BM_LuaPcall_TwoNumbers(benchmark::State& state) { PcallHandler(state, false); }
void BM_LuaPcall_Text20(benchmark::State& state) { PcallHandler(state, true); }
BENCHMARK(BM_LuaPcall_TwoNumbers);
BENCHMARK(BM_LuaPcall_Text20);

void BM_UiUpdate500(benchmark::State& state) {
    if (!TheScene().ok) return state.SkipWithError("scene not loaded");
    for (auto _ : state) GetUiRoot()->UpdateTree(0.03);
}
BENCHMARK(BM_UiUpdate500)->Unit(benchmark::kMicrosecond);

void BM_UiDraw500_ThroughLoader(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("scene not loaded");
    for (auto _ : state) {
        // The clear is timed here and in the straight calls alike, so the two results differ by
        // the drawing path and not by the clear.
        s.loader.Clear(0);
        DrawUi(&s.loader);
    }
}
BENCHMARK(BM_UiDraw500_ThroughLoader)->Unit(benchmark::kMicrosecond);

void BM_UiDraw500_StraightCalls(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("scene not loaded");
    // The library may call this function several times, so the ops of an earlier run are dropped
    // first; otherwise a replay would issue more than one frame.
    s.tap.ops.clear();
    DrawUi(&s.tap);  // record one frame
    DrawUi(&s.loader);
    for (auto _ : state) {
        s.raw->Clear(0);
        s.tap.Replay(s.raw);
    }
    // Counts recorded ops. A clip counts once although its replay makes two display calls.
    state.counters["calls"] = static_cast<double>(s.tap.ops.size());
}
BENCHMARK(BM_UiDraw500_StraightCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
