#pragma once
// A UI built from scripts written at test time, over a recording display,
// with recording UI hooks and a key table the test controls.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/support/logged_test.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_hooks.h"
#include "ui/widget/ui_root.h"

namespace uitest {

// The game message numbers the root's input takes.
constexpr int kKeyRepeat = 256, kKeyUp = 257, kChar = 258, kKeyFirst = 264, kMove = 512, kLeftDown = 513,
              kLeftUp = 514, kLeftDouble = 515, kRightDown = 516, kRightUp = 517, kWheel = 522;

// Writes a sprite-set file of frames x (cells of the given size) covering a
// picture of totalW x totalH, every pixel the colour (0xAARRGGBB); the path.
std::string MakeSpriteSetFile(const std::string& path, int cellW, int cellH, int totalW, int totalH, int frames,
                              uint32_t argb);

class FakeKeys : public UiKeyState {
public:
    int16_t GetKeyState(int vk) override { return held.count(vk) ? static_cast<int16_t>(0x8000) : 0; }
    int16_t GetAsyncKeyState(int vk) override { return GetKeyState(vk); }
    std::set<int> held;
};

// One recorded hook call: the hook, the widget and the record's first ints.
struct HookCall {
    int hook;
    WIDGET* widget;
    std::vector<int32_t> ints;
};

class UiTest : public yxtest::LoggedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the entry, configuration and root scripts and loads the UI with
    // the root table text (the body of "UI = { ... }").
    bool LoadRoot(const std::string& rootBody, int width = 800, int height = 600);
    // Writes a script file in the test folder; returns its path.
    std::string WriteScript(const std::string& name, const std::string& text);
    // After LoadUi: the recording hooks for all 33 entries (LoadUi clears them).
    void InstallRecordingHooks();
    std::vector<HookCall> HookCalls(int hook) const;
    // A Lua global as text ("nil" when unset).
    std::string Global(const char* name);
    void Run(const std::string& code);
    // What the scripts logged into the global "events" since the last call.
    std::string Events();
    // A Lua expression's value through tostring.
    std::string Eval(const std::string& expr);
    UiRoot* Root() const { return GetUiRoot(); }
    WIDGET* Find(const std::string& path) const;
    static intptr_t Point(int x, int y) { return static_cast<intptr_t>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

    ScriptHost host_;
    RecordingDisplay display_;
    FakeKeys keys_;
    std::vector<HookCall> hookCalls_;
};

}  // namespace uitest
