/*
 * Checks a reader that finds sections, keys and loose tokens in INI text, given directly or loaded
 * from a file. The reader keeps a search position: a last argument of true starts from the
 * beginning, false goes on after the previous result. A section comes back as an object with its
 * own text, so its keys are looked up inside it alone.
 */
#include <gtest/gtest.h>

#include "gfx/ini_text.h"
#include "tests/gfx/avatar_fixture.h"

namespace {

IniText FromText(const char* text) {
    IniText ini;
    ini.LoadText(text);
    return ini;
}

TEST(IniText, SectionsDropCommentsAndFindValues) {
    IniText ini = FromText("[stand]\r\nstand = 3 ; comment\r\nwalk=5#x\r\n[run]\nrun=7\n");
    auto stand = ini.GetSection("stand", '[', ']', true);
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->Text().find("comment"), std::string::npos);
    EXPECT_EQ(stand->Text().find("x"), std::string::npos);
    EXPECT_EQ(stand->GetInt("stand", true), 3);
    EXPECT_EQ(stand->GetInt("walk", true), 5);
    // The key run belongs to the next section, so it is missing here and reads as 0.
    EXPECT_EQ(stand->GetInt("run", true), 0);
    auto run = ini.GetSection("run", '[', ']', false);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->GetInt("run", true), 7);
    EXPECT_FALSE(ini.GetSection("jump", '[', ']', true));
    // A null name selects the whole text, so a key under [run] is found.
    auto whole = ini.GetSection(nullptr, '[', ']', false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetInt("run", true), 7);
}

TEST(IniText, KeysCountOnlyAtLineStarts) {
    IniText ini = FromText("a=1\nab=2\nc =\nd= x y\ne");
    EXPECT_EQ(ini.GetInt("a", true), 1);
    EXPECT_EQ(ini.GetInt("ab", true), 2);
    // The b inside ab does not start a line, so it is no key.
    EXPECT_FALSE(ini.GetString("b", true));
    // The fallback "?" tells a key with an empty value from a missing one.
    EXPECT_EQ(ini.GetString("c", true).value_or("?"), "");
    EXPECT_EQ(ini.GetString("d", true).value_or("?"), "x");
    EXPECT_FALSE(ini.GetString("e", true));
}

TEST(IniText, TokensAndNumbers) {
    // A leading x means hexadecimal and b binary; blanks, commas and tabs separate. X2g stops at
    // the g and gives 2.
    IniText ini = FromText("x1F b101 12 ,7\t-3 X2g");
    EXPECT_EQ(ini.GetNumber(true), 31);
    EXPECT_EQ(ini.GetNumber(false), 5);
    EXPECT_EQ(ini.GetNumber(false), 12);
    EXPECT_EQ(ini.GetNumber(false), 7);
    EXPECT_EQ(ini.GetNumber(false), -3);
    EXPECT_EQ(ini.GetNumber(false), 2);
    EXPECT_EQ(ini.GetNumber(false), IniText::kNoNumber);
    EXPECT_EQ(ini.GetNumber(true), 31);
    // A last token without a line end comes whole, then nothing.
    IniText end = FromText("one two");
    EXPECT_EQ(end.GetToken(true).value_or(""), "one");
    EXPECT_EQ(end.GetToken(false).value_or(""), "two");
    EXPECT_FALSE(end.GetToken(false));
}

TEST(IniText, SectionNamedTwice) {
    IniText ini = FromText("[s]\nv=1\n[s]\nv=2\n");
    auto first = ini.GetSection("s", '[', ']', true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetInt("v", true), 1);
    auto second = ini.GetSection("s", '[', ']', false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetInt("v", true), 2);
    EXPECT_FALSE(ini.GetSection("s", '[', ']', false));
    auto again = ini.GetSection("s", '[', ']', false);  // the failed search restarted
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("v", true), 1);
}

TEST(IniText, LongTokensAreCutAt255Bytes) {
    const std::string longWord(600, 'q');
    IniText ini = FromText(("k=" + longWord + "\n" + longWord + " z").c_str());
    EXPECT_EQ(ini.GetString("k", true).value_or("").size(), IniText::kMaxToken);
    EXPECT_EQ(ini.GetToken(true).value_or("").size(), IniText::kMaxToken);  // "k=qqq..." cut
    EXPECT_EQ(ini.GetToken(false).value_or("").size(), IniText::kMaxToken);
    // z comes next only because the rest of a cut token is skipped; otherwise the 602 bytes of the
    // first would fill three tokens of 255, 255 and 92.
    EXPECT_EQ(ini.GetToken(false).value_or(""), "z");
}

TEST(IniText, MissingFileGivesAnEmptyReader) {
    gfxtest::InGameDir game;
    IniText ini("nothing\\here.ini");
    EXPECT_TRUE(ini.IsEmpty());
    EXPECT_FALSE(ini.GetSection("a", '[', ']', true));
    EXPECT_FALSE(ini.GetToken(true));
    EXPECT_EQ(ini.GetNumber(true), IniText::kNoNumber);
    // A missing key gives 0, unlike GetNumber, which has its own value for nothing found.
    EXPECT_EQ(ini.GetInt("a", true), 0);
    yxtest::WriteFile(game.dir() / "DHConfig.ini", "[DH_FY_0001.gso]\r\nTimeSpan=120\r\n");
    IniText file("DHConfig.ini");
    auto s = file.GetSection("DH_FY_0001.gso", '[', ']', true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetInt("TimeSpan", true), 120);
}

}  // namespace
