/*
 * Checks the client log through the file it writes: the line stamp, the two blank lines added on
 * opening, the size limit at opening, the once-per-text rule of LogError, and calls from several
 * threads. The LogTest fixture gives each test a path in its own folder; most tests open the log
 * there, write to it, then read the file back as lines. ClientLog is reached through static calls,
 * so its state outlives a test, and the fixture resets the error texts first and closes the log
 * last. The final test checks the byte encoding of string literals.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/error_site.h"
#include "tests/support/test_support.h"

namespace {

// "[YYYY-MM-DD hh:mm:ss.mmm]" followed by the text.
bool IsLogLine(const std::string& line, const std::string& text) {
    // 'd' matches any digit; the other characters must match exactly.
    static const char kShape[] = "[dddd-dd-dd dd:dd:dd.ddd]";
    const size_t n = sizeof kShape - 1;
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (kShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != kShape[i])
            return false;
    }
    // Comparing to the end of the line makes extra trailing text a mismatch.
    return line.compare(n, std::string::npos, text) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, a text that LogError wrote in an earlier test of the same process could be
        // held back here.
        ClientLog::ResetErrorTexts();
        path_ = dir_ / "client.log";
    }
    void TearDown() override { ClientLog::Close(); }
    std::string Contents() { return yxtest::ReadFile(path_); }
    yxtest::TempDir dir_;
    std::filesystem::path path_;
};

TEST_F(LogTest, LineFormatAndRunSeparator) {
    ASSERT_TRUE(ClientLog::Open(path_.string()));
    LogMessage("Init %s succeeded", "FileMgr");
    auto lines = Lines(Contents());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(IsLogLine(lines[2], "Init FileMgr succeeded")) << lines[2];
}

TEST_F(LogTest, StartSizeLimitIsStrictlyMoreThanOneMegabyte) {
    struct Case { size_t size; bool kept; };
    for (Case c : {Case{1048576, true}, Case{1048577, false}}) {
        ClientLog::Close();
        yxtest::WriteFile(path_, std::string(c.size, 'x'));
        ASSERT_TRUE(ClientLog::Open(path_.string()));
        // 1048576 bytes are kept and grow to 1048578; 1048577 bytes are dropped, which leaves just
        // the two line ends.
        size_t expected = (c.kept ? c.size : 0) + 2;
        EXPECT_EQ(Contents().size(), expected) << c.size;
    }
}

TEST_F(LogTest, LogErrorWritesEachDistinctTextOnce) {
    ASSERT_TRUE(ClientLog::Open(path_.string()));
    LogError("load %s error", "a.bin");
    LogError("load %s error", "a.bin");
    LogError("load %s error", "b.bin");
    LogMessage("same");
    LogMessage("same");
    auto lines = Lines(Contents());
    // Two blank lines, one line each for a.bin and b.bin, and two for LogMessage, which does not
    // drop repeats.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[2].find("]load a.bin error"), std::string::npos);
    EXPECT_NE(lines[3].find("]load b.bin error"), std::string::npos);
    EXPECT_NE(lines[4].find("]same"), std::string::npos);
    EXPECT_NE(lines[5].find("]same"), std::string::npos);
}

TEST_F(LogTest, AnErrorSiteMarkPassesOnceUntilTheTextsAreForgotten) {
    ErrorSiteMark a, b;
    EXPECT_TRUE(a.ShouldLog());
    EXPECT_FALSE(a.ShouldLog());
    EXPECT_TRUE(b.ShouldLog());  // each site its own
    EXPECT_FALSE(b.ShouldLog());
    // One reset reaches both marks, although neither is passed to it.
    ClientLog::ResetErrorTexts();
    EXPECT_TRUE(a.ShouldLog());
    EXPECT_FALSE(a.ShouldLog());
    EXPECT_TRUE(b.ShouldLog());
}

TEST_F(LogTest, LongTextIsCutTo1023Bytes) {
    ASSERT_TRUE(ClientLog::Open(path_.string()));
    std::string big(2000, 'z');
    LogMessage("%s", big.c_str());
    auto lines = Lines(Contents());
    ASSERT_EQ(lines.size(), 3u);
    size_t close = lines[2].find(']');
    EXPECT_EQ(lines[2].size() - close - 1, 1023u);
}

TEST_F(LogTest, ConcurrentCallsNeverInterleave) {
    ASSERT_TRUE(ClientLog::Open(path_.string()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) LogMessage("thread %d line %d end", t, i);
        });
    for (auto& th : threads) th.join();
    auto lines = Lines(Contents());
    // Four threads of 200 lines plus the two blank lines make 802.
    ASSERT_EQ(lines.size(), 802u);
    for (size_t i = 2; i < lines.size(); ++i) {
        size_t close = lines[i].find(']');
        ASSERT_NE(close, std::string::npos);
        std::string text = lines[i].substr(close + 1);
        int t = -1, n = -1;
        char tail[8] = {};
        // The width in %7s leaves room for the terminator in tail, even if a mixed-up line holds a
        // longer word.
        ASSERT_EQ(std::sscanf(text.c_str(), "thread %d line %d %7s", &t, &n, tail), 3) << lines[i];
        ASSERT_TRUE(IsLogLine(lines[i], text));
        ASSERT_STREQ(tail, "end");
    }
}

TEST_F(LogTest, UnopenableLogOnlyFormats) {
    // The "missing" folder is never created, so the file cannot be opened, and the calls below
    // must still return normally.
    EXPECT_FALSE(ClientLog::Open((dir_ / "missing" / "client.log").string()));
    LogMessage("nowhere");
    LogError("nowhere");
    EXPECT_FALSE(ClientLog::IsOpen());
}

TEST(Charset, ChineseLiteralIsGbkAtRunTime) {
    // "中文" in GBK is D6 D0 CE C4.
    const char* text = "中文";
    // Two characters of two bytes each; UTF-8 would give six bytes.
    ASSERT_EQ(std::strlen(text), 4u);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xD6);
    EXPECT_EQ(static_cast<unsigned char>(text[1]), 0xD0);
    EXPECT_EQ(static_cast<unsigned char>(text[2]), 0xCE);
    EXPECT_EQ(static_cast<unsigned char>(text[3]), 0xC4);
}

}  // namespace
