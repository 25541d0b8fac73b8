// The battlefield with the fake clock: the status and its lines, the queue
// and ready clocks, the fight phases and the PK mode saved once per fight,
// the revive countdown, the information list and the honour exchange with
// the clamps of hostile counts.
#include "tests/features/social/arena_fixture.h"
#include "features/social/fm_activity.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/world_features.h"

namespace arenatest {
namespace {

class BattlefieldTest : public ArenaTest {
protected:
    void Sub(int sub, int byte1 = 0, int32_t value = 0) {
        Body b(6);
        b.U8(0, sub).U8(1, byte1).I32(2, value);
        Send(107, b);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& l : events.lines) out.push_back(l.text);
        return out;
    }
    std::vector<std::string> Team() const { return Fired(kUiOnTeamDismissed); }
};

TEST_F(BattlefieldTest, QueueTextsAndTheQueueLines) {
    Sub(5);
    EXPECT_EQ(battle->status(), kBattleQueued);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "您已进入排队状态，请点击屏幕右上角管理按钮进行操作");
    // Binding the names set status 0 first.
    EXPECT_EQ(Team(), (std::vector<std::string>{"0", "1"}));
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {{5000, "您已经等待了0:05"}, {70000, "您已经等待了1:15"}};
    for (const auto& c : cases) {
        hub.Tick(c.ms);
        EXPECT_EQ(battle->GetBattleStatusText(), c.text);
    }
    std::string tip;
    EXPECT_TRUE(hub.GetTypeText(166, 0, tip));
    EXPECT_EQ(tip, "您已经等待了1:15");
    Sub(5);
    EXPECT_EQ(Lines().back(), "您已经重新进入排队状态");
    EXPECT_EQ(battle->queueWaitMs(), 0);
}

TEST_F(BattlefieldTest, ReadyFallsBackToTheQueueAfterAMinute) {
    Sub(0, 0, 7);
    EXPECT_EQ(battle->status(), kBattleReady);
    EXPECT_EQ(battle->battlefieldId(), 7);
    EXPECT_EQ(Fired(kUiOnBattleFieldReady), std::vector<std::string>{"1"});
    hub.Tick(59999);
    EXPECT_EQ(battle->status(), kBattleReady);
    hub.Tick(1);
    EXPECT_EQ(battle->status(), kBattleQueued);
    EXPECT_EQ(battle->prevStatus(), kBattleReady);
    EXPECT_EQ(Lines().back(), "等待超过1分钟，您已经重新进入排队状态");
    EXPECT_EQ(battle->queueWaitMs(), 0);
    EXPECT_EQ(battle->readyWaitMs(), -1);
}

// A frame step past 2^31 ms (a clock that jumped) runs the clocks to their
// end rather than stopping them.
TEST_F(BattlefieldTest, HugeFrameStepsRunTheClocks) {
    for (uint32_t step : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(step);
        Sub(0, 0, 7);
        ASSERT_EQ(battle->status(), kBattleReady);
        hub.Tick(step);
        EXPECT_EQ(battle->status(), kBattleQueued);
        EXPECT_EQ(battle->readyWaitMs(), -1);
        hub.Tick(step);
        EXPECT_EQ(battle->queueWaitMs(), 86400000) << "the queue clock stops at a day";
    }
}

TEST_F(BattlefieldTest, LeaveQueueAndEnterRequestsByStatus) {
    Sub(5);
    Run("LeaveQue()");
    Sub(0, 0, 42);
    Run("LeaveQue()");
    ASSERT_EQ(Reqs(107).size(), 2u);
    EXPECT_EQ(Reqs(107)[0].U8(1), 0);
    EXPECT_EQ(Reqs(107)[0].I32(2), 0);
    EXPECT_EQ(Reqs(107)[1].U8(1), 1);
    EXPECT_EQ(Reqs(107)[1].I32(2), 42);
    Clear();
    Run("EnterBattle() EscapeBattle() LeaveBattle()");  // escape and leave do nothing outside 4 and 5
    ASSERT_EQ(Reqs(107).size(), 1u);
    EXPECT_EQ(Reqs(107)[0].U8(0), 0);
    EXPECT_EQ(Reqs(107)[0].I32(2), 42);
    EXPECT_EQ(battle->status(), kBattleEntering);
    // Leave-queue results.
    Sub(1, 1);
    EXPECT_EQ(battle->status(), kBattleEntering);
    EXPECT_EQ(Lines().back(), "对不起，您不是队长，无法离开等待队列！");
    Sub(1, 2);
    EXPECT_EQ(battle->status(), kBattleNone);
    const struct {
        int status;
        int deque, inBattle;
    } table[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 1}, {5, 0, 0}};
    for (const auto& t : table) {
        battle->SetBattleStatus(t.status);
        EXPECT_EQ(Num("IsInBattleDeque()"), t.deque) << t.status;
        EXPECT_EQ(Num("IsInBattle()"), t.inBattle) << t.status;
        EXPECT_EQ(Features().HasBattleStatus(), t.status != 0);
    }
}

