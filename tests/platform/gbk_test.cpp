#include <gtest/gtest.h>

#include "platform/gbk.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Gbk, LiteralsAreGbkAndConvertBothWays) {
    const std::string gbk = "中文abc";  // compiled to GBK
    ASSERT_EQ(gbk, std::string("\xD6\xD0\xCE\xC4" "abc"));
    EXPECT_EQ(platform::GbkToUtf8(gbk), U8(u8"中文abc"));
    EXPECT_EQ(platform::Utf8ToGbk(U8(u8"中文abc")), gbk);
    EXPECT_EQ(platform::GbkToUtf8(""), "");
}

TEST(Gbk, BadBytesBecomeQuestionMarksAndTheRestSurvives) {
    struct Case {
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {std::string("a\xD6"), "a?"},                    // lone lead byte at the end
        {std::string("\xD6" "\"x"), "?\"x"},             // lead byte before a quote: the quote stays
        {std::string("\xFF" "b"), "?b"},                 // never a GBK byte
        {std::string("\xD6\xD0\xD6"), U8(u8"中") + "?"},  // good character, then half of one
    };
    for (const Case& c : cases) EXPECT_EQ(platform::GbkToUtf8(c.gbk), c.utf8);
}

TEST(Gbk, Utf8WithoutGbkCharacterGivesOneQuestionMarkEach) {
    EXPECT_EQ(platform::Utf8ToGbk(U8(u8"x\U0001F600y")), "x?y");
    EXPECT_EQ(platform::Utf8ToGbk(U8(u8"\U0001F600\U0001F600")), "??");
    // Broken UTF-8: each stray byte is one '?'.
    EXPECT_EQ(platform::Utf8ToGbk(std::string("a\x80\xE4" "b")), "a??b");
    EXPECT_EQ(platform::Utf8ToGbk(std::string("\xE4\xB8")), "??");  // cut short at the end
}

// FreeType's character codes: whole UTF-16 units, one '?' unit per bad byte,
// so nothing after a damaged byte shifts.
TEST(Gbk, Utf16UnitsWithOneQuestionMarkPerBadByte) {
    struct Case {
        std::string gbk;
        std::u16string units;
    } cases[] = {
        {"中文abc", u"\u4E2D\u6587abc"},
        {"a\x81", u"a?"},                      // cut-off lead byte
        {"\xFF" "x\xD6\xD0", u"?x\u4E2D"},    // invalid byte, then text
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::GbkToUtf16(c.gbk), c.units) << c.gbk;
}

TEST(Gbk, SingleCharacterToUnicode) {
    EXPECT_EQ(platform::GbkCharToUnicode(0xD6, 0xD0), U'中');
    EXPECT_EQ(platform::GbkCharToUnicode('A', 0), U'A');
    EXPECT_EQ(platform::GbkCharToUnicode(0xD6, 0x20), 0u);
    EXPECT_EQ(platform::GbkCharToUnicode(0xFF, 0xFF), 0u);
}

}  // namespace
