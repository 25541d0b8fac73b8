/*
 * Gives widget tests a UI built from small Lua files on a recording display. LoadRoot writes the
 * files, loads them and installs hooks that note each call, and tests then read results back
 * through Lua globals, found widgets or the list of hook calls. The UI state is global to the
 * process, so SetUp and TearDown must set and clear it in pairs.
 */
#include "tests/ui/widget/support/ui_fixture.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "gfx/bitmap.h"
#include "gfx/sprite_set.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace uitest {

namespace {
// How many leading ints of each hook's record are worth recording.
int RecordInts(int hook) {
    // The count is used as a copy length, so it must not be larger than the record that the hook
    // really receives.
    switch (hook) {
        case kHookImeSwitch: return 1;
        case kHookItemQuery: case kHookItemPress: case kHookItemDoubleClick: case kHookItemRightPress:
        case kHookDragStart: case kHookDragEnd: case kHookQueryRefresh: return 4;
        case kHookSound: return 3;
        case kHookDrop: return 4;
        case kHookDrawItem: return 9;
        case kHookLinkClicked: return 2;
        default: return 0;
    }
}
}  // namespace

std::string MakeSpriteSetFile(const std::string& path, int cellW, int cellH, int totalW, int totalH, int frames,
                              uint32_t argb) {
    SpriteSetPtr set = CreateSpriteSet(cellW, cellH, totalW, totalH, frames);
    EXPECT_NE(set, nullptr);
    // EXPECT_NE does not stop the function, so the null set is handled here before it is used.
    if (!set) return path;
    for (int f = 0; f < frames; ++f)
        for (int r = 0; r < set->rows; ++r)
            for (int c = 0; c < set->columns; ++c) {
                // Pieces in the last column and row may be smaller than a cell: with cells 32 wide
                // and a total of 40, the second piece is 8 wide.
                int w = std::min(cellW, totalW - c * cellW), h = std::min(cellH, totalH - r * cellH);
                ImagePtr piece = MakeImage(w, h, kImage8888);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) Pixel32(piece.get(), x, y) = argb;
                set->pieces[static_cast<size_t>(set->PieceIndex(f, r, c))] = std::move(piece);
            }
    EXPECT_EQ(1, SaveSpriteSetFile(path, set.get())) << path;
    return path;
}

void UiTest::SetUp() {
    LoggedTest::SetUp();
    SetUiKeyState(&keys_);
    ShowUiCursor(true);
}

void UiTest::TearDown() {
    // The UI goes first, while the hooks and key state it may use are still in place. Both point
    // into this fixture and must not outlive it.
    DestroyUi();
    ClearUiHooks();
    SetUiKeyState(nullptr);
    SetUiIdleCallbacks({});
    LoggedTest::TearDown();
}

std::string UiTest::WriteScript(const std::string& name, const std::string& text) {
    auto path = dir_ / name;
    yxtest::WriteFile(path, text);
    return path.string();
}

bool UiTest::LoadRoot(const std::string& rootBody, int width, int height) {
    std::string config = WriteScript("config.lua", "UI_CONFIG_LOADED = 1\n");
    std::string root = WriteScript("root.lua", "UI = {\n" + rootBody + "\n}\n");
    std::string entry = WriteScript("uires.lua", "UI_CONFIG_FILE = '" + config + "'\nUI_ROOT_FILE = '" + root +
                                                     "'\nUI_ROOT_NAME = 'UI'\n");
    bool ok = LoadUi(entry.c_str(), width, height, &host_, &display_);
    // The hooks go in after loading, so calls made while the UI loads are not recorded.
    InstallRecordingHooks();
    return ok;
}

void UiTest::InstallRecordingHooks() {
    hookCalls_.clear();
    for (int i = 0; i < kUiHookCount; ++i)
        SetUiHook(i, [this, i](void* record, WIDGET* widget) {
            HookCall call{i, widget, {}};
            int n = RecordInts(i);
            if (record && n) {
                call.ints.resize(static_cast<size_t>(n));
                std::memcpy(call.ints.data(), record, sizeof(int32_t) * static_cast<size_t>(n));
            }
            hookCalls_.push_back(call);
            return 0;
        });
}

std::vector<HookCall> UiTest::HookCalls(int hook) const {
    std::vector<HookCall> out;
    for (const auto& c : hookCalls_)
        if (c.hook == hook) out.push_back(c);
    return out;
}

// Reading also clears the events global, so each call returns just what was added since the one
// before.
std::string UiTest::Events() {
    std::string e = Global("events");
    Run("events = nil");
    return e == "nil" ? "" : e;
}

std::string UiTest::Eval(const std::string& expr) {
    Run("result = tostring(" + expr + ")");
    return Global("result");
}

std::string UiTest::Global(const char* name) {
    lua_State* L = host_.GetLuaState();
    lua_getglobal(L, name);
    // lua_tostring gives null for booleans and tables, which become "?"; Eval avoids this by
    // calling tostring in Lua. The text is copied before the pop because Lua may free it
    // afterwards.
    std::string out = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_pop(L, 1);
    return out;
}

void UiTest::Run(const std::string& code) { EXPECT_EQ(0, host_.DoString(code.c_str())) << code; }

WIDGET* UiTest::Find(const std::string& path) const {
    return GetUiRoot() ? GetUiRoot()->FindByPath(path) : nullptr;
}

}  // namespace uitest
