// The social modules behind the real dispatcher, script host and game data:
// the healer's question, divination and the boss and bulb dialogs, each
// from the message body to the request that leaves.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstring>
#include <string>
#include <vector>

#include "features/base/feature_modules.h"
#include "features/social/boss_funcs.h"
#include "features/social/divination.h"
#include "features/social/lottery_draw.h"
#include "features/social/probe_quiz.h"
#include "net/requests/request_writer.h"
#include "ov_cs_layout.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/item/item_mgr.h"

namespace {

using worldmsg::Body;

using socialtest::Sent;


// Fixture that feeds message bodies to the dispatcher and lets a test look at both ends: what the
// modules and scripts hold afterwards, and the requests collected in sent. SetUp installs the hub,
// registers its script names and then starts watching requests; TearDown stops the watching before
// anything else is taken down.
class SocialMsgs : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServerMessageRegistry();
        probe = new ProbeQuiz();
        divination = new Divination();
        boss = new BossFuncs();
        lottery = new LotteryDraw();
        // Ownership moves to the hub here. The raw pointers are kept for looking into the modules
        // and must not be deleted.
        hub.Add(std::unique_ptr<FeatureModule>(probe));
        hub.Add(std::unique_ptr<FeatureModule>(divination));
        hub.Add(std::unique_ptr<FeatureModule>(boss));
        hub.Add(std::unique_ptr<FeatureModule>(lottery));
        hub.Install();
        // A fatal failure here skips the test body, so the host can be used below without another
        // check; TearDown still runs.
        ASSERT_NE(data_->scriptHost(), nullptr);
        hub.RegisterAll(*data_->scriptHost());
        // The bytes are copied, so a test can read a request long after the call that sent it. The
        // position in sent is the order of sending.
        SetRequestObserver([this](int id, const uint8_t* r) { sent.push_back({id, std::vector<uint8_t>(r, r + 256)}); });
    }
    void TearDown() override {
        // The observer captures this, so it goes first: a request sent during the rest of the
        // teardown then no longer reaches the fixture.
        SetRequestObserver(nullptr);
        hub.Uninstall();
        ClearBoxAnswers();
        WorldMsgTest::TearDown();
        ResetServerMessageRegistry();
    }
    double Num(const std::string& expr) { return socialtest::ScriptNumber(*data_->scriptHost(), expr); }
    std::string Str(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }
    // Builds the body of message 42 with all six answer texts filled in, whatever count is
    // claimed. The picture area runs from 18 up to the count at 4114, which makes 4096 bytes.
    // Answer slots lie 4102 bytes apart with the text two bytes in, so the third text is at 4116 +
    // 2 * 4102 + 2 = 12322.
    Body Question(int32_t limit, int kind, int32_t pictureLength, int answers) {
        Body b(ProbeQuiz::kBodySize);
        b.I32(0, 111).I32(4, 222).I32(8, limit).U16(12, kind).I32(14, pictureLength).U16(4114, answers);
        for (int i = 0; i < 6; ++i) b.Text(4116 + i * 4102 + 2, "answer" + std::to_string(i + 1));
        return b;
    }

    FeatureModules hub;
    ProbeQuiz* probe = nullptr;
    Divination* divination = nullptr;
    BossFuncs* boss = nullptr;
    LotteryDraw* lottery = nullptr;
    std::vector<Sent> sent;
};

TEST_F(SocialMsgs, HealerQuestionIsShownCountedDownAndAnswered) {
    Send(42, Question(30, 0, 5000, 7));
    EXPECT_TRUE(events.HasEvent(1339, 0, 0));
    // Seven answers claimed: six exist. A 5000-byte picture: at most 4096.
    EXPECT_EQ(probe->AnswerCount(), 6);
    EXPECT_LE(probe->pictureLength(), ProbeQuiz::kPictureMax);
    EXPECT_EQ(Num("GetProbeInfo().num"), 6);
    // The script's answer list starts at 1, so 6 is the last slot.
    EXPECT_EQ(Str("GetProbeInfo().desc[6]"), "answer6");
    EXPECT_EQ(Str("GetProbeInfo().info"), kProbeInfoText);
    // The limit is in seconds and the step in milliseconds: 30 s less 1000 ms leaves 29, shown
    // with three digits.
    probe->TickProbeTimers(1000);
    EXPECT_EQ(probe->CountdownText(), "倒计时:029");
    data_->scriptHost()->DoString("ConfirmProbe(2, false)");
    EXPECT_TRUE(sent.empty());  // not confirmed
    data_->scriptHost()->DoString("ConfirmProbe(2, true)");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 42);
    // The two numbers from offsets 0 and 4 of the question go back unchanged, and the chosen
    // answer follows at 10.
    EXPECT_EQ(sent[0].I32(0), 111);
    EXPECT_EQ(sent[0].I32(4), 222);
    EXPECT_EQ(sent[0].I32(10), 2);
    // An answer ends the countdown with -1, the same value a timeout leaves.
    EXPECT_EQ(probe->countdown(), -1);
    EXPECT_EQ(probe->CountdownText(), "");
}

