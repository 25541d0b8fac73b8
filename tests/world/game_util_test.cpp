/*
 * Pins exact results of the clock, formatting, fill and file-mode helpers, mostly at their edges:
 * mixed signs, truncation, a null pointer, a zero count.
 */
#include "world/game_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ServerClock, NormalizeGivesPartsOfOneSign) {
    struct Case {
        int32_t s, us, wantS, wantUs;
    };
    // Parts of opposite sign trade one second: 5 s and -200000 us become 4 s and 800000 us.
    const Case cases[] = {{5, -200000, 4, 800000}, {-1, 300000, 0, -700000}, {0, 2500000, 2, 500000},
                          {0, -2500000, -2, -500000}, {3, 0, 3, 0}};
    for (const Case& c : cases) {
        int32_t s = c.s, us = c.us;
        ServerClock::Normalize(s, us);
        EXPECT_EQ(s, c.wantS) << c.s << " " << c.us;
        EXPECT_EQ(us, c.wantUs) << c.s << " " << c.us;
    }
    ServerClock clock;
    clock.offsetSeconds = -10;
    clock.offsetMicroseconds = 250000;
    int32_t s = 0, us = 0;
    // 12345 ms is 12 s and 345000 us; the offset brings it to 2 s and 595000 us.
    clock.GetTime(12345, s, us);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(us, 595000);
}

TEST(GameUtil, FormatAlwaysTerminates) {
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(FormatViaShlwapi(buf, sizeof buf, "%s-%d", "abc", 42), 6);
    EXPECT_STREQ(buf, "abc-42");
    // Truncation returns -1 but keeps the first seven characters plus the terminator.
    EXPECT_EQ(FormatViaShlwapi(buf, sizeof buf, "%s", "0123456789"), -1);
    EXPECT_STREQ(buf, "0123456");
    const std::string big(5000, 'q');
    char large[5000];
    FormatViaShlwapi(large, sizeof large, "%s", big.c_str());
    EXPECT_EQ(std::strlen(large), 4095u);  // the work buffer's limit
}

TEST(GameUtil, FillBytesAndAccessCodes) {
    // One byte longer than the fill, so b[10] exposes an overrun.
    unsigned char b[11] = {};
    FillBytes(b, 0x1AB, 10);
    EXPECT_EQ(b[9], 0xAB);
    EXPECT_EQ(b[10], 0);
    FillBytes(nullptr, 1, 4);
    // A zero count must leave b[0] at 0xAB.
    FillBytes(b, 1, 0);
    EXPECT_EQ(b[0], 0xAB);
    EXPECT_EQ(GameFileAccess("rt"), 5);
    EXPECT_EQ(GameFileAccess("rw"), 3);
    EXPECT_EQ(GameFileAccess("wb"), 2);
    EXPECT_EQ(GameFileAccess(""), 0);
}

}  // namespace
