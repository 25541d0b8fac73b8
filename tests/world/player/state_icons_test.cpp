// The state icons over the demo ov_exceptdesc.bin: the bar's order, rows,
// scroll events and tooltips, the own special icons and the target's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ui_event_record.h"
#include "tests/world/support/world_fixture.h"
#include "uires/ui_event_ids.h"
#include "world/player/state_icons.h"

namespace {

using namespace stateicons;

// Demo states: 1005 buff, 1006 debuff, 1007 enhancement, 1008 and 1009 the
// special kinds (1009 level 1 hidden from profession 1).
constexpr int kPower = 5, kWeak = 6, kSharp = 7, kGuard = 8, kRage = 9;

class StateIcons : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        UseGameFiles({"resbin/ov_exceptdesc.bin"});
    }
    void Set(int index, int kind, int level, int32_t duration, int32_t elapsed = 0) {
        RPGStateSlot* s = table.GetSlot(index);
        s->kind = kind;
        s->level = level;
        s->duration = duration;
        s->elapsed = elapsed;
    }
    // The page gets both values as numbers.
    std::vector<std::string> Events(int index) const { return fired.Of(index); }
    std::vector<int> Order(const StateIconBar& bar) const {
        std::vector<int> out;
        for (int i = 0; i < bar.iconCount(); ++i) out.push_back(bar.IconAt(i)->stateIndex);
        return out;
    }
    CRPGStateTable table;
    UiEventRecord fired;
};

TEST_F(StateIcons, BuffEnhancementDebuffOrderWithTheBlessingLast) {
    StateIconBar bar;
    Set(kWeak, 1000 + kWeak, 1, 60000);  // as the state message fills it: the record says debuff
    bar.Update(table, 0);
    Set(kPower, kBuff, 1, 60000);
    bar.Update(table, 2);
    Set(kSharp, kEnhance, 1, 60000);
    Set(kGuard, kOwnSpecial3, 1, 60000);  // not a bar kind
    bar.Update(table, 2);
    EXPECT_EQ(Order(bar), (std::vector<int>{kPower, kSharp, kWeak, kBlessing}));
    EXPECT_EQ(bar.IconAt(0)->iconNumber, 5001);
    Set(kPower, kBuff, 1, 0);
    bar.Update(table, 0);
    EXPECT_EQ(Order(bar), (std::vector<int>{kSharp, kWeak}));
}

TEST_F(StateIcons, RowsScrollAndReportWhatLiesAboveAndBelow) {
    StateIconBar bar;
    for (int i = 0; i < 20; ++i) Set(20 + i, kBuff, 1, 60000);
    bar.Update(table, 0);
    EXPECT_EQ(Events(kUiOnStateIconMore), std::vector<std::string>{"0,1"});
    bar.ScrollDown();
    bar.Update(table, 0);
    EXPECT_EQ(bar.firstRow(), 1);
    EXPECT_EQ(bar.GetVisibleIcon(0)->stateIndex, 28);
    EXPECT_EQ(bar.GetVisibleIcon(12), nullptr);
    EXPECT_EQ(Events(kUiOnStateIconMore), (std::vector<std::string>{"0,1", "0,0", "1,1"}));
    for (int i = 0; i < 10; ++i) Set(20 + i, kBuff, 1, 0);
    bar.Update(table, 0);
    EXPECT_EQ(bar.firstRow(), 0);
    EXPECT_EQ(Events(kUiOnStateIconMore).back(), "1,0");
    // Up never passes the first row.
    bar.ScrollUp();
    bar.ScrollUp();
    EXPECT_EQ(bar.firstRow(), 0);
    EXPECT_EQ(bar.GetVisibleIcon(0)->stateIndex, 30);
}

// The status boxes (custom kinds 22 and 23) pass a script's index: past
// either end of the bar, or so large that the row offset overflows, none.
TEST_F(StateIcons, AVisibleIconIndexPastTheBarIsNone) {
    StateIconBar bar;
    for (int i = 0; i < 20; ++i) Set(20 + i, kBuff, 1, 60000);
    bar.Update(table, 0);
    bar.ScrollDown();
    bar.Update(table, 0);
    ASSERT_EQ(bar.firstRow(), 1);
    for (int index : {-1, INT32_MIN, 12, 20, INT32_MAX, INT32_MAX - 3})
        EXPECT_EQ(bar.GetVisibleIcon(index), nullptr) << index;
    EXPECT_NE(bar.GetVisibleIcon(11), nullptr);
}