TEST_F(SocialMsgs, HealerTimesOutOnceEvenWhenTheCountdownLandsOnZero) {
    Send(42, Question(1, 0, 0, 2));
    probe->TickProbeTimers(1000);  // exactly 0
    // One event showed the question (0), the other reports the timeout (-1). The countdown stands
    // at exactly 0 here, so a test for values below zero would miss this tick.
    EXPECT_EQ(events.CountEvent(1339), 2);
    EXPECT_TRUE(events.HasEvent(1339, -1, 0));
    probe->TickProbeTimers(1000);
    probe->TickProbeTimers(1000);
    EXPECT_EQ(events.CountEvent(1339), 2);
}

// The frame's step is unsigned: the longest one runs the question out once;
// it never turns into time given back.
TEST_F(SocialMsgs, HealerTimesOutOnTheLongestStep) {
    // The steps lie on both sides of the signed limit. Read as a signed 32-bit number 0xFFFFFFFF
    // is -1, and subtracting that would lengthen the countdown by a millisecond.
    for (const uint32_t step : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        // Otherwise the timeout event of the previous step would satisfy the check below.
        events.dispatched.clear();
        Send(42, Question(30, 0, 0, 2));
        probe->Tick(step);
        EXPECT_EQ(probe->countdown(), -1) << step;
        EXPECT_TRUE(events.HasEvent(1339, -1, 0)) << step;
        EXPECT_LE(probe->bannerMs(), 0) << step;
    }
}

TEST_F(SocialMsgs, HealerRefusesWhatTheBodyCannotHold) {
    struct Case {
        int kind;
        int32_t pictureLength;
        int answers;
        int bodySize;
        bool shown;
        int expectedAnswers;
    } cases[] = {
        {5, 10, 2, ProbeQuiz::kBodySize, false, 0},  // kind 5: ignored
        {0, -1, 2, ProbeQuiz::kBodySize, true, 2},   // negative picture length: no picture
        {0, 4096, -3, ProbeQuiz::kBodySize, true, 0},
        {0, 4096, 6, 4200, true, 1},  // a short body holds one answer
        {0, 100000, 6, 20, true, 0},  // the picture is cut to the bytes present
    };
    // The first answer slot starts at 4116 and the second at 8218, so a 4200-byte body reaches
    // only the first. A 20-byte body ends before the answer count at 4114, which gives 0 answers,
    // and holds 20 - 18 = 2 picture bytes.
    for (const Case& c : cases) {
        events.dispatched.clear();
        Body b = Question(10, c.kind, c.pictureLength, c.answers);
        // Cut after the fields are written, so the header still claims more than the body holds.
        b.Resize(c.bodySize);
        Send(42, b);
        EXPECT_EQ(events.HasEvent(1339, 0, 0), c.shown) << c.pictureLength;
        if (c.shown) {
            EXPECT_EQ(probe->AnswerCount(), c.expectedAnswers) << c.bodySize;
        }
        EXPECT_GE(probe->pictureLength(), 0);
        EXPECT_LE(probe->pictureLength(), std::max(0, c.bodySize - 18));
    }
}

TEST_F(SocialMsgs, EnteringTheWorldClearsTheCountdown) {
    Send(42, Question(30, 0, 0, 1));
    EXPECT_GT(probe->countdown(), 0);
    Modules().OnEnterWorld();
    // Entering the world leaves 0, not the -1 of an answered or expired question.
    EXPECT_EQ(probe->countdown(), 0);
}

