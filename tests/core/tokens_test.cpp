/*
 * Tests the text readers for numbers, words, expressions and lines, and the switchable error log.
 * The token and line readers share one pattern: the caller owns a position, passes its address,
 * and each call moves it on so that the next call continues from there. The expression tests pin
 * the result for malformed input, and the log test reads back the file that was written.
 */
#include "core/tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/error_log.h"
#include "tests/support/test_support.h"

namespace {

TEST(Tokens, NumbersAndTextFromOneLine) {
    const char* text = "  12, 0x1F\tabc";
    int pos = 0;
    // Leading spaces, the comma and the tab all act as separators, and the 0x prefix switches to
    // hexadecimal, so 0x1F reads as 31.
    EXPECT_EQ(ReadNumberToken(text, &pos), 12);
    EXPECT_EQ(ReadNumberToken(text, &pos), 31);
    EXPECT_STREQ(ReadTextToken(text, &pos), "abc");
    EXPECT_STREQ(ReadTextToken(text, &pos), "");
    EXPECT_EQ(pos, static_cast<int>(std::strlen(text)));
    int past = 1000;  // a position past the end never reads beyond the text
    EXPECT_STREQ(ReadTextToken("ab", &past), "");
}

TEST(Tokens, LongTokenIsCutAndTerminated) {
    std::string text(400, 'z');
    text += " next";
    int pos = 0;
    // Only 255 characters are returned, yet the position moves past all 400, so the next call
    // finds "next" and not the remaining z's.
    EXPECT_EQ(std::strlen(ReadTextToken(text.c_str(), &pos)), 255u);
    EXPECT_STREQ(ReadTextToken(text.c_str(), &pos), "next");
}

TEST(Expressions, Values) {
    struct Case { const char* e; int v; };
    // Malformed input and division by zero both give 0. Division cuts toward zero (-7/2 is -3),
    // equal operators group from the left (4-2-1 is 1), overflow wraps to the lowest int, and a
    // semicolon ends the expression.
    const Case cases[] = {
        {"16*3+2", 50}, {"(1+2)*3", 9}, {"7/2", 3}, {"-7/2", -3}, {"'A'+1", 66}, {"1/0", 0},
        {"12abc", 0}, {"-5", -5}, {"0x7fffffff+1", -2147483647 - 1}, {"2*(3+4)*5", 70},
        {"((2))", 2}, {"(1+2", 0}, {"1+2)", 0}, {"", 0}, {"'A", 0}, {"0XfF", 255},
        {"4-2-1", 1}, {"100/10/5", 2}, {"0x80000000/(0-1)", -2147483647 - 1}, {"1;2", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(EvaluateExpression(c.e), c.v) << c.e;
    EXPECT_EQ(EvaluateExpression(nullptr), 0);
    std::string deep(600, '(');
    EXPECT_EQ(EvaluateExpression(deep.c_str()), 0);  // deep nesting stays in bounds
    std::string many;
    // This builds 260 bytes. The first 255 hold 127 pairs of "1+" and one more "1", which makes
    // 128 ones.
    for (int i = 0; i < 130; ++i) many += "1+";
    EXPECT_EQ(EvaluateExpression(many.c_str()), 128);  // only the first 255 bytes count
}

TEST(Lines, CarriageReturnEndsALine) {
    struct Case { std::string text; std::vector<std::string> lines; };
    // A bare line feed does not separate lines: "a\nb" gives a single empty line. Two carriage
    // returns in a row give an empty line between them.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {""}},
        {"one\r\rtwo\r\n", {"one", "", "two"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        int pos = 0;
        std::vector<std::string> got;
        char line[64];
        while (ReadTextLine(c.text.data(), &pos, static_cast<int>(c.text.size()), line, 63) == 0)
            got.push_back(line);
        EXPECT_EQ(got, c.lines) << c.text;
    }
    std::string longLine = "abcdefghij\r\nk\r\n";
    int pos = 0;
    // The limit of 4 leaves out the terminator, so the array needs 5 bytes. The rest of the long
    // line is dropped, and the next call starts at "k".
    char line[5];
    ASSERT_EQ(ReadTextLine(longLine.data(), &pos, static_cast<int>(longLine.size()), line, 4), 0);
    EXPECT_STREQ(line, "abcd");
    ASSERT_EQ(ReadTextLine(longLine.data(), &pos, static_cast<int>(longLine.size()), line, 4), 0);
    EXPECT_STREQ(line, "k");
}

TEST(ErrorLog, OffByDefaultAndWritesWhenOn) {
    yxtest::TempDir dir;
    ErrorLogWrite(1, "never");
    ErrorLogEnable(true, dir.str().c_str());
    // A flag of 0 writes nothing even while the log is on.
    ErrorLogWrite(0, "flag zero");
    ErrorLogPrintf(1, "tile %d bad", 7);
    ErrorLogWrite(1, "second");
    ErrorLogEnable(false, dir.str().c_str());
    ErrorLogWrite(1, "after");
    EXPECT_EQ(yxtest::ReadFile(dir / "error.txt"), "tile 7 bad\nsecond\n");
}

}  // namespace
