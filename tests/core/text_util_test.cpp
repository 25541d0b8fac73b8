#include "core/text_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

TEST(SafeSprintf, TruncationContract) {
    struct Case { int value; const char* text; int result; };
    const Case cases[] = {
        {1234567, "1234567", 7},
        {12345678, "1234567", 8},
        {123456789, "1234567", -1},
        {42, "42", 2},
    };
    for (const Case& c : cases) {
        char buf[8];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(SafeSprintf(buf, sizeof buf, "%d", c.value), c.result) << c.value;
        EXPECT_STREQ(buf, c.text) << c.value;
    }
}

TEST(SafeSprintf, BadArgumentsNeverWrite) {
    char buf[4] = "abc";
    EXPECT_EQ(SafeSprintf(nullptr, 4, "x"), -1);
    EXPECT_EQ(SafeSprintf(buf, 0, "x"), -1);
    EXPECT_EQ(SafeSprintf(buf, -3, "x"), -1);
    EXPECT_STREQ(buf, "abc");
    char one[1] = {'q'};
    EXPECT_EQ(SafeSprintf(one, 1, "%s", "long"), -1);
    EXPECT_EQ(one[0], 0);
}

int CallVsn(char* buf, int size, int count, const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    int r = SafeVsnprintf(buf, size, count, fmt, a);
    va_end(a);
    return r;
}

