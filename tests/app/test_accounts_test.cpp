/*
 * Checks which account numbers a testuin.cfg marks as test accounts, which game key and nick go
 * with them, and how the login key buffer is filled. A test writes a config text into its own
 * temporary folder, loads it and asks the global query functions. That state is shared by the
 * whole process, so the fixture resets it before and after each test.
 */
#include "app/test_accounts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "tests/support/test_support.h"

namespace {

class TestAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientLog::ResetErrorTexts();
        ResetTestAccounts();
    }
    void TearDown() override { ResetTestAccounts(); }
    void Load(const std::string& text) {
        auto path = dir_ / "testuin.cfg";
        yxtest::WriteFile(path, text);
        LoadTestUinConfig(path.string().c_str());
    }
    yxtest::TempDir dir_;
};

TEST_F(TestAccountsTest, WithoutTheFileTheBuiltInRangeApplies) {
    LoadTestUinConfig((dir_ / "testuin.cfg").string().c_str());
    struct Case {
        uint32_t uin;
        bool test;
    } cases[] = {{3999, false}, {4000, true}, {6000, true}, {8000, true}, {8001, false}, {0, false},
                 {0xFFFFFFFF, false}};
    for (const Case& c : cases) EXPECT_EQ(c.test, IsTestUin(c.uin)) << c.uin;
    EXPECT_STREQ("moravint8402961", GetTestGameKey());
    EXPECT_STREQ("tester", GetTestNick());
}

TEST_F(TestAccountsTest, FirstQuestionReadsTheFileInTheWorkingFolder) {
    auto old = std::filesystem::current_path();
    // IsTestUin looks for the file by its bare name, so the process has to stand in this folder.
    // No Load may come before, as the first question does the reading.
    std::filesystem::current_path(dir_.path());
    yxtest::WriteFile(dir_ / "testuin.cfg", "flag = 1 gmuin = {{10, 20}}");
    EXPECT_TRUE(IsTestUin(15));
    // Read once: a later change of the file is not seen.
    yxtest::WriteFile(dir_ / "testuin.cfg", "flag = 1 gmuin = {{30, 40}}");
    EXPECT_FALSE(IsTestUin(35));
    std::filesystem::current_path(old);
}

TEST_F(TestAccountsTest, FileSettingsApplyWithFlagOne) {
    // Flag 1 replaces the built-in range, so 4000 no longer matches. The three-element entry is
    // dropped (300 fails), 900 to 800 holds no number, the bare 5 is no range, and the text '1000'
    // converts to a number, which lets 1050 match.
    Load("flag = 1 gamekey = 'abcdefghijklmnopqrst' nick = 'Tom' "
         "gmuin = {{100, 200}, {300, 300, 1}, {900, 800}, 5, {'1000', 1100}, {4294967295, 4294967295}}");
    struct Case {
        uint32_t uin;
        bool test;
    } cases[] = {{100, true}, {200, true}, {201, false}, {300, false}, {850, false}, {1050, true},
                 {4000, false}, {0xFFFFFFFF, true}};
    for (const Case& c : cases) EXPECT_EQ(c.test, IsTestUin(c.uin)) << c.uin;
    EXPECT_STREQ("abcdefghijklmnopqrst", GetTestGameKey());
    EXPECT_STREQ("Tom", GetTestNick());
}

TEST_F(TestAccountsTest, FlagOneWithoutRangesMatchesNothing) {
    Load("flag = 1");
    EXPECT_FALSE(IsTestUin(4000));
    EXPECT_STREQ("", GetTestGameKey());
    EXPECT_STREQ("", GetTestNick());
}

TEST_F(TestAccountsTest, OtherFlagsUseTheBuiltInRange) {
    for (const char* text : {"flag = 0 gmuin = {{1, 2}}", "flag = 'x'", "gamekey = 'k'", "flag = 2"}) {
        Load(text);
        EXPECT_TRUE(IsTestUin(4000)) << text;
        EXPECT_FALSE(IsTestUin(1)) << text;
        EXPECT_STREQ("moravint8402961", GetTestGameKey()) << text;
    }
}

TEST_F(TestAccountsTest, AFailingFileGivesNoRange) {
    // The error comes after both globals are set, yet neither this range nor the built-in one
    // applies.
    Load("flag = 1 gmuin = {{1, 2}} error('broken')");
    EXPECT_FALSE(IsTestUin(1));
    EXPECT_FALSE(IsTestUin(4000));
    EXPECT_STREQ("moravint8402961", GetTestGameKey());
    Load("gmuin = {{1, 2}");  // does not compile
    EXPECT_FALSE(IsTestUin(4000));
}

TEST_F(TestAccountsTest, BadShapesAreSkipped) {
    // b would cover 3 if true counted as a number. t contains itself, so reading it as entry e
    // must not recurse without end.
    Load("flag = 1 gmuin = {a = {1, 2}, b = {true, 5}, c = {0/0, 1/0}, d = {-5, 10}} "
         "t = {} t.t = t gmuin.e = t");
    EXPECT_TRUE(IsTestUin(1));   // from a
    EXPECT_FALSE(IsTestUin(3));
    EXPECT_TRUE(IsTestUin(0));   // c: NaN and infinity read as 0..0
    // d: -5 wraps to 4294967291, above 10, so it matches nothing.
    EXPECT_FALSE(IsTestUin(7));
}

TEST_F(TestAccountsTest, LoginKeyIsSixteenBytes) {
    unsigned char* key = GetLoginKey();
    // The text has 15 characters, so the sixteenth byte has to be zero.
    SetLoginKey("moravint8402961", std::strlen("moravint8402961"));
    EXPECT_EQ(0, std::memcmp(key, "moravint8402961\0", 16));
    SetLoginKey("0123456789abcdefXYZ", 19);
    EXPECT_EQ(0, std::memcmp(key, "0123456789abcdef", 16));
    SetLoginKey(nullptr, 5);
    for (size_t i = 0; i < kLoginKeySize; ++i) EXPECT_EQ(0, key[i]);
}

}  // namespace
