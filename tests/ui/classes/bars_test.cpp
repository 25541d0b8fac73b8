// SCROLLBAR and PROGRESSBAR: thumb size and place, paging, range changes,
// the owner's notifications; the progress layer's delayed fall.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/bars.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

const char* const kBars = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        sb = { type = "SCROLLBAR", rect = {100, 0, 20, 300}, style = 2, extendstyle = 0x21, pagesize = 50,
          OnValueChange = function(p) changes = (changes or '') .. p .. ';' end,
          children = { thumb = { type = "BUTTON", rect = {100, 0, 20, 20}, style = 0x400 } } },
        shy = { type = "SCROLLBAR", rect = {400, 0, 20, 300}, style = 2, extendstyle = 0x10,
          OnSelfShow = function() shyShows = (shyShows or 0) + 1 end,
          OnSelfHide = function() shyHides = (shyHides or 0) + 1 end,
          children = { knob = { type = "BUTTON", rect = {400, 0, 20, 20}, style = 0x400,
            OnSelfShow = function() knobShows = (knobShows or 0) + 1 end } } },
        pb = { type = "PROGRESSBAR", rect = {200, 0, 100, 10}, step = 500 },
        pb2 = { type = "PROGRESSBAR", rect = {200, 20, 100, 10}, range = {0, 100}, step = 10, pos = 100 },
      } } }
)";

class BarsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kBars));
        ShowScreen("main");
    }
    SCROLLBAR* Bar() { return static_cast<SCROLLBAR*>(Find("UI.main.sb")); }
};

struct Owner : WIDGET {
    std::vector<std::pair<int, int>> notes;
    int Notify(int code, intptr_t a, intptr_t) override {
        notes.push_back({code, static_cast<int>(a)});
        return 1;
    }
};

TEST_F(BarsTest, ThumbFollowsRangeAndPosition) {
    SCROLLBAR* sb = Bar();
    WIDGET* thumb = Find("UI.main.sb.thumb");
    struct Case {
        int min, max, pos;
        int thumbH, thumbY;
    } cases[] = {
        {-200, 0, 0, 100, 0},
        {-200, 0, -200, 100, 200},
        {-200, 0, -100, 100, 100},
        {-1000, 0, 0, 8, 0},
    };
    for (const Case& c : cases) {
        sb->SetRange(c.min, c.max);
        sb->SetPosition(c.pos, false);
        EXPECT_EQ(c.thumbH, thumb->GetRect().h) << c.min << " " << c.pos;
        EXPECT_EQ(c.thumbY, thumb->GetRect().y) << c.min << " " << c.pos;
    }
    // An empty range disables the bar and keeps the previous one.
    sb->SetRange(5, 5);
    EXPECT_FALSE(sb->IsEnabled());
    EXPECT_EQ(-1000, sb->MinValue());
    sb->SetRange(-200, 0);
    EXPECT_TRUE(sb->IsEnabled());
}

// Showing plays a sound, starts effects and tells the scripts: the thumb and
// a bar that follows its range are shown or hidden only when that changes.
TEST_F(BarsTest, ShownOnlyOnAChange) {
    auto* shy = static_cast<SCROLLBAR*>(Find("UI.main.shy"));
    WIDGET* knob = Find("UI.main.shy.knob");
    auto soundsOf = [this](WIDGET* w, int index) {
        int n = 0;
        for (const HookCall& c : HookCalls(kHookSound)) n += c.widget == w && c.ints.size() >= 3 && c.ints[2] == index;
        return n;
    };
    knob->Show(false);
    Run("knobShows = 0");
    hookCalls_.clear();
    for (int i = 0; i < 100; ++i) shy->Update(0.016);
    EXPECT_EQ("1", Global("knobShows"));
    EXPECT_EQ(1, soundsOf(knob, 4));
    EXPECT_TRUE(knob->HasVisibleStyle());

    // A relayout sets the same range again and again.
    shy->SetRange(0, 0);
    Run("shyShows = 0 shyHides = 0");
    hookCalls_.clear();
    for (int i = 0; i < 10; ++i) shy->SetRange(0, 100 + i);
    EXPECT_EQ("1", Global("shyShows"));
    EXPECT_EQ(1, soundsOf(shy, 4));
    for (int i = 0; i < 10; ++i) shy->SetRange(3, 3);
    EXPECT_EQ("1", Global("shyHides"));
    EXPECT_EQ(1, soundsOf(shy, 5));
    EXPECT_FALSE(shy->HasVisibleStyle());
}