TEST_F(BattlefieldTest, ThePkModeIsSavedAndRestoredOncePerFight) {
    pk.mode = 1;
    Sub(3, 1);
    EXPECT_EQ(battle->status(), kBattleFighting);
    EXPECT_TRUE(Features().IsInBattleFight());
    EXPECT_EQ(pk.changes, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(Features().GetSavedPkMode(), 1);
    // Phase 1 again changes nothing: the saved mode stays the player's own.
    Sub(3, 1);
    EXPECT_EQ(pk.changes.size(), 1u);
    EXPECT_EQ(Features().GetSavedPkMode(), 1);
    // Phase 3 ends the fight without the line and brings the mode back.
    events.lines.clear();
    Sub(3, 3);
    EXPECT_EQ(battle->status(), kBattleOver);
    EXPECT_EQ(battle->prevStatus(), kBattleFighting);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(pk.changes.back(), (std::pair<int, bool>{1, true}));
    EXPECT_EQ(Features().GetSavedPkMode(), -1);
    Sub(3, 2);  // no fight: nothing
    EXPECT_EQ(pk.changes.size(), 2u);
    // Phase 2 of a second fight has its line.
    Sub(3, 1);
    Sub(3, 2);
    EXPECT_EQ(Lines().back(), "请关闭对话框，离开战场！");
    EXPECT_EQ(pk.changes.size(), 4u);
    Run("LeaveBattle()");
    EXPECT_EQ(battle->status(), kBattleNone);
    ASSERT_EQ(Reqs(107).size(), 1u);
    EXPECT_EQ(Reqs(107)[0].U8(0), 2);
    EXPECT_EQ(Reqs(107)[0].U8(1), 1);
}

TEST_F(BattlefieldTest, AFirstMapEntryStartsClearOfTheLastCharactersFight) {
    // A fight left without its end (the connection lost) keeps its saved mode
    // and the good picked; the next character's first entry drops both.
    pk.mode = 1;
    Sub(3, 1);
    Run("SelectFieldExchgItem(1)");
    ASSERT_EQ(Features().GetSavedPkMode(), 1);
    ASSERT_EQ(battle->selectedOffer(), 1);
    const std::vector<uint8_t> record(64);
    MessageFeatures().LoadEntryModule(WorldMessageFeatures::EntryModule::FightTeam, record.data(), 64);
    EXPECT_EQ(Features().GetSavedPkMode(), 1);  // another module's part
    MessageFeatures().LoadEntryModule(WorldMessageFeatures::EntryModule::FieldBattle, record.data(), 64);
    EXPECT_EQ(Features().GetSavedPkMode(), -1);
    EXPECT_EQ(battle->selectedOffer(), -1);
    // Nothing of it changes the status or tells the page.
    EXPECT_EQ(battle->status(), kBattleFighting);
    Clear();
    Run("BattleExchange()");
    EXPECT_TRUE(Reqs(111).empty());
}

TEST_F(BattlefieldTest, ReviveCountdownRunsOverADeadPlayerUntilTheNextMap) {
    me->SetLifeState(kLifeDead);
    MessageFeatures().StartReviveCountdown();
    EXPECT_EQ(battle->ReviveText(), "复活倒计时：30秒");
    hub.Tick(29001);
    EXPECT_EQ(battle->ReviveText(), "复活倒计时：0秒");
    hub.Tick(999);
    EXPECT_EQ(battle->ReviveText(), "复活倒计时：0秒");
    hub.Tick(1);
    EXPECT_EQ(battle->ReviveText(), "");
    MessageFeatures().StartReviveCountdown();
    me->SetLifeState(kLifeAlive);
    EXPECT_EQ(battle->ReviveText(), "");
    me->SetLifeState(kLifeDead);
    MessageFeatures().OnBattleMapEnter(-3, 1500);
    EXPECT_EQ(battle->ReviveText(), "");
    EXPECT_EQ(Features().GetBattleCamp(), -3);
    EXPECT_EQ(Num("GetBattleHonor()"), 1500);
    // The honour points answer through the family activity's points group.
    hub.Add(std::make_unique<FmActivity>());
    EXPECT_EQ(Features().GetHonourPoints(), 1500);
    EXPECT_EQ(Fired(kUiOnBattleFieldEntered).size(), 1u);
    me->SetLifeState(kLifeAlive);
}

TEST_F(BattlefieldTest, InformationListOnlyInTheFightAndClamped) {
    Body info(2 + 45 * 2);
    info.U8(0, 4).U8(1, 100).Text(2, "甲").U8(34, 7).U16(35, 3).U16(37, 4).I32(39, 5).I32(43, 80).Text(47, "乙");
    Send(107, info);
    EXPECT_TRUE(battle->fieldInfo().empty());
    Sub(3, 1);
    Send(107, info);
    ASSERT_EQ(battle->fieldInfo().size(), 2u);
    EXPECT_EQ(Fired(kUiOnBattleFieldInfo).back(), "0,2");
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(165, 0, row));
    EXPECT_STREQ(row.text[0], "甲");
    EXPECT_EQ(row.number[0], 7);
    EXPECT_EQ(row.number[1], 80);
    EXPECT_EQ(row.number[4], 5);
    EXPECT_EQ(battle->GetBattleFieldAt(-1), nullptr);
    EXPECT_EQ(battle->GetBattleFieldAt(2), nullptr);
    info.U8(1, 0x80);  // a negative count means none
    Send(107, info);
    EXPECT_TRUE(battle->fieldInfo().empty());
    // The mark value goes to the main player's bar.
    Sub(6, 1, 9);
    EXPECT_EQ(me->priestBlessingLevel, 9);
    Sub(6, 2, 9);
    EXPECT_EQ(me->priestBlessingLevel, 0);
}

