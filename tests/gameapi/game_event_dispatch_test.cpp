// The game-event dispatcher: rows that fire UI events, the message box row,
// and the hand-over of every call to the UI root.
#include "gameapi/game_event_dispatch.h"

#include <gtest/gtest.h>

#include "platform/winmsg.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "world/game_data.h"
#include "world/input_mgr.h"
#include "world/item/item.h"
#include "world/item/item_mgr.h"
#include "core/byte_reader.h"

namespace apitest {
namespace {

constexpr int kWmLButtonDown = 513, kWmLButtonUp = 514, kWmChar = 258, kWmMouseMove = 512;

intptr_t At(int x, int y) { return static_cast<intptr_t>(y) << 16 | x; }

class DispatchTest : public GameApiTest {
protected:
    void SetUp() override {
        GameApiTest::SetUp();
        Make();
        ShowScreen("entry");
        Run("fired = ''");
    }
};

TEST_F(DispatchTest, RowsFireTheirUiEvents) {
    struct Case {
        uint32_t id;
        intptr_t a, b;
        const char* fired;
    } cases[] = {
        {1124, 0, 0, "45(0,0)"},  {1124, 2, 7, "45(2,7)"}, {1274, 3, 0, "66(3)"},
        {1307, 1, 0, "78(1)"},    {1308, 0, 0, "79(0)"},   {135, 4, 5, ""},
        {1226, 0, 0, "46(1)"},    {1226, -1, 0, "46(0)"},
    };
    for (const Case& c : cases) {
        Run("fired = ''");
        DispatchGameEvent(c.id, c.a, c.b);
        EXPECT_EQ(Global("fired"), c.fired) << c.id;
    }
}

TEST_F(DispatchTest, InputPassesWithTheRootsAnswer) {
    WIDGET* box = FindUiWidget("UI.entry.btnpanel.pwdedit");
    ASSERT_NE(box, nullptr);
    // A press on the field: the root takes it, and the answer comes back.
    const intptr_t onField = At(15, 15);
    const int expected = GetUiRoot()->HandleInput(kWmMouseMove, 0, onField);
    EXPECT_EQ(DispatchGameEvent(kWmMouseMove, 0, onField), expected);
    EXPECT_EQ(DispatchGameEvent(kWmLButtonDown, 0, onField), 1);
    DispatchGameEvent(kWmLButtonUp, 0, onField);
    EXPECT_EQ(GetUiFocus(), box);
    EXPECT_EQ(DispatchGameEvent(kWmChar, 'a', 0), 1);
    EXPECT_EQ(DispatchGameEvent(kWmChar, 'b', 0), 1);
    PropValue text(400, 0, 0, nullptr);
    box->GetProperty(text);
    EXPECT_EQ(text.text, "ab");
    EXPECT_EQ(Global("fired"), "");  // no row names an input message
    // Outside every widget nothing takes it.
    EXPECT_EQ(DispatchGameEvent(kWmMouseMove, 0, At(2000, 1000)), GetUiRoot()->HandleInput(kWmMouseMove, 0, At(2000, 1000)));
}

class RectHost : public InputHost {
public:
    void SetTextInputRect(int x, int y, int w, int h) override { rects.push_back({x, y, w, h}); }
    bool ImeDescription(std::string& description) override {
        description = ime;
        return !ime.empty();
    }
    std::vector<std::vector<int>> rects;
    std::string ime;
};

TEST_F(DispatchTest, AFocusedFieldMovesTheCandidateArea) {
    RectHost host;
    InputMgr input(&host);
    WIDGET* box = FindUiWidget("UI.entry.btnpanel.account");
    ASSERT_NE(box, nullptr);
    auto click = [](intptr_t at) {
        DispatchGameEvent(kWmLButtonDown, 0, at);
        DispatchGameEvent(kWmLButtonUp, 0, at);
    };
    click(At(15, 45));
    ASSERT_EQ(GetUiFocus(), box);
    SetFocusImeFlag(true);  // the page asks for the input method on this field
    click(At(15, 15));
    EXPECT_FALSE(input.imeRequested());
    click(At(15, 45));
    const Rect r = box->GetRect();
    ASSERT_FALSE(host.rects.empty());
    EXPECT_EQ(host.rects.back(), (std::vector<int>{r.x, r.y, r.w, r.h}));
    EXPECT_EQ(r.y, 40);
    EXPECT_TRUE(input.imeRequested());
}

namespace {
// The server clock the expiry sweep reads.
class SweepClock : public WorldNoticeSink {
public:
    int32_t GetServerSeconds() override { return 5000; }
};
}  // namespace

TEST_F(DispatchTest, ATimedLockRunningOutRefreshesTheBags) {
    SweepClock clock;
    SetWorldNoticeSink(&clock);
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    CItem* sword = g_pItemMgr->GetContainer(3)->SetAt(2, 1002, kItemBag, 1);
    ASSERT_NE(sword, nullptr);
    bytes::StoreLe32(sword->MutableAttribs() + itemattr::kEquipExpiry, 4990u);
    Run("fired = ''");
    g_pItemMgr->TickExpiry(1000);
    EXPECT_EQ(Global("fired"), "45(1,0)");
    EXPECT_EQ(Log().find("RefreshItemSlot not available"), std::string::npos);
    SetWorldNoticeSink(nullptr);
}

// A new keyboard layout marks the focused field with whether an input method
// now composes: the field's next focus asks for it and moves the candidate area.
TEST_F(DispatchTest, AnInputLanguageChangeMarksTheFocusedField) {
    RectHost host;
    InputMgr input(&host);
    auto click = [](intptr_t at) {
        DispatchGameEvent(kWmLButtonDown, 0, at);
        DispatchGameEvent(kWmLButtonUp, 0, at);
    };
    WIDGET* box = FindUiWidget("UI.entry.btnpanel.account");
    ASSERT_NE(box, nullptr);
    for (const char* ime : {"pinyin", ""}) {
        SCOPED_TRACE(ime);
        click(At(15, 45));
        ASSERT_EQ(GetUiFocus(), box);
        host.ime = ime;
        host.rects.clear();
        input.OnWindowMessage(WM_INPUTLANGCHANGE, 134, 0x0804);
        click(At(15, 15));
        click(At(15, 45));
        EXPECT_EQ(input.imeRequested(), *ime != 0);
        EXPECT_EQ(host.rects.size(), *ime ? 1u : 0u);
    }
    EXPECT_NE(Log().find("Toggle IME: pinyin"), std::string::npos);
}

TEST_F(DispatchTest, AnUnknownIdReachesOnlyTheRoot) {
    EXPECT_EQ(DispatchGameEvent(135, 1, 2), 0);
    EXPECT_EQ(Global("fired"), "");
    // The root answers whether a widget holds the input capture.
    GetUiRoot()->SetCapture(FindUiWidget("UI.entry.btnpanel.pwdedit"));
    EXPECT_EQ(DispatchGameEvent(135, 1, 2), 1);
    GetUiRoot()->SetCapture(nullptr);
    EXPECT_EQ(Global("fired"), "");
}

TEST_F(DispatchTest, HidingTheBoxForgetsItsCode) {
    data->ShowMessageBox(107, nullptr, 0);
    EXPECT_EQ(data->messageBoxCode(), 107);
    // The integer form carries no text: refused, the box stays.
    DispatchGameEvent(1125, kHideBox, 0);
    EXPECT_EQ(data->messageBoxCode(), 107);
    DispatchGameEvent(1125, GameEventArgs::Ints(kHideBox));
    EXPECT_EQ(data->messageBoxCode(), -1);
    // An answer after the hide does nothing: the quit question is gone.
    SetGameState(kStateLoginPage);
    data->OnMessageBoxAnswer(1);
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(DispatchTest, RaisedUiEventsKeepNumbersAsNumbers) {
    Run("kinds = '' UI.children.entry.E46 = function(x) kinds = kinds .. type(x) .. ':' .. tostring(x) .. ';' return 0 end");
    GameEvents().RaiseUiEvent(46, "1");
    GameEvents().RaiseUiEvent(46, "it's");
    GameEvents().RaiseUiEvent(46, "");
    EXPECT_EQ(Global("kinds"), "number:1;string:it's;string:;");
}

}  // namespace
}  // namespace apitest