TEST(SafeVsnprintf, CountAndBufferLimits) {
    char buf[8];
    EXPECT_EQ(CallVsn(buf, 8, -1, "%s", "abcdefg"), 7);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(CallVsn(buf, 8, -1, "%s", "abcdefgh"), -1);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(CallVsn(buf, 8, 3, "%s", "abcdef"), -1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(CallVsn(buf, 8, 3, "%s", "ab"), 2);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(CallVsn(buf, 8, 100, "%s", "abcdefghij"), -1);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(CallVsn(buf, 8, 0, "%s", "a"), -1);
    EXPECT_EQ(CallVsn(buf, 8, -2, "%s", "a"), -1);
    EXPECT_EQ(CallVsn(buf, 0, -1, "%s", "a"), -1);
    EXPECT_EQ(CallVsn(nullptr, 8, -1, "%s", "a"), -1);
}

// Texts built by appending to themselves: the cut never leaves half a
// double-byte character, and the buffer may be one of the arguments.
TEST(SafeAppendf, AppendsCutsWholeCharactersAndReadsItself) {
    struct Case { const char* start; const char* piece; const char* text; int result; };
    const Case cases[] = {
        {"ab", "cd", "abcd", 4},
        {"abc", "defg", "abcdefg", 7},
        {"abc", "defgh", "abcdefg", -1},
        {"abcdef", "中", "abcdef", -1},  // one byte left: the character stays out whole
        {"abcde", "中", "abcde中", 7},
        {"", "x中", "x中", 3},
    };
    for (const Case& c : cases) {
        char buf[8];
        std::memset(buf, 'q', sizeof buf);
        std::strcpy(buf, c.start);
        EXPECT_EQ(SafeAppendf(buf, sizeof buf, "%s", c.piece), c.result) << c.start << "+" << c.piece;
        EXPECT_STREQ(buf, c.text) << c.start << "+" << c.piece;
    }
    char self[16] = "ab";
    EXPECT_EQ(SafeAppendf(self, sizeof self, "%s-%d", self, 3), 6);
    EXPECT_STREQ(self, "abab-3");
    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator: the last byte gives way
    EXPECT_EQ(SafeAppendf(full, sizeof full, "x"), -1);
    EXPECT_STREQ(full, "abc");
    EXPECT_EQ(SafeAppendf(nullptr, 4, "x"), -1);
    EXPECT_EQ(SafeAppendf(full, 0, "x"), -1);
}

// The decimal writer gives printf's "%lld" text, or nothing when the buffer
// is too small (never a cut number), and appends after the text it is given.
TEST(FormatDecimal, PrintfTextOrNothing) {
    struct Case { int64_t value; int size; const char* text; int result; };
    const Case cases[] = {
        {0, 8, "0", 1},
        {-7, 8, "-7", 2},
        {1234567, 8, "1234567", 7},
        {12345678, 8, "", 0},  // no room for the terminator
        {INT64_MAX, 32, "9223372036854775807", 19},
        {INT64_MIN, 32, "-9223372036854775808", 20},
        {5, 1, "", 0},
    };
    for (const Case& c : cases) {
        char buf[32];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(FormatDecimal(buf, c.size, c.value), c.result) << c.value;
        EXPECT_STREQ(buf, c.text) << c.value;
    }
    char buf[16] = "12/";
    EXPECT_EQ(AppendDecimal(buf, sizeof buf, 3, 345), 6);
    EXPECT_STREQ(buf, "12/345");
    EXPECT_EQ(AppendDecimal(buf, 5, 3, 345), 0);
    EXPECT_STREQ(buf, "12/");
    EXPECT_EQ(FormatDecimal(nullptr, 8, 1), 0);
    EXPECT_EQ(AppendDecimal(buf, 4, 4, 1), 0);  // the text already fills the buffer
}

TEST(SafeStrCopy, Results) {
    char buf[6];
    EXPECT_EQ(SafeStrCopy(buf, 6, "hello"), 0);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(SafeStrCopy(buf, 6, "hello!"), kTextErange);
    EXPECT_STREQ(buf, "hello");  // a source too long leaves the destination as it was
    EXPECT_EQ(SafeStrCopy(buf, 0, "a"), kTextErange);
    EXPECT_EQ(SafeStrCopy(buf, -1, "a"), kTextEinval);
    EXPECT_EQ(SafeStrCopy(nullptr, 6, "a"), kTextEinval);
    EXPECT_EQ(SafeStrCopy(buf, 6, nullptr), kTextEinval);
    char arr[4];
    EXPECT_EQ(SafeStrCopy(arr, "abc"), 0);
    EXPECT_EQ(SafeStrCopy(arr, "abcd"), kTextErange);
}

TEST(SafeStrCopyCount, CountsBytesAndKeepsCharactersWhole) {
    char buf[8];
    EXPECT_EQ(SafeStrCopyCount(buf, 8, "abcdef", 3), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(SafeStrCopyCount(buf, 8, "ab", 5), 0);
    EXPECT_STREQ(buf, "ab");
    // A cut between lead and trail byte drops the lone lead byte.
    EXPECT_EQ(SafeStrCopyCount(buf, 8, "a\xB0\xA1z", 2), 0);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(SafeStrCopyCount(buf, 8, "a\xB0\xA1z", 3), 0);
    EXPECT_STREQ(buf, "a\xB0\xA1");
    EXPECT_EQ(SafeStrCopyCount(buf, 8, "abcdefgh", 8), kTextEinval);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(SafeStrCopyCount(buf, 8, "abc", 0), kTextEinval);
    EXPECT_EQ(SafeStrCopyCount(buf, 0, "abc", 1), kTextEinval);
}

TEST(SafeStrCat, Results) {
    char buf[8] = "abc";
    EXPECT_EQ(SafeStrCat(buf, 8, "defg"), 0);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(SafeStrCat(buf, 8, "h"), kTextErange);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(SafeStrCat(buf, 0, "h"), kTextErange);
    EXPECT_EQ(SafeStrCat(buf, -1, "h"), kTextEinval);
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(SafeStrCat(unterminated, 4, "x"), kTextEinval);
    EXPECT_EQ(unterminated[0], 0);
}

TEST(SafeStrCatCount, Results) {
    char buf[8] = "ab";
    EXPECT_EQ(SafeStrCatCount(buf, 8, "cdefgh", 3), 0);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(SafeStrCatCount(buf, 8, "x", 3), kTextErange);  // 5 + 3 + 1 > 8
    EXPECT_EQ(SafeStrCatCount(buf, 8, "xy", 2), 0);
    EXPECT_STREQ(buf, "abcdexy");
    EXPECT_EQ(SafeStrCatCount(buf, 8, "x", 0), kTextEinval);
    EXPECT_EQ(SafeStrCatCount(buf, 0, "x", 0), kTextErange);
    char g[8] = "a";
    EXPECT_EQ(SafeStrCatCount(g, 8, "\xB0\xA1\xB0\xA1", 3), 0);
    EXPECT_STREQ(g, "a\xB0\xA1");
}

TEST(SafeStrLower, NeverLowersTrailBytes) {
    // 0x81 0x41 is one GBK character whose trail byte equals 'A'.
    char text[16] = "AbC\x81\x41Z\x5C";
    EXPECT_EQ(SafeStrLower(text, sizeof text), 0);
    EXPECT_STREQ(text, "abc\x81\x41z\x5C");
    char lone[4] = "A\x81";  // lone lead byte at the end
    EXPECT_EQ(SafeStrLower(lone, 4), 0);
    EXPECT_STREQ(lone, "a\x81");
    char full[3] = {'A', 'B', 'C'};
    EXPECT_EQ(SafeStrLower(full, 3), kTextErange);
    EXPECT_EQ(full[0], 'A');
    EXPECT_EQ(SafeStrLower(full, 0), kTextErange);
    EXPECT_EQ(SafeStrLower(nullptr, 3), kTextEinval);
}

TEST(CharacterTests, Classes) {
    struct Case { int c; bool digit, upper, lower, symbol, ascii, printable; };
    const Case cases[] = {
        {'5', true, false, false, false, true, true},
        {'Q', false, true, false, false, true, true},
        {'q', false, false, true, false, true, true},
        {' ', false, false, false, true, true, true},
        {'~', false, false, false, true, true, true},
        {'[', false, false, false, true, true, true},
        {127, false, false, false, false, false, false},
        {31, false, false, false, false, false, false},
        {0xB0, false, false, false, false, false, true},
    };
    for (const Case& k : cases) {
        char c = static_cast<char>(k.c);
        EXPECT_EQ(IsDigitChar(c), k.digit) << k.c;
        EXPECT_EQ(IsUpperChar(c), k.upper) << k.c;
        EXPECT_EQ(IsLowerChar(c), k.lower) << k.c;
        EXPECT_EQ(IsSymbolChar(c), k.symbol) << k.c;
        EXPECT_EQ(IsPrintableAscii(c), k.ascii) << k.c;
        EXPECT_EQ(IsPrintableChar(c), k.printable) << k.c;
    }
}

TEST(GbkPosition, Walk) {
    struct Case { const char* text; int index; bool in, lead, trail; };
    const Case cases[] = {
        {"\xB0\xA1" "a", 0, true, true, false},
        {"\xB0\xA1" "a", 1, true, false, true},
        {"\xB0\xA1" "a", 2, false, false, false},
        {"\x80" "a", 0, false, false, false},
        {"a\xD5\x5C", 2, true, false, true},       // trail byte 0x5C is no backslash
        {"a\xD5\x5C\\", 3, false, false, false},  // the real backslash after it
        {"\xB0\xA1\xB0\xA1", 2, true, true, false},
        {"ab\xB0", 2, true, true, false},  // lone lead byte at the end
        {"ab\xB0", 3, false, false, false},  // its terminator is nothing
        {"ab\xB0", 9, false, false, false},  // past the end is never read
        {"ab", -1, false, false, false},
        // After a trail byte, 0x80 and 0xFF are single bytes, as at the start.
        {"\xB0\xA1\x80" "a", 2, false, false, false},
        {"\xB0\xA1\xFF" "a", 2, false, false, false},
        {"\xB0\xA1\x80\xB0\xA1", 3, true, true, false},
        {"\xB0\xA1\xFF\xB0\xA1", 4, true, false, true},
        {"\xB0\xA1\xFE\xA1", 2, true, true, false},
        {"\xFF\xB0\xA1", 1, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInDbcsChar(c.text, c.index), c.in) << c.index;
        EXPECT_EQ(IsDbcsLeadByte(c.text, c.index), c.lead) << c.index;
        EXPECT_EQ(IsDbcsTrailByte(c.text, c.index), c.trail) << c.index;
    }
    EXPECT_FALSE(IsInDbcsChar(nullptr, 0));
}

TEST(IsValidNameText, Cases) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"abc_12", true}, {"a[b", true}, {"\xD5\xC5\xC8\xFD", true}, {"", true},
        {"ab\xB0", true}, {"a b", false}, {"a-b", false}, {"\xB0\x3F", false},
        {"\xD5\x5C", true}, {"\\", true}, {"a{", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidNameText(c.text), c.ok) << c.text;
    EXPECT_FALSE(IsValidNameText(nullptr));
}

