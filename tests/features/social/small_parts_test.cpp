// The small social modules on their own: notice lines, gift codes, the
// lottery wheel's clockwork, the boss opening time, divination's texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/social/boss_funcs.h"
#include "features/social/divination.h"
#include "features/social/gift_codes.h"
#include "features/social/lottery_draw.h"
#include "features/social/notice_log.h"
#include "net/requests/request_writer.h"

namespace {

std::vector<std::string> Texts(const NoticeLog& log) {
    std::vector<std::string> out;
    for (const auto& l : log.Lines()) out.push_back(l.text);
    return out;
}

TEST(NoticeLogTest, SplitsIntoLinesOf64BytesAndKeepsTheLastThree) {
    NoticeLog log;
    log.AddText(std::string(150, 'a').c_str(), 0);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{std::string(64, 'a'), std::string(64, 'a'), std::string(22, 'a')}));
    EXPECT_EQ(log.Lines()[0].red, 255);
    log.AddText(std::string(200, 'b').c_str(), 1);  // four lines: the last three stay
    EXPECT_EQ(Texts(log), (std::vector<std::string>{std::string(64, 'b'), std::string(64, 'b'), std::string(8, 'b')}));
    EXPECT_EQ(log.Lines()[0].red, 0);
}

TEST(NoticeLogTest, NeverSplitsACharacterAndALoneLeadByteIsOneByte) {
    NoticeLog log;
    // The 64th byte leads a pair: the line takes the pair (65 bytes).
    std::string text(63, 'a');
    text += "\xB0\xA1xyz";
    log.AddText(text.c_str(), 0);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text.size(), 65u);
    EXPECT_EQ(log.Lines()[1].text, "xyz");
    // A lead byte at the very end has no trail byte: it counts alone and
    // nothing is read past the text.
    log.Clear();
    log.AddText("ab\xB0", 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "ab\xB0");
}

TEST(NoticeLogTest, LinesFadeOverTheirLastFiveSeconds) {
    NoticeLog log;
    log.AddText("x", 0);
    log.Tick(19999);
    EXPECT_EQ(log.Lines()[0].alpha, 255);
    log.Tick(2501);  // 22500
    EXPECT_EQ(log.Lines()[0].alpha, 127);
    log.Tick(2500);  // 25000: still there, transparent
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].alpha, 0);
    log.Tick(1);
    EXPECT_TRUE(log.Lines().empty());
}

// The frame's step is unsigned: the longest one ages the lines out, never
// wraps an age round or back.
TEST(NoticeLogTest, TheLongestStepAgesLinesOut) {
    for (const uint32_t step : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        NoticeLogModule notices;
        notices.log().AddText("x", 0);
        notices.log().Tick(24000);
        notices.Tick(step);
        EXPECT_TRUE(notices.log().Lines().empty()) << step;
    }
}

// Message 57 bodies: n activities at 4, m codes at 728.
std::vector<uint8_t> GiftBody(int n, const std::vector<std::pair<int, std::string>>& acts, int m,
                              const std::vector<std::pair<int, std::string>>& codes, int size = -1) {
    std::vector<uint8_t> b(static_cast<size_t>(size >= 0 ? size : 728 + 36 * static_cast<int>(codes.size())), 0);
    if (b.size() >= 4) bytes::StoreLe32(b.data(), static_cast<uint32_t>(n));
    for (size_t i = 0; i < acts.size(); ++i) {
        bytes::StoreLe32(b.data() + 4 + 36 * i, static_cast<uint32_t>(acts[i].first));
        std::copy(acts[i].second.begin(), acts[i].second.end(), b.begin() + 8 + 36 * static_cast<long>(i));
    }
    if (b.size() >= 728) bytes::StoreLe32(b.data() + 724, static_cast<uint32_t>(m));
    for (size_t i = 0; i < codes.size() && 728 + 36 * i + 36 <= b.size(); ++i) {
        bytes::StoreLe32(b.data() + 728 + 36 * i, static_cast<uint32_t>(codes[i].first));
        std::copy(codes[i].second.begin(), codes[i].second.end(), b.begin() + 732 + 36 * static_cast<long>(i));
    }
    return b;
}