TEST_F(BarsTest, OwnerNotificationsPagingAndWheel) {
    SCROLLBAR* sb = Bar();
    auto* owner = new Owner;
    Find("UI.main")->AddChild(owner);
    owner->Release();
    sb->SetRelation(kRelBuddy, 0, "", owner);
    sb->SetRange(-200, 0);
    sb->SetPosition(0, false);
    owner->notes.clear();
    sb->SetPosition(-20, false);  // the owner mirroring its own scrolling: silent
    EXPECT_TRUE(owner->notes.empty());
    EXPECT_EQ("nil", Global("changes"));
    sb->SetPosition(0, false);

    // Press and hold in the track below the thumb: one page now, then one per frame after 0.4 s.
    UiRootInput(kLeftDown, 0, Point(110, 250));
    EXPECT_EQ(-50, sb->Position());
    for (int i = 0; i < 4; ++i) UpdateUiTree(0.1);
    EXPECT_EQ(-50, sb->Position());
    UpdateUiTree(0.1);
    EXPECT_EQ(-100, sb->Position());
    for (int i = 0; i < 5; ++i) UpdateUiTree(0.1);
    EXPECT_EQ(-200, sb->Position());  // it stops at the end of the range
    UiRootInput(kLeftUp, 0, Point(110, 250));
    ASSERT_FALSE(owner->notes.empty());
    EXPECT_EQ(3, owner->notes.back().first);
    EXPECT_EQ("-50;-100;-150;-200;-200;-200;-200;", Global("changes"));

    // The wheel steps toward the top of the content for a positive delta.
    sb->HandleMessage(kMsgWheel, static_cast<intptr_t>(120) << 16, 0);
    EXPECT_EQ(-200 + sb->mousedelta_, sb->Position());
}

TEST_F(BarsTest, ProgressLayerFallsAfterDelay) {
    auto* pb = static_cast<PROGRESSBAR*>(Find("UI.main.pb"));
    EXPECT_EQ(1, pb->step_);  // "step" larger than the range
    auto* p2 = static_cast<PROGRESSBAR*>(Find("UI.main.pb2"));
    p2->SetProperty(PropValue(10, 0, 100, nullptr));
    EXPECT_EQ(100, p2->shown_);
    p2->SetProperty(PropValue(19, 0, 40, nullptr));
    EXPECT_EQ(40, p2->pos_);
    std::vector<int> shown;
    for (int i = 0; i < 10; ++i) {
        p2->Update(0.05);
        shown.push_back(p2->shown_);
    }
    // 0.2 s of delay (four 0.05 s frames, the fifth ends it), then 10 per frame.
    EXPECT_EQ((std::vector<int>{100, 100, 100, 100, 100, 90, 80, 70, 60, 50}), shown);

    struct Case {
        int id;
        double value;
        int pos;
    } sets[] = {{19, -5, 0}, {19, 500, 100}, {10, 30, 30}};
    for (const Case& c : sets) {
        p2->SetProperty(PropValue(c.id, 0, c.value, nullptr));
        EXPECT_EQ(c.pos, p2->pos_) << c.value;
    }
    EXPECT_EQ(30, p2->shown_);
    p2->SetProperty(PropValue(10, 0, 95, nullptr));
    p2->Notify(2, 4, 0);  // 105 would leave the range
    EXPECT_EQ(95, p2->pos_);
    p2->Notify(2, 0, 0);
    EXPECT_EQ(85, p2->pos_);

    // An empty range draws no bar.
    p2->SetProperty(PropValue(12, 0, 0, nullptr));
    p2->SetProperty(PropValue(11, 0, 0, nullptr));
    EXPECT_EQ(0, p2->BarRect(50).w);
}

}  // namespace
}  // namespace uitest
