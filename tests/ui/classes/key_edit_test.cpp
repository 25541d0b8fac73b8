// KEYEDIT and PICKER driven through the root: arming by click, binding keys,
// characters and mouse buttons by name, the blinking prompt; the picker's
// cursor fractions, palette sampling and value events.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/key_edit.h"
#include "ui/classes/picker.h"
#include "ui/classes/ui_classes.h"
#include "ui/core/ui_settings.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

class KeyEditTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        const std::string palette = MakeSpriteSetFile((dir_ / "palette.gsa").string(), 32, 16, 32, 16, 1, 0xFFFF0000);
        const std::string marker = MakeSpriteSetFile((dir_ / "marker.gsa").string(), 6, 6, 6, 6, 1, 0xFFFFFFFF);
        ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
          k = { type = "KEYEDIT", rect = {10, 10, 80, 20} },
          own = { type = "KEYEDIT", rect = {10, 40, 80, 20}, keymap = { {65, "Key A"}, {27, "Esc"} } },
          pick = { type = "PICKER", rect = {100, 100, 64, 16}, bkimage = ')" + palette + R"(', cursorpic = ')" +
                             marker + R"(',
                   OnValueChange = function(v) vals = (vals or '') .. type(v) .. ' ' .. string.format('%.4f', v) ..
                                                  (v == 0xFFFF0000 and ' red' or '') .. ';' return 0 end },
          bare = { type = "PICKER", rect = {100, 200, 64, 16},
                   OnValueChange = function(t) bare = 1 return 0 end },
        } } })"));
        ShowScreen("main");
        GetUiSettings().keyNames = {{1, "Mouse L"}, {2, "Mouse R"}, {13, "Enter"}, {112, "F1"}, {65, "A"}};
    }
    void TearDown() override {
        GetUiSettings().keyNames.clear();
        UiTest::TearDown();
    }
    template <class T>
    T* Get(const char* name) {
        return static_cast<T*>(Find(std::string("UI.main.") + name));
    }
    void Click(WIDGET* w, int x = 5, int y = 5, bool right = false) {
        const Rect r = w->GetRect();
        UiRootInput(right ? kRightDown : kLeftDown, 0, Point(r.x + x, r.y + y));
        UiRootInput(right ? kRightUp : kLeftUp, 0, Point(r.x + x, r.y + y));
    }
};

TEST_F(KeyEditTest, KeyEditBindsKeysCharactersAndButtons) {
    auto* k = Get<KEYEDIT>("k");
    auto* own = Get<KEYEDIT>("own");
    EXPECT_EQ("null", k->Caption());
    EXPECT_EQ(-1, k->KeyCode());
    struct Step {
        const char* what;
        KEYEDIT* target;
        int message, wparam;  // 0: a left click, 1: a right click
        bool armed;
        int code;
        const char* caption;
    } steps[] = {
        {"a click arms", k, 0, 0, true, -1, "null"},
        {"a second click binds the left button", k, 0, 0, false, 1, "Mouse L"},
        {"a right click arms", k, 1, 0, true, 1, "Mouse L"},
        {"a right click binds the right button", k, 1, 0, false, 2, "Mouse R"},
        {"Enter arms", k, kKeyFirst, 13, true, 2, "Mouse R"},
        {"F1 binds by name", k, kKeyFirst, 112, false, 112, "F1"},
        {"a key pressed while not armed does nothing", k, kKeyFirst, 113, false, 112, "F1"},
        {"arm again", k, 0, 0, true, 112, "F1"},
        {"a key without a name keeps waiting", k, kKeyFirst, 91, true, 112, "F1"},
        {"a character binds through the character path", k, kChar, 'A', false, 65, "A"},
        {"Escape without a name only disarms", k, kKeyFirst, 27, false, 65, "A"},
        {"arm the one with its own map", own, 0, 0, true, -1, "null"},
        {"its own map ignores the settings' names", own, kKeyFirst, 112, true, -1, "null"},
        {"and uses its own", own, kKeyFirst, 65, false, 65, "Key A"},
        {"Escape binds when the map names it", own, kKeyFirst, 27, false, 27, "Esc"},
    };
    for (const Step& s : steps) {
        if (s.message == 0 || s.message == 1)
            Click(s.target, 5, 5, s.message == 1);
        else
            UiRootInput(s.message, s.wparam, 0);
        EXPECT_EQ(s.armed, s.target->Armed()) << s.what;
        EXPECT_EQ(s.code, s.target->KeyCode()) << s.what;
        EXPECT_EQ(s.caption, s.target->Caption()) << s.what;
        EXPECT_EQ(s.armed, s.target->IsTextInput()) << s.what;
    }
    EXPECT_EQ(27, EvalUiScript("Win_GetValue('UI.main.own')"));
    Run("Win_SetValue('UI.main.own', 13)");
    EXPECT_EQ(13, own->KeyCode());
    EXPECT_EQ("Esc", own->Caption());  // property 10 leaves the caption
}

