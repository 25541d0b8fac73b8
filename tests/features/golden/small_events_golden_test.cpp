// The small events' game-drawn parts by Kestrix.so, compared pixel for pixel
// with golden pictures (YX_UPDATE_GOLDEN=1 rewrites them): three notice
// lines (the oldest fading), and the healer's banner with the question's
// countdown, at full strength and fading.
#include <gtest/gtest.h>

#include <vector>

#include "core/byte_reader.h"
#include "features/social/notice_log.h"
#include "features/social/probe_quiz.h"
#include "tests/features/golden/kestrix_case.h"

namespace small_events_golden {

class SmallEventsGolden : public goldentest::KestrixCase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDisplay({}, false));
        loader_.Clear(0x00203040);
    }
};

TEST_F(SmallEventsGolden, NoticeLinesInRedAndBlackTheOldestFading) {
    NoticeLog log;
    log.AddText("天降神医活动将于今晚八点开始，请各位玩家做好准备。", 0);
    log.Tick(22000);  // 2 s into its fade
    log.AddText("系统维护通知", 1);
    log.AddText("幸运转盘已开启", 0);
    ASSERT_EQ(log.Lines().size(), 3u);
    loader_.FillRect(140, 190, 520, 64, 0xFFC8C8C8);
    log.Draw(&loader_);
    Golden("small_events_notices", 140, 190, 520, 64);
}

TEST_F(SmallEventsGolden, HealerBannerAndCountdownThenTheFade) {
    ProbeQuiz quiz;
    std::vector<uint8_t> body(28728, 0);
    bytes::StoreLe32(body.data() + 8, 30);  // 30 seconds
    quiz.OnProbeQuestion(body.data(), static_cast<int>(body.size()));
    quiz.TickProbeTimers(1500);
    ASSERT_EQ(quiz.CountdownText(), "倒计时:028");
    quiz.DrawHealerBanner(&loader_, 1024, 768);
    quiz.DrawProbeCountdown(&loader_, Rect{330, 420, 154, 24});
    Golden("small_events_banner", 300, 140, 424, 200);
    Golden("small_events_countdown", 290, 410, 234, 44);
    // 500 ms of the banner left: a quarter of its strength.
    quiz.TickProbeTimers(10000);
    loader_.Clear(0x00203040);
    quiz.DrawHealerBanner(&loader_, 1024, 768);
    Golden("small_events_banner_fading", 300, 140, 424, 200);
    // Answered: no countdown is drawn.
    quiz.ConfirmProbe(1);
    loader_.Clear(0x00203040);
    quiz.DrawProbeCountdown(&loader_, Rect{330, 420, 154, 24});
    Golden("small_events_countdown_gone", 290, 410, 234, 44);
}

}  // namespace small_events_golden