TEST_F(StateIcons, TooltipsCentreTitleAndRemainingTime) {
    struct Case {
        int32_t duration, elapsed;
        const char* remaining;
    };
    const Case cases[] = {{3725000 + 1000, 1000, "剩余时间: 1:02:05"},
                          {65000, 0, "剩余时间: 1:05"},
                          {5000, 0, "剩余时间: 5秒"},
                          {32767000, 5000, "剩余时间: 永久"},
                          {500, 0, ""}};
    for (const Case& c : cases) {
        StateIconBar bar;
        Set(kPower, kBuff, 2, c.duration, c.elapsed);
        bar.Update(table, 0);
        // "力量提升20点" is 12 bytes: the title is not shorter, so no spaces.
        const std::string width12 = std::string(c.remaining).size() < 12
                                        ? std::string((12 - std::string(c.remaining).size()) / 2, ' ')
                                        : std::string();
        EXPECT_EQ(bar.GetTip(0), "/C16增益状态: 力量祝福\n/C11力量提升20点\n/C16" + width12 + c.remaining)
            << c.duration;
    }
    StateIconBar bar;
    Set(kPower, kBuff, 2, 0);
    bar.Update(table, 3);
    EXPECT_EQ(bar.GetTip(0), "/C06" + std::string(7, ' ') + "强化状态: 增加属性\n/C11战场祭司给你施加的3级增益状态，增强部分属性;\n/C06");
    EXPECT_EQ(bar.GetTip(1), "");
}

TEST_F(StateIcons, OwnSpecialStatesRaiseTheirEvents) {
    SpecialStateIcons icons;
    Set(kGuard, kOwnSpecial3, 2, 60000);
    icons.UpdateOwn(table);
    EXPECT_EQ(Events(kUiOnStateIcon), (std::vector<std::string>{"1,1", "3,1"}));
    EXPECT_EQ(icons.own().IconNumberAt(0), 5004);
    Set(50, kOwnSpecial3, 1, 60000);  // a second state of kind 3 (no record: the default icon)
    icons.UpdateOwn(table);
    EXPECT_EQ(Events(kUiOnStateIcon).back(), "3,1");
    EXPECT_EQ(icons.own().IconNumberAt(0), kDefaultIcon);
    // The own icon's number (drawn beside it) is the count of its kind.
    EXPECT_EQ(icons.OwnCount(0), 2);
    EXPECT_EQ(icons.OwnCount(1), 0);
    EXPECT_EQ(icons.OwnCount(2), 0);
    Set(kGuard, kOwnSpecial3, 2, 0);
    Set(50, kOwnSpecial3, 1, 0);
    icons.UpdateOwn(table);
    EXPECT_EQ(Events(kUiOnStateIcon).back(), "1,0");
    EXPECT_EQ(icons.own().used(), 0);
}

TEST_F(StateIcons, TargetStatesByProfessionAndCapacity) {
    struct Case {
        int profession, rageLevel;
        int shown;
    };
    // Profession 6 sees nothing; 1 does not see level 1 of 1009.
    const Case cases[] = {{6, 2, 0}, {1, 1, 1}, {1, 2, 2}, {2, 1, 2}, {11, 2, 0}};
    for (const Case& c : cases) {
        SpecialStateIcons icons;
        Set(kGuard, kOwnSpecial3, 1, 60000);
        Set(kRage, kOwnSpecial4, c.rageLevel, 60000);
        icons.UpdateTarget(table, c.profession);
        EXPECT_EQ(icons.target().used(), c.shown) << c.profession << " " << c.rageLevel;
    }
    StateIconList list(6, kStates);
    DescTable desc;
    desc.Load();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Add(kGuard + (i % 2), 1, desc, kGuard), i);
    EXPECT_EQ(list.Add(kRage, 1, desc, -1), -1);  // full
    EXPECT_EQ(list.Remove(kGuard), 5);
    EXPECT_EQ(list.Remove(kPower), -1);
    EXPECT_TRUE(list.IsPresent(-1));
    EXPECT_EQ(list.GetPosition(5), -1);
    EXPECT_EQ(list.GetSprite(7), nullptr);
}

}  // namespace