TEST(CopyBoundedText, CutsBeforeAWholeCharacterAndTerminates) {
    const struct {
        const char* text;
        size_t size;
        const char* kept;
    } rows[] = {{"abc", 8, "abc"}, {"abcdef", 4, "abc"}, {nullptr, 4, ""}, {"ab", 1, ""},
                // GBK: 0xD6D0 is one character; it does not fit in the last byte.
                {"a\xD6\xD0", 3, "a"}, {"a\xD6\xD0", 4, "a\xD6\xD0"}, {"\xD6\xD0\xCE\xC4", 4, "\xD6\xD0"}};
    for (const auto& r : rows) {
        char out[8];
        std::memset(out, 'x', sizeof out);
        CopyBoundedText(out, r.size, r.text);
        EXPECT_STREQ(out, r.kept) << r.size;
    }
    char untouched = 'x';
    CopyBoundedText(&untouched, 0, "abc");
    EXPECT_EQ(untouched, 'x');
}

// "采药" is B2 C9 D2 A9, "战士" D5 BD CA BF: a hit starts and ends on
// character boundaries, never across two characters or on half of one.
TEST(ContainsGbkText, HitsOnlyWholeCharacters) {
    const struct {
        const char* text;
        const char* word;
        bool found;
    } rows[] = {
        {"\xB2\xC9\xD2\xA9", "\xD2\xA9", true},   // second character
        {"\xB2\xC9\xD2\xA9", "\xC9\xD2", false},  // trail of one, lead of the next
        {"\xB2\xC9", "\xB2", false},                // half a character
        {"\xB2\xC9", "\xC9", false},
        {"ab\xB2\xC9", "b", true},
        {"ab\xB2\xC9", "b\xB2\xC9", true},
        {"\xCE\xD2\xCA\xC7\xD5\xBD\xCA\xBF", "\xD5\xBD\xCA\xBF", true},  // "我是战士" has "战士"
        {"\xB0\xD5\xBD\xCA\xBF\xB0", "\xD5\xBD\xCA\xBF", false},           // its bytes across characters
        {"\xD6\x61x", "ax", false},                  // a trail byte in the ASCII range
        {"x\xB0", "\xB0", true},                      // a lead byte ending the text stands alone
        {"\x80\xB2\xC9", "\xB2\xC9", true},        // 0x80 is a single byte
        {"x", "", true},
        {"", "", true},
        {"", "a", false},
        {"abc", "abcd", false},
    };
    for (const auto& r : rows) EXPECT_EQ(ContainsGbkText(r.text, r.word), r.found) << r.text << " / " << r.word;
    EXPECT_FALSE(ContainsGbkText(nullptr, "a"));
    EXPECT_FALSE(ContainsGbkText("a", nullptr));
}