TEST(GiftCodesTest, CodesGroupByActivityInMessageOrder) {
    GiftCodes gifts;
    const auto b = GiftBody(2, {{7, "spring"}, {9, "summer"}}, 3, {{7, "AAA"}, {9, "BBB"}, {7, "CCC"}});
    gifts.OnGiftCodeList(b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(gifts.ActivityCount(), 2);
    EXPECT_EQ(gifts.GetActivityId(1), 9);
    EXPECT_EQ(gifts.GetActivityTitle(0), "spring");
    EXPECT_EQ(gifts.GetCdKeyCount(7), 2);
    EXPECT_EQ(gifts.GetCdKeyText(7, 1), "CCC");
    EXPECT_EQ(gifts.GetCdKeyCount(8), 0);
    // Indexes outside a list give 0 or "".
    EXPECT_EQ(gifts.GetActivityId(2), 0);
    EXPECT_EQ(gifts.GetActivityId(-1), 0);
    EXPECT_EQ(gifts.GetActivityTitle(5), "");
    EXPECT_EQ(gifts.GetCdKeyText(7, 2), "");
    // A new list replaces everything.
    const auto c = GiftBody(1, {{3, "x"}}, 0, {});
    gifts.OnGiftCodeList(c.data(), static_cast<int>(c.size()));
    EXPECT_EQ(gifts.ActivityCount(), 1);
    EXPECT_EQ(gifts.GetCdKeyCount(7), 0);
}

// The activity window's lists: the titles (137) and the codes of the
// selected activity (138), read through the hub as the list hook reads them.
TEST(GiftCodesTest, ListRowsShowTheTitlesAndTheSelectedActivitysCodes) {
    FeatureModules hub;
    auto* gifts = new GiftCodes();
    hub.Add(std::unique_ptr<FeatureModule>(gifts));
    hub.Install();
    const auto b = GiftBody(2, {{7, "spring"}, {9, "summer"}}, 3, {{7, "AAA"}, {9, "BBB"}, {7, "CCC"}});
    gifts->OnGiftCodeList(b.data(), static_cast<int>(b.size()));
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(GiftCodes::kTitleRows, 1, row));
    EXPECT_STREQ(row.text[0], "summer");
    EXPECT_EQ(row.number[0], 9);
    EXPECT_FALSE(hub.GetListRow(GiftCodes::kTitleRows, 2, row));
    EXPECT_FALSE(hub.GetListRow(GiftCodes::kTitleRows, -1, row));
    EXPECT_FALSE(hub.GetListRow(GiftCodes::kCodeRows, 0, row));  // no activity chosen
    gifts->SetSelActId(7);
    ListRow code;
    ASSERT_TRUE(hub.GetListRow(GiftCodes::kCodeRows, 1, code));
    EXPECT_STREQ(code.text[0], "CCC");
    EXPECT_FALSE(hub.GetListRow(GiftCodes::kCodeRows, 2, code));
    hub.Uninstall();
}

