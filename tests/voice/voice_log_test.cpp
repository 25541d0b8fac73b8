/*
 * Checks the voice log against the exact text it leaves on disk: session banners, trace lines,
 * number dumps, append and truncate, and a log that was never opened. The tests that read a file
 * back close the log first, by Close or by the destructor, so the end of the session is in the
 * text as well. The fixture gives each test its own temporary folder and sets the process time
 * zone to UTC for the length of the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>

#include "tests/support/test_support.h"
#include "voice/voice_log.h"

namespace {

class VoiceLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. hadTz_ keeps an unset TZ apart from an empty one, so TearDown can restore
        // either.
        const char* tz = std::getenv("TZ");
        oldTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    yxtest::TempDir dir_;
    std::string oldTz_;
    bool hadTz_ = false;
};

const std::string kSeparator =
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

TEST_F(VoiceLogTest, SessionBannersFrameTheTraceLines) {
    // 36 pairs of "-=" and a closing "-" make 73 characters.
    ASSERT_EQ(kSeparator.size(), 73u);
    const auto path = dir_ / "v.log";
    {
        VoiceLog log(path.c_str(), false);
        EXPECT_EQ(log.Write("hello %d", 5), 1);
    }  // the destructor closes
    const std::string text = yxtest::ReadFile(path);
    const std::string date = R"(\d{4}-\d{2}-\d{2}  \d{2}:\d{2}:\d{2}\.\d{3})";
    // regex_match has to consume the whole file, so a stray line or a missing newline fails. The
    // separator holds nothing special to a regex and goes in unescaped.
    const std::regex whole("\n\n" + kSeparator + "\n" + date + "  开始记录\n" + kSeparator + "\n" +
                           R"(\d{2}:\d{2}:\d{2}\.\d{3}  \|  hello 5)" + "\n" + kSeparator + "\n" + date + "  结束纪录\n" +
                           kSeparator + "\n\n\n");
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
}

TEST_F(VoiceLogTest, ADumpOfSeventeenBytesBreaksAfterSixteen) {
    const auto path = dir_ / "d.log";
    VoiceLog log;
    ASSERT_TRUE(log.Open(path.c_str(), false));
    int8_t bytes[17];
    // The values run from -2 to 14: negative bytes must print signed, and the seventeenth, 14,
    // starts the second row.
    for (int i = 0; i < 17; ++i) bytes[i] = static_cast<int8_t>(i - 2);
    EXPECT_EQ(log.DumpBytes("Key Buf:", bytes, 17), 1);
    log.Close();
    const std::string text = yxtest::ReadFile(path);
    std::string values = "\n";
    for (int i = 0; i < 16; ++i) {
        char v[16];
        // A value is left-aligned in five columns with two spaces after it, so -2 takes seven
        // characters.
        std::snprintf(v, sizeof v, "%-5d  ", i - 2);
        values += v;
    }
    values += "\n14     \n";
    const size_t at = text.find("|  Key Buf:\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at + std::strlen("|  Key Buf:\n"), values.size()), values);
}

TEST_F(VoiceLogTest, ShortsAndFloatsUseTheirFormats) {
    const auto path = dir_ / "f.log";
    VoiceLog log(path.c_str(), false);
    const int16_t s[] = {-32768, 7};
    const float f[] = {0.5f};
    log.DumpShorts("s:", s, 2);
    log.DumpFloats("f:", f, 1);
    log.Close();
    const std::string text = yxtest::ReadFile(path);
    // Five columns are a minimum: -32768 takes six characters and still keeps its two spaces.
    EXPECT_NE(text.find("s:\n\n-32768  7      \n"), std::string::npos) << text;
    EXPECT_NE(text.find("f:\n\n0.500000  \n"), std::string::npos) << text;
}

TEST_F(VoiceLogTest, AppendKeepsTheOldSessionTruncateDropsIt) {
    const auto path = dir_ / "a.log";
    VoiceLog log(path.c_str(), false);
    log.Write("first");
    log.Close();
    log.Open(path.c_str(), true);
    log.Write("second");
    log.Close();
    std::string text = yxtest::ReadFile(path);
    EXPECT_LT(text.find("first"), text.find("second"));
    log.Open(path.c_str(), false);
    log.Close();
    text = yxtest::ReadFile(path);
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_EQ(text.find("second"), std::string::npos);
}

TEST_F(VoiceLogTest, ClosedLogWritesNothingAndMakesNoFile) {
    VoiceLog log;
    const int8_t b[] = {1};
    EXPECT_EQ(log.Write("x"), 0);
    EXPECT_EQ(log.DumpBytes("c", b, 1), 0);
    EXPECT_EQ(log.Close(), 0);
    // The parent folders do not exist and Open creates none, so it fails and the log stays closed
    // for the next Write.
    EXPECT_FALSE(log.Open((dir_ / "no" / "such" / "x.log").c_str(), false));
    EXPECT_EQ(log.Write("x"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(VoiceLogTest, LongMessagesAreCutToTheLine) {
    const auto path = dir_ / "l.log";
    VoiceLog log(path.c_str(), false);
    log.Write("%s", std::string(2000, 'x').c_str());
    log.Close();
    const std::string text = yxtest::ReadFile(path);
    const size_t at = text.find("|  x");
    ASSERT_NE(at, std::string::npos);
    const size_t lineStart = text.rfind('\n', at) + 1;
    // The 12-character time and the bar with its spaces take 17 of the 511 characters, which
    // leaves 494 of the 2000 x's.
    EXPECT_EQ(text.find('\n', at) - lineStart, 511u);
}

}  // namespace