TEST_F(SocialMsgs, DivinationShowsTheDialogAndTheResultThroughTypedCalls) {
    ASSERT_EQ(data_->scriptHost()->DoString(
                  "UI = UI or {} UI.children = UI.children or {} UI.children.gameui = UI.children.gameui or {}\n"
                  "UI.children.gameui.OnShowDivinedlg = function(k) shown = k end\n"
                  "UI.children.gameui.SetDivineRes = function(r, k) res = r * 100 + k end"),
              0);
    Send(90, Body(2).U8(0, 10).U8(1, 2));
    EXPECT_EQ(Num("shown"), 2);
    // This body carries just the result, 7. The 2 in 7 * 100 + 2 = 702 is the kind remembered from
    // the message before, so the order of the two sends matters.
    Send(90, Body(5).U8(0, 11).I32(1, 7));
    EXPECT_EQ(Num("res"), 702);
    data_->scriptHost()->DoString("BeginDivine()");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 90);
    EXPECT_EQ(sent[0].rec[0], 11);
    EXPECT_EQ(sent[0].rec[1], 0);
}

TEST_F(SocialMsgs, DivinationReadsTheTableAndFoldsPercents) {
    // The demo table's fifth fortune holds "10%%".
    EXPECT_EQ(Num("GetDivineResult(4).lucky"), 1);
    // The argument counts from 0, so 4 is the fifth row, and its doubled percent sign comes out
    // single.
    EXPECT_EQ(Str("GetDivineResult(4).luckyinfo"), "下下签：十成运气只剩10%，出门当心。");
    EXPECT_EQ(Num("GetDivineResult(0).lucky"), 5);
    // Outside the table: the fallback.
    EXPECT_EQ(Num("GetDivineResult(99).lucky"), 1);
    EXPECT_EQ(Str("GetDivineResult(-1).luckyinfo"), "异常");
}

TEST_F(SocialMsgs, BossInvitationAsksAndAnswersWithBothNames) {
    Send(90, Body(40).U8(0, 15).U8(1, 2).Text(2, "Inviter").I32(34, 300));
    EXPECT_EQ(data_->messageBoxCode(), 2);
    EXPECT_EQ(data_->messageBoxSubKind(), 21);
    // The inviter rides with the box into its answer.
    data_->OnMessageBoxAnswer(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 90);
    EXPECT_EQ(sent[0].rec[0], 15);
    EXPECT_EQ(sent[0].rec[1], 3);
    EXPECT_EQ(sent[0].rec[2], 1);
    // Each name has a 32-byte field, the player's at 3 and the inviter's at 35.
    EXPECT_EQ(sent[0].Text(3), "Hero");
    EXPECT_EQ(sent[0].Text(35), "Inviter");
}

TEST_F(SocialMsgs, BossAndBulbRequests) {
    data_->scriptHost()->DoString("BeatBossConfirm(2, 500) BeatBossConfirm(7, 1) GambleBulbChoose(0, 5) "
                                  "GambleBulbChoose(3, 9) GambleBulbChoose(4, 99) GambleBulbChoose(-1, 99) "
                                  "GambleBulbConfirm() ExitBeatBoss()");
    // Eight calls make four requests, because choosing a bulb sends nothing by itself. The confirm
    // carries the choices, choice i at 2 + 4 * i: index 0 lands at 2 and index 3 at 14.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(std::vector<int>(sent[0].rec.begin(), sent[0].rec.begin() + 3), (std::vector<int>{15, 1, 2}));
    EXPECT_EQ(sent[0].I32(3), 500);
    EXPECT_EQ(sent[1].rec[2], 0);  // a kind other than 1 or 2 goes as 0
    EXPECT_EQ(sent[2].rec[0], 16);
    EXPECT_EQ(sent[2].rec[1], 1);
    EXPECT_EQ(sent[2].I32(2), 5);
    EXPECT_EQ(sent[2].I32(14), 9);
    EXPECT_EQ(std::vector<int>(sent[3].rec.begin(), sent[3].rec.begin() + 2), (std::vector<int>{15, 7}));
    // The diamond balance comes with the item changes (code 36).
    Body changes(ov_cs::SvrItemChanges::kSize);
    changes.U8(1, 1).U8(ov_cs::SvrItemChanges::records, 36).I32(ov_cs::SvrItemChanges::records + 1, 4242);
    Send(23, changes);
    EXPECT_EQ(Num("GetDiamond()"), 4242);
}