TEST_F(KeyEditTest, KeyEditPromptBlinksWhileArmed) {
    auto* k = Get<KEYEDIT>("k");
    Click(k);
    ASSERT_TRUE(k->Armed());
    auto shown = [this] {
        display_.ClearLog();
        DrawUi();
        for (const auto& c : display_.Calls("DrawTextBox"))
            if (c.args[0] == 10 && c.args[1] == 10) return c.text;
        return std::string("(none)");
    };
    std::vector<std::string> texts;
    for (double step : {0.0, 0.69, 0.02, 0.39, 0.02}) {
        UpdateUiTree(step);
        texts.push_back(shown());
    }
    EXPECT_EQ((std::vector<std::string>{"-", "-", "null", "null", "-"}), texts);
    // The pictures show frame 0 while waiting for a key, frame 1 otherwise.
    EXPECT_EQ(0, k->CurrentFrame());
    // Focus moving away disarms.
    Root()->SetFocus(Get<WIDGET>("own"));
    EXPECT_FALSE(k->Armed());
    UpdateUiTree(0.01);
    EXPECT_EQ(1, k->CurrentFrame());
    EXPECT_EQ("null", shown());
}

TEST_F(KeyEditTest, PickerSamplesThePaletteUnderTheCursor) {
    auto* p = Get<PICKER>("pick");
    // A fresh picker's cursor is at the client area's top-right corner.
    EXPECT_EQ(64, p->CursorPoint().x);
    EXPECT_EQ(0, p->CursorPoint().y);
    Click(p, 10, 5);
    Click(p, 10, 5);  // the same pixel again: no second event
    EXPECT_EQ(4294901760.0, p->value_);
    // The handler is given the colour as a number: the red pixel is 0xFFFF0000.
    EXPECT_EQ("number 4294901760.0000 red;", Global("vals"));
    Click(p, 40, 5);  // beyond the palette picture: no colour
    EXPECT_EQ(0.0, p->value_);

    // A drag beyond the client area leaves fractions outside 0..1, and then
    // scripts cannot place the point along that axis.
    const Rect r = p->GetRect();
    Root()->SetCapture(p);  // the drag keeps reaching the picker outside it
    UiRootInput(kLeftDown, 0, Point(r.x + 10, r.y + 5));
    UiRootInput(kMove, 1, Point(r.x + 77, r.y + 5));
    UiRootInput(kLeftUp, 0, Point(r.x + 77, r.y + 5));
    Root()->SetCapture(nullptr);
    EXPECT_NEAR(77.0 / 64, p->fracX_, 1e-9);
    Run("Win_SetValue('UI.main.pick', 0.5, 23)");
    EXPECT_NEAR(77.0 / 64, p->fracX_, 1e-9);
    Run("Win_SetValue('UI.main.pick', 0.5, 24)");
    EXPECT_EQ(0.5, p->fracY_);
    EXPECT_EQ(1203, static_cast<int>(EvalUiScript("Win_GetValue('UI.main.pick', 23) * 1000")));

    // The marker is drawn centred on the point, clipped to the client area.
    display_.ClearLog();
    DrawUi();
    EXPECT_EQ(0u, display_.clipStack.size());
    bool clipped = false, marker = false;
    for (const auto& c : display_.log) {
        if (c.op == "PushClipRect" && c.args == std::vector<int64_t>{100, 100, 64, 16}) clipped = true;
        // 6 x 6 marker centred on (100 + 77, 100 + 8).
        if (clipped && c.op == "DrawSurface" && c.args[0] == 100 + 77 - 3 && c.args[1] == 100 + 8 - 3) marker = true;
    }
    EXPECT_TRUE(clipped);
    EXPECT_TRUE(marker);

    // Without a palette the cursor moves but the value never changes.
    auto* bare = Get<PICKER>("bare");
    Click(bare, 16, 8);
    EXPECT_EQ(0.25, bare->fracX_);
    EXPECT_EQ(0.5, bare->fracY_);
    EXPECT_EQ(0.0, bare->value_);
    EXPECT_EQ("nil", Global("bare"));
}

}  // namespace
}  // namespace uitest
