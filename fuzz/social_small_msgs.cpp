// Byte 0 picks the message, the rest is its body: 0 a notice text (message
// 13), 1 the healer's question (42), 2 the zone picture (51), 3 gift codes
// (57), 4..7 message 90 subs 10, 11, 15, 16, 8 message 90 sub 21 (the
// lottery's notice and result) through the message-90 handler.
// Every module then answers all its getters and draws a frame; nothing may
// read past a body or leave a count outside its list. The body is also read
// as a fortune's text field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "features/social/boss_funcs.h"
#include "features/social/divination.h"
#include "features/social/gift_codes.h"
#include "features/social/lottery_draw.h"
#include "features/social/notice_log.h"
#include "features/social/probe_quiz.h"
#include "fuzz/fuzz_check.h"
#include "net/world/msg_body.h"
#include "net/world/timed_lock_msgs.h"
#include "net/world/world_message_features.h"

namespace {
struct SocialModules {
    NoticeLogModule notices;
    ProbeQuiz probe;
    GiftCodes gifts;
    Divination divination;
    BossFuncs boss;
    LotteryDraw lottery;
};
SocialModules& M() {
    static SocialModules m;
    // The lottery hears 90/21's result as the installed message features.
    static const bool installed = (SetWorldMessageFeatures(&m.lottery), true);
    (void)installed;
    return m;
}
uint32_t g_now = 1;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SocialModules& m = M();
    // The body in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> body(data + 1, data + size);
    const uint8_t* b = body.empty() ? nullptr : body.data();
    const int n = static_cast<int>(body.size());
    switch (data[0] % 9) {
    case 0: {
        const std::string text(body.begin(), body.end());
        m.notices.NoticeLogAddText(text.c_str());
        break;
    }
    case 1: m.probe.OnProbeQuestion(b, n); break;
    case 2: m.probe.OnZoneVerifyImage(b, n); break;
    case 3: m.gifts.OnGiftCodeList(b, n); break;
    case 4: m.divination.OnShowDialog(b, n); break;
    case 5: m.divination.OnResult(b, n); break;
    case 6: m.boss.OnBossMsg(b, n); break;
    case 7: m.boss.OnGambleBulbMsg(b, n); break;
    case 8: {
        std::vector<uint8_t> message90(1, 21);
        message90.insert(message90.end(), body.begin(), body.end());
        OnMessage90(message90.data(), static_cast<int>(message90.size()));
        break;
    }
    }
    // Getters.
    const auto& lines = m.notices.log().Lines();
    FUZZ_CHECK(lines.size() <= NoticeLog::kMaxLines);
    for (const auto& l : lines) FUZZ_CHECK(l.text.size() <= NoticeLog::kLineBytes + 1);
    FUZZ_CHECK(m.probe.AnswerCount() >= 0 && m.probe.AnswerCount() <= ProbeQuiz::kMaxAnswers);
    FUZZ_CHECK(m.probe.pictureLength() >= 0 && m.probe.pictureLength() <= ProbeQuiz::kPictureMax);
    for (int i = -1; i <= m.probe.AnswerCount(); ++i) (void)m.probe.AnswerText(i).size();
    (void)m.probe.CountdownText();
    (void)m.probe.HasZoneVerifyImage();
    FUZZ_CHECK(m.gifts.ActivityCount() <= GiftCodes::kMaxActivities);
    for (int i = -1; i <= m.gifts.ActivityCount(); ++i) {
        const int32_t id = m.gifts.GetActivityId(i);
        (void)m.gifts.GetActivityTitle(i);
        for (int k = -1; k <= m.gifts.GetCdKeyCount(id); ++k) (void)m.gifts.GetCdKeyText(id, k);
        ListRow row;
        (void)m.gifts.GetListRow(GiftCodes::kTitleRows, i, row);
        m.gifts.SetSelActId(id);
        for (int k = -1; k <= m.gifts.GetCdKeyCount(id); ++k) (void)m.gifts.GetListRow(GiftCodes::kCodeRows, k, row);
    }
    int lucky = 0;
    std::string info;
    m.divination.GetDivineResult(data[0], lucky, info);
    FUZZ_CHECK(DivineText(reinterpret_cast<const char*>(b), n).size() < static_cast<size_t>(Divination::kTextBytes));
    for (int i = 0; i < 4; ++i) (void)m.boss.Choice(i);
    FUZZ_CHECK(m.lottery.target() == -1 || (m.lottery.target() >= 0 && m.lottery.target() <= 22));
    for (int slot = 0; slot <= 13; ++slot) (void)m.lottery.GetObjTip(slot);
    // A frame: timers, the lines and the wheel; a body ending in 0xFF takes
    // the longest step the frame clock can give.
    const uint32_t step = data[size - 1] == 0xFF ? 0xFFFFFFFFu : 40u;
    m.notices.Tick(step);
    m.probe.Tick(step);
    m.notices.Draw(WorldDrawStage::AfterTicker);
    m.probe.Draw(WorldDrawStage::BeforeUi);
    m.probe.DrawFeatureWidget(16, Rect{0, 0, 100, 100}, 0xFFFFFFFFu);
    m.probe.DrawFeatureWidget(17, Rect{0, 0, 100, 100}, 0xFFFFFFFFu);
    m.probe.DrawFeatureWidget(21, Rect{0, 0, 100, 100}, 0xFFFFFFFFu);
    if (data[0] & 0x80) {
        m.lottery.InitFrames(1 + data[0] % 24, data[0] % 3 ? 24 : 0);
        m.lottery.StartTurn();
    }
    m.lottery.Draw(10, 10, g_now += 997);
    return 0;
}