TEST_F(SocialMsgs, BossAndBulbMessagesCallTheirScriptsWithTheFieldsInOrder) {
    ASSERT_EQ(data_->scriptHost()->DoString(
                  "function UpdateFistBossDlg(a, b, c, d, e) got = a..','..b..','..c..','..d..','..e end\n"
                  "function showbossdlg() got = 'show' end\n"
                  "function update_gamble_bulb_dlg(a, b, c) got = a..','..b..','..c end\n"
                  "function on_show_bulb_dlg(a, b, c, d, e, f) got = a..','..b..','..c..','..d..','..e..','..f end"),
              0);
    // Body byte 0 is the sub-type; the module's offsets count from byte 1.
    struct Case {
        // Single bytes reach the script as signed numbers: -3 is stored as 253 and has to come
        // back as -3.
        Body body;
        // The text left in got; "none" is planted before each send and survives when no script
        // function runs.
        const char* expected;
    } cases[] = {
        {Body(16).U8(0, 15).U8(1, 8).U8(2, -3).I32(3, 100000).I32(7, -7).I32(11, 3).U8(15, 127), "-3,100000,-7,3,127"},
        {Body(2).U8(0, 15).U8(1, 9), "show"},
        {Body(16).U8(0, 15).U8(1, 5).U8(2, 1), "none"},  // no such action
        {Body(8).U8(0, 16).U8(1, 2).U8(2, -1).U8(3, 4).I32(4, 65536), "-1,4,65536"},
        {Body(11).U8(0, 16).U8(1, 3).I32(2, 9).U8(6, 1).U8(7, 2).U8(8, 3).U8(9, -4).U8(10, 5), "9,1,2,3,-4,5"},
        {Body(6).U8(0, 16).U8(1, 3).I32(2, 9), "9,0,0,0,0,0"},  // what the body lacks reads as 0
        {Body(8).U8(0, 16).U8(1, 1), "none"},
    };
    for (Case& c : cases) {
        data_->scriptHost()->DoString("got = 'none'");
        Send(90, c.body);
        EXPECT_EQ(Str("got"), c.expected);
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(SocialMsgs, LotteryTipsFollowTheWheelAtRest) {
    // 24 frames over 12 prize slots make two frames a slot.
    lottery->InitFrames(24, 24);
    // At rest on frame 0, slot 1 shows prize 1 and slot 12 prize 12.
    EXPECT_EQ(Str("LotteryDraw_GetObjTip(1)"), "金币一千");
    EXPECT_EQ(Str("LotteryDraw_GetObjTip(12)"), "再来一次");
    lottery->StartTurn();
    EXPECT_EQ(Str("LotteryDraw_GetObjTip(1)"), "");  // no tips while it turns
    // Stopped after 930 ms the wheel rests on frame 28 (22.32 frames, and 6
    // while it slows down), two slots on.
    const uint32_t t0 = lottery->startTick();
    // 930 ms at 24 frames a second is 930 * 24 / 1000 = 22.32 frames. Times are counted from the
    // wheel's own start tick, so the real clock does not matter.
    lottery->StopTurn(t0 + 930);
    lottery->SetResult(1);
    // Draws in 20 ms steps until the wheel rests. The 60 s bound keeps a wheel that never stops
    // from hanging the test; the assert below then fails.
    for (uint32_t now = t0 + 930; lottery->turning() && now < t0 + 60000; now += 20) lottery->Draw(0, 0, now);
    ASSERT_FALSE(lottery->turning());
    ASSERT_EQ(lottery->wheelFrame() % 24, 4);
    EXPECT_EQ(Str("LotteryDraw_GetObjTip(12)"), "经验丹");  // ((4 / 2) + 11) mod 12 + 1 = 2
    EXPECT_EQ(Str("LotteryDraw_GetObjTip(1)"), "钻石十颗");
    EXPECT_EQ(Str("LotteryDraw_GetObjTip(-20)"), "");
}

}  // namespace

