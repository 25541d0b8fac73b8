/*
 * Tests the reader of a key=value update file and the parser for dotted version numbers. Each file
 * test writes its text to a temporary folder, reads it into a record prefilled with junk, and
 * compares the fields. The junk shows which fields the reader really sets: a successful read must
 * clear those without a key, while a failed one must leave the record as it was.
 */
#include "core/update_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_support.h"

namespace {

class UpdateConfigTest : public ::testing::Test {
protected:
    UpdateConfig Read(const std::string& text) {
        yxtest::WriteFile(dir_ / "update.cfg", text);
        UpdateConfig c;
        // Without this fill, a field the reader forgot to set could pass as zero by chance.
        std::memset(&c, 0x55, sizeof c);
        EXPECT_TRUE(ReadUpdateConfig(&c, (dir_ / "update.cfg").c_str()));
        return c;
    }
    yxtest::TempDir dir_;
};

TEST_F(UpdateConfigTest, OnlyVerGivesVersionBytesAndEmptyTexts) {
    UpdateConfig c = Read("ver=1.2.3.4\n");
    EXPECT_EQ(c.version, 0x01020304u);
    EXPECT_STREQ(c.addr, "");
    EXPECT_STREQ(c.realver, "");
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.serverversion, 0);
}

TEST_F(UpdateConfigTest, AllKeysCrLfLinesAndLastValueWins) {
    // The carriage returns must not end up in the values, and the second addr line replaces the
    // first.
    UpdateConfig c = Read(
        "ver=1.0.0.1\r\naddr=10.0.0.1\r\nport=8600\r\nweb=w\r\nexe=e\r\napp=a\r\n"
        "realver=2.3.4.5\r\nserverversion=77\r\nzoneip=z\r\naddr=127.0.0.1\r\n");
    EXPECT_EQ(c.version, 0x01000001u);
    EXPECT_STREQ(c.addr, "127.0.0.1");
    EXPECT_EQ(c.port, 8600);
    EXPECT_STREQ(c.web, "w");
    EXPECT_STREQ(c.exe, "e");
    EXPECT_STREQ(c.app, "a");
    EXPECT_STREQ(c.realver, "2.3.4.5");
    EXPECT_EQ(c.serverversion, 77);
    EXPECT_STREQ(c.zoneip, "z");
}

TEST_F(UpdateConfigTest, KeysMatchExactlyAndValuesAreNotTrimmed) {
    // The space in "ver =" belongs to the key, so it does not match, and neither does the
    // uppercase form; the version stays 0. The app line splits at its first equals sign, so the
    // value keeps the second one and both outer spaces.
    UpdateConfig c = Read("ver =1.2.3.4\nVER=9.9.9.9\nno equals here\napp= x=y \nunknown=1\n");
    EXPECT_EQ(c.version, 0u);
    EXPECT_STREQ(c.app, " x=y ");
}

TEST_F(UpdateConfigTest, LongLinesAreCutAndTheirRestSkipped) {
    std::string value(300, 'a');
    std::string realver(100, 'r');
    // The very long line of x's checks that skipping goes on to the real line end, however far
    // away, so that zoneip is still found.
    UpdateConfig c = Read("addr=" + value + "port=1\n" + "realver=" + realver + "\nport=5\n" +
                          std::string(100000, 'x') + "\nzoneip=ok");
    // 255 characters of the line were read: "addr=" and 250 of the value.
    EXPECT_EQ(std::strlen(c.addr), 250u);
    EXPECT_EQ(std::string(c.addr), std::string(250, 'a'));
    EXPECT_EQ(std::strlen(c.realver), 63u);  // field size 64, always terminated
    EXPECT_EQ(c.port, 5);
    EXPECT_STREQ(c.zoneip, "ok");  // last line without a line end
}

TEST_F(UpdateConfigTest, MissingFileFailsAndLeavesRecordAlone) {
    UpdateConfig c;
    std::memset(&c, 0x55, sizeof c);
    EXPECT_FALSE(ReadUpdateConfig(&c, (dir_ / "none.cfg").c_str()));
    // Four untouched fill bytes of 0x55 make up this value.
    EXPECT_EQ(c.port, 0x55555555);
}

TEST(ParseVersion, PartsAndShortForms) {
    struct Case { const char* text; uint32_t want; };
    // Missing parts count as zero on the right, so "2.3" gives 0x02030000 and "7" gives
    // 0x07000000. A fifth part is ignored.
    const Case cases[] = {
        {"1.2.3.4", 0x01020304u}, {"255.255.255.255", 0xFFFFFFFFu}, {"2.3", 0x02030000u},
        {"", 0u}, {"7", 0x07000000u}, {"1.2.3.4.5", 0x01020304u},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseVersion(c.text), c.want) << c.text;
    EXPECT_EQ(ParseVersion(nullptr), 0u);
}

}  // namespace