TEST(ParseLeadingNumber, Cases) {
    const struct {
        const char* text;
        int number;
    } rows[] = {{"ab0012c", 12}, {"none", 0}, {nullptr, 0}, {"", 0}, {"x7y8", 7}, {"0000", 0},
                {"2147483647", 2147483647}, {"99999999999", 2147483647}, {"-5", 5}};
    for (const auto& r : rows) EXPECT_EQ(ParseLeadingNumber(r.text), r.number) << (r.text ? r.text : "null");
}

TEST(FormatChineseNumber, Cases) {
    struct Case { int n; const char* text; };
    const Case cases[] = {
        {0, "零"}, {10, "十"}, {15, "十五"}, {105, "一百零五"}, {1010, "一千零一十"},
        {20000, "二万"}, {100010, "十"}, {-5, "零"}, {10101, "一万零一百零一"},
        {99999, "九万九千九百九十九"},
    };
    for (const Case& c : cases) {
        char buf[21];
        FormatChineseNumber(buf, sizeof buf, c.n);
        EXPECT_STREQ(buf, c.text) << c.n;
    }
    char buf[21];
    std::memset(buf, 'x', sizeof buf);
    FormatChineseNumber(buf, sizeof buf, 99999);
    EXPECT_EQ(std::strlen(buf), 18u);
    EXPECT_EQ(buf[19], 0);
    EXPECT_EQ(buf[20], 0);
    char small[6];
    FormatChineseNumber(small, sizeof small, 99999);  // cut on a whole character
    EXPECT_STREQ(small, "九万");
}

TEST(Crc32Msb, ShortInputsArePacked) {
    InitCrc32Table();
    const unsigned char two[] = {0x12, 0x34};
    EXPECT_EQ(Crc32Msb(two, 2), 0x12340000u);
    const unsigned char four[] = {0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_EQ(Crc32Msb(four, 4), 0xDEADBEEFu);
    EXPECT_EQ(Crc32Msb(four, 0), 0u);
    // With four zero bytes appended the register walk equals the direct
    // MSB-first CRC (0x0376E6E7 for "123456789"), inverted at the end.
    EXPECT_EQ(Crc32Msb("123456789\0\0\0", 13), ~0x0376E6E7u);
    EXPECT_NE(Crc32Msb("123456789", 9), Crc32Msb("123456780", 9));
}

TEST(GetModuleDir, EndsWithSlash) {
    char buf[1024];
    ASSERT_TRUE(GetModuleDir(buf, sizeof buf));
    size_t n = std::strlen(buf);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(buf[0], '/');
    EXPECT_EQ(buf[n - 1], '/');
    char tiny[4];
    EXPECT_FALSE(GetModuleDir(tiny, sizeof tiny));
    EXPECT_EQ(std::strlen(tiny), 3u);
}

}  // namespace