TEST(GiftCodesTest, CountsAreClampedToTheRecordAndTheBytes) {
    GiftCodes gifts;
    // 21 activities claimed (the record has 20 places), a million codes in a
    // body that holds two.
    auto b = GiftBody(21, {}, 1000000, {{1, "A"}, {1, "B"}});
    gifts.OnGiftCodeList(b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(gifts.ActivityCount(), 20);
    EXPECT_EQ(gifts.GetCdKeyCount(1), 2);
    // Negative counts and a short body read as nothing.
    b = GiftBody(-5, {}, -1, {}, 100);
    gifts.OnGiftCodeList(b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(gifts.ActivityCount(), 0);
    gifts.OnGiftCodeList(nullptr, 0);
    EXPECT_EQ(gifts.ActivityCount(), 0);
}

TEST(DivinationTextTest, PercentsFoldAndNothingElseIsAFormat) {
    EXPECT_EQ(FoldPercents("%s%n%%"), "%s%n%");
    EXPECT_EQ(FoldPercents("100%%%%"), "100%%");
    EXPECT_EQ(FoldPercents("%"), "%");
}

TEST(DivinationTextTest, TheFieldIsFoldedThenCutToTheDialogsBuffer) {
    struct Case {
        std::string field;
        int width;
        std::string expected;
    } cases[] = {
        {"10%%", 8, "10%"},
        {"abcdef", 3, "abc"},  // no terminator inside the field
        // 600 bytes of "%%": 300 shown, then 211 of what follows (511 in all).
        {std::string(600, '%') + std::string(400, 'x'), 1000, std::string(300, '%') + std::string(211, 'x')},
        {std::string(700, 'y'), 700, std::string(511, 'y')},
    };
    for (const Case& c : cases) EXPECT_EQ(DivineText(c.field.c_str(), c.width), c.expected) << c.field.size();
    EXPECT_EQ(DivineText(nullptr, 10), "");
}

TEST(DivinationTextTest, WithoutTheTableLuckIsOneAndTheFallbackText) {
    Divination d;  // no table loaded
    int lucky = 0;
    std::string info;
    d.GetDivineResult(0, lucky, info);
    EXPECT_EQ(lucky, 1);
    EXPECT_EQ(info, "异常");
}

TEST(BossOpenTimeTest, NextOpeningByTheHour) {
    struct Case {
        int y, m, d, h;
        const char* expected;
    } cases[] = {
        {2026, 5, 4, 13, "2026年5月4日 14:00"},   {2026, 5, 4, 14, "2026年5月4日 22:00"},
        {2026, 5, 4, 21, "2026年5月4日 22:00"},   {2026, 5, 4, 22, "2026年5月5日 14:00"},
        {2026, 1, 31, 23, "2026年2月1日 14:00"},  {2026, 12, 31, 22, "2027年1月1日 14:00"},
        {2024, 2, 28, 22, "2024年2月29日 14:00"}, {2026, 2, 28, 22, "2026年3月1日 14:00"},
        {2026, 1, 31, 0, "2026年1月31日 14:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(NextBossOpenTime(c.y, c.m, c.d, c.h), c.expected) << c.d << " " << c.h;
}

struct SentRecord {
    int id;
    std::vector<uint8_t> bytes;
};

class LotteryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRequestObserver([this](int id, const uint8_t* r) { sent.push_back({id, std::vector<uint8_t>(r, r + 4)}); });
    }
    void TearDown() override { SetRequestObserver(nullptr); }
    std::vector<SentRecord> sent;
    LotteryDraw lottery;
};

TEST_F(LotteryTest, WithoutPicturesNothingTurnsOrDivides) {
    for (auto [p, b] : {std::pair{0, 24}, std::pair{24, 0}, std::pair{0, 0}}) {
        lottery.InitFrames(p, b);
        lottery.StartTurn();
        lottery.StopTurn(1);
        lottery.SetResult(3);
        for (uint32_t now = 1; now < 40000; now += 500) lottery.Draw(0, 0, now);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(lottery.GetObjTip(1), "");
    }
}

TEST_F(LotteryTest, PrizeIsClampedToTheTwelveSlots) {
    lottery.InitFrames(24, 24);
    struct Case {
        int prize, target;
    } cases[] = {{0, 0}, {1, 0}, {12, 22}, {13, 22}, {-5, 0}};
    for (const Case& c : cases) {
        lottery.SetResult(c.prize);
        EXPECT_EQ(lottery.target(), c.target) << c.prize;
    }
}

TEST_F(LotteryTest, AnyStartSpeedTheScriptGivesStillRestsOnThePrize) {
    for (double speed : {1e12, 2147483647.0, 3.9}) {
        lottery.InitFrames(24, 24);
        lottery.ResetVmax(speed);  // the tick is 0 without a game: the start is 1
        lottery.SetResult(3);
        uint32_t now = 1;
        for (int i = 0; i < 5000 && lottery.turning(); ++i) lottery.Draw(0, 0, now += 20);
        EXPECT_FALSE(lottery.turning()) << speed;
        EXPECT_EQ(lottery.pointerFrame(), (4 - lottery.wheelFrame() % 24 + 24) % 24) << speed;
    }
}

TEST_F(LotteryTest, StopsByItselfTellsTheServerOnceAndRestsOnThePrize) {
    lottery.InitFrames(24, 24);
    lottery.StartTurn();  // the tick is 0 without a game: the start is 1
    uint32_t now = 1;
    for (; now <= 30001; now += 20) lottery.Draw(0, 0, now);
    EXPECT_TRUE(lottery.turning());
    EXPECT_TRUE(sent.empty());  // stopping began at 30001; the server hears 1000 ms later
    for (; now <= 31001; now += 20) lottery.Draw(0, 0, now);
    EXPECT_TRUE(sent.empty());  // exactly 1000 ms: not yet
    lottery.Draw(0, 0, now);
    EXPECT_EQ(sent.size(), 1u);
    lottery.SetResult(1);
    for (int i = 0; i < 2000 && lottery.turning(); ++i) lottery.Draw(0, 0, now += 20);
    EXPECT_FALSE(lottery.turning());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 90);
    EXPECT_EQ(sent[0].bytes[0], 21);
    EXPECT_EQ(sent[0].bytes[1], 2);
    EXPECT_EQ(lottery.stopsSent(), 1);
    EXPECT_EQ(lottery.wheelFrame() % 2, 0);  // the wheel rests on a slot
    EXPECT_EQ(lottery.pointerFrame(), (0 - lottery.wheelFrame() % 24 + 24) % 24);
    // At rest nothing more is sent.
    for (int i = 0; i < 100; ++i) lottery.Draw(0, 0, now += 20);
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
