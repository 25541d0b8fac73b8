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
#include "features/social/probe_quiz.h"
#include "net/requests/request_writer.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/item/item_mgr.h"

namespace {

using worldmsg::Body;

using socialtest::Sent;


class SocialMsgs : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        ResetServerMessageRegistry();
        probe = new ProbeQuiz();
        divination = new Divination();
        boss = new BossFuncs();
        hub.Add(std::unique_ptr<FeatureModule>(probe));
        hub.Add(std::unique_ptr<FeatureModule>(divination));
        hub.Add(std::unique_ptr<FeatureModule>(boss));
        hub.Install();
        ASSERT_NE(data_->scriptHost(), nullptr);
        hub.RegisterAll(*data_->scriptHost());
        SetRequestObserver([this](int id, const uint8_t* r) { sent.push_back({id, std::vector<uint8_t>(r, r + 256)}); });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        hub.Uninstall();
        ClearBoxAnswers();
        WorldMsgTest::TearDown();
        ResetServerMessageRegistry();
    }
    double Num(const std::string& expr) { return socialtest::ScriptNumber(*data_->scriptHost(), expr); }
    std::string Str(const std::string& expr) { return socialtest::ScriptText(*data_->scriptHost(), expr); }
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
    std::vector<Sent> sent;
};

TEST_F(SocialMsgs, HealerQuestionIsShownCountedDownAndAnswered) {
    Send(42, Question(30, 0, 5000, 7));
    EXPECT_TRUE(events.HasEvent(1339, 0, 0));
    // Seven answers claimed: six exist. A 5000-byte picture: at most 4096.
    EXPECT_EQ(probe->AnswerCount(), 6);
    EXPECT_LE(probe->pictureLength(), ProbeQuiz::kPictureMax);
    EXPECT_EQ(Num("GetProbeInfo().num"), 6);
    EXPECT_EQ(Str("GetProbeInfo().desc[6]"), "answer6");
    EXPECT_EQ(Str("GetProbeInfo().info"), kProbeInfoText);
    probe->TickProbeTimers(1000);
    EXPECT_EQ(probe->CountdownText(), "倒计时:029");
    data_->scriptHost()->DoString("ConfirmProbe(2, false)");
    EXPECT_TRUE(sent.empty());  // not confirmed
    data_->scriptHost()->DoString("ConfirmProbe(2, true)");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 42);
    EXPECT_EQ(sent[0].I32(0), 111);
    EXPECT_EQ(sent[0].I32(4), 222);
    EXPECT_EQ(sent[0].I32(10), 2);
    EXPECT_EQ(probe->countdown(), -1);
    EXPECT_EQ(probe->CountdownText(), "");
}

TEST_F(SocialMsgs, HealerTimesOutOnceEvenWhenTheCountdownLandsOnZero) {
    Send(42, Question(1, 0, 0, 2));
    probe->TickProbeTimers(1000);  // exactly 0
    EXPECT_EQ(events.CountEvent(1339), 2);
    EXPECT_TRUE(events.HasEvent(1339, -1, 0));
    probe->TickProbeTimers(1000);
    probe->TickProbeTimers(1000);
    EXPECT_EQ(events.CountEvent(1339), 2);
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
    for (const Case& c : cases) {
        events.dispatched.clear();
        Body b = Question(10, c.kind, c.pictureLength, c.answers);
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
    EXPECT_NE(Str("GetDivineResult(4).luckyinfo").find("10%"), std::string::npos);
    EXPECT_EQ(Str("GetDivineResult(4).luckyinfo").find("%%"), std::string::npos);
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
    EXPECT_EQ(sent[0].Text(3), "Hero");
    EXPECT_EQ(sent[0].Text(35), "Inviter");
}

TEST_F(SocialMsgs, BossAndBulbRequests) {
    data_->scriptHost()->DoString("BeatBossConfirm(2, 500) BeatBossConfirm(7, 1) GambleBulbChoose(0, 5) "
                                  "GambleBulbChoose(3, 9) GambleBulbChoose(4, 99) GambleBulbChoose(-1, 99) "
                                  "GambleBulbConfirm() ExitBeatBoss()");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(std::vector<int>(sent[0].rec.begin(), sent[0].rec.begin() + 3), (std::vector<int>{15, 1, 2}));
    EXPECT_EQ(sent[0].I32(3), 500);
    EXPECT_EQ(sent[1].rec[2], 0);  // a kind other than 1 or 2 goes as 0
    EXPECT_EQ(sent[2].rec[0], 16);
    EXPECT_EQ(sent[2].rec[1], 1);
    EXPECT_EQ(sent[2].I32(2), 5);
    EXPECT_EQ(sent[2].I32(14), 9);
    EXPECT_EQ(std::vector<int>(sent[3].rec.begin(), sent[3].rec.begin() + 2), (std::vector<int>{15, 7}));
    g_pItemMgr->diamonds = 42;
    EXPECT_EQ(Num("GetDiamond()"), 42);
}

}  // namespace

