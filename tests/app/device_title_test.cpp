/*
 * Checks how the window title is put together: from the realver text and the version word when
 * there is a realver, otherwise from the YXFILEVERSION mark that GetFileVersionNumber finds in the
 * program's file. Lookups in the text colour table are checked as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/device_title.h"
#include "world/text_colors.h"
#include "tests/support/test_support.h"

namespace {

TEST(DeviceTitle, RealverAndVersionWord) {
    char title[128];
    BuildDeviceTitle(title, sizeof title, "1.0.0.1", 0x02030405u, "");
    // Both literals are GBK, like the title the window gets.
    EXPECT_STREQ(title, "YxStarwick之Tidewyrm(1.0.0.1)    客户端版本号:2.3.4.5");
}

TEST(DeviceTitle, IsCutToItsBuffer) {
    char title[16];
    BuildDeviceTitle(title, sizeof title, "1.0.0.1", 0x02030405u, "");
    EXPECT_EQ(std::string(title), std::string("YxStarwick之Tidewyrm").substr(0, 15));
}

TEST(DeviceTitle, WithoutRealverTheProgramVersionNamesIt) {
    yxtest::TempDir dir;
    struct Case { std::string bytes; int32_t number; const char* title; } cases[] = {
        {"junk YXFILEVERSION=1.5.3.7\0more", 10500307, "YxStarwick1.05"},
        {"YXFILEVERSION=2.34.0.1", 23400001, "YxStarwick2.34"},
        {"no mark here", -1, "YxStarwick0.00"},
        {"YXFILEVERSION=bad", -1, "YxStarwick0.00"},
    };
    for (const auto& c : cases) {
        const auto path = dir / "prog";
        yxtest::WriteFile(path, c.bytes);
        EXPECT_EQ(GetFileVersionNumber(path.c_str()), c.number) << c.bytes;
        char title[128];
        BuildDeviceTitle(title, sizeof title, "", 0, path.c_str());
        EXPECT_STREQ(title, c.title) << c.bytes;
    }
    EXPECT_EQ(GetFileVersionNumber((dir / "missing").c_str()), -1);
    EXPECT_EQ(GetFileVersionNumber(nullptr), -1);
}

TEST(DeviceTitle, MarkAcrossReadBlocksIsFound) {
    yxtest::TempDir dir;
    // The mark is 14 bytes long, so around offset 65536 these paddings split the mark, split the
    // version behind it, cut off only its last digit, and put all of it after the boundary.
    for (size_t pad : {65536 - 5, 65536 - 16, 65536 - 20, 65536}) {
        yxtest::WriteFile(dir / "prog", std::string(pad, 'x') + "YXFILEVERSION=3.1.4.1");
        EXPECT_EQ(GetFileVersionNumber((dir / "prog").c_str()), 30100401) << pad;
    }
}

TEST(TextColors, TableAndControlColours) {
    EXPECT_EQ(GetTextColor(0), 0xFF000000u);
    EXPECT_EQ(GetTextColor(1), 0xFFFED900u);
    EXPECT_EQ(GetTextColor(28), 0xFF8F60F8u);
    // Indexes outside the table give opaque white.
    EXPECT_EQ(GetTextColor(29), 0xFFFFFFFFu);
    EXPECT_EQ(GetTextColor(-1), 0xFFFFFFFFu);
    uint32_t ctrl[12] = {};
    EXPECT_EQ(GetTextColorTable(ctrl), 12);
    EXPECT_EQ(ctrl[11], 0xFFE1C89Bu);
}

}  // namespace