TEST_F(BattlefieldTest, HonourExchangeFillsContainer35AndBuysTheSlotsItemAtSendingTime) {
    Body offers(5 + 73 * 2);
    offers.I32(0, 900).U8(4, 120);
    offers.I32(5, 3001).I32(9, 50).U8(13, 0);
    offers.I32(5 + 73, 4001).I32(9 + 73, 70).U8(13 + 73, 3);
    Send(111, offers);
    CItemContainer& c = C(35);
    ASSERT_NE(c.GetAt(0), nullptr);
    EXPECT_EQ(c.GetAt(0)->id, 3001);
    EXPECT_EQ(c.GetAt(0)->ownPrice, 50);
    ASSERT_NE(c.GetAt(1), nullptr);
    EXPECT_EQ(c.GetAt(1)->id, 3385);
    EXPECT_EQ(c.GetAt(1)->goodsKind, 3);
    EXPECT_EQ(c.GetAt(2), nullptr);
    EXPECT_EQ(data_->npcInteract().npcId, 900);
    EXPECT_EQ(data_->npcInteract().state, 3);
    EXPECT_EQ(data_->npcInteract().param, 34);
    EXPECT_EQ(Fired(kUiOnHonourExchange).back(), "2,'飓风','',0");
    Run("BattleExchange()");
    EXPECT_TRUE(Reqs(111).empty());  // nothing picked
    Run("SelectFieldExchgItem(1.7)");
    EXPECT_EQ(battle->selectedOffer(), 1);
    // The list changes after the pick: the item in the slot now is bought.
    offers.I32(5 + 73, 5005).U8(13 + 73, 1);
    Send(111, offers);
    Run("BattleExchange()");
    ASSERT_EQ(Reqs(111).size(), 1u);
    const ArenaReq r = Reqs(111)[0];
    EXPECT_EQ(r.U8(0), 1);
    EXPECT_EQ(r.I32(1), 900);
    EXPECT_EQ(r.U8(5), 1);
    EXPECT_EQ(r.U8(6), 1);
    EXPECT_EQ(r.I32(8), 5005);
    EXPECT_EQ(r.I32(12), 1);
    Run("BattleCancelExchange()");
    EXPECT_EQ(data_->npcInteract().state, 0);
    ASSERT_EQ(Reqs(111).size(), 2u);
    EXPECT_EQ(Reqs(111)[1].I32(1), 900);
    // A negative count empties the goods.
    offers.U8(4, 0xF0);
    Send(111, offers);
    EXPECT_EQ(c.GetAt(0), nullptr);
}

}  // namespace
}  // namespace arenatest
