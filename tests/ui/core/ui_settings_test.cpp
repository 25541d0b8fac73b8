/*
 * Pins the default UI settings, the key name table, the live widget set, console printing,
 * whole-file reading and the cycle clock. Much of this is state shared by the whole process, so
 * the order of events matters: the widget set must still be empty and the clock uncalibrated when
 * their tests begin. Tests that insert a widget or install a printer take it out again before they
 * end.
 */
#include "ui/core/ui_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "tests/support/test_support.h"
#include "ui/core/ui_clock.h"

namespace {

TEST(UiSettings, Defaults) {
    const UiSettings& s = GetUiSettings();
    EXPECT_EQ(0, s.reserved);
    EXPECT_EQ(1, s.allowDropOnSelf);
    EXPECT_EQ('/', s.markupChar);
    EXPECT_STREQ("/Say", s.sayCommand);
    EXPECT_STREQ("/Script", s.scriptCommand);
    EXPECT_EQ(48u, s.keyNames.size());
    EXPECT_EQ(48, kKeyNameCount);
    const uint32_t colors[] = {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000FF, 0xFF000000, 0xFF0000FF};
    for (int i = 0; i < kDefaultWidgetColorCount; ++i) EXPECT_EQ(colors[i], kDefaultWidgetColors[i]) << i;
}

TEST(UiSettings, KeyNames) {
    // The null cases probe the edges and the gaps: 108 lies between named numpad keys, 124 is one
    // past F12, and 65 and 48 have no entry. Codes 0 and -1 must come back as null too, not index
    // the table.
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {1, "Mouse L"},  {2, "Mouse R"},    {8, "Back"},       {13, "Enter"},     {20, "Caps Lock"},
        {33, "PageUp"},  {34, "PageDn"},    {46, "Delete"},    {96, "Numpad0"},   {105, "Numpad9"},
        {106, "Numpad*"}, {109, "Numpad-"}, {111, "Numpad/"},  {112, "F1"},       {123, "F12"},
        {65, nullptr},   {48, nullptr},     {108, nullptr},    {124, nullptr},    {0, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = GetKeyName(c.code);
        if (c.name) {
            ASSERT_NE(nullptr, got) << c.code;
            EXPECT_STREQ(c.name, got) << c.code;
        } else {
            EXPECT_EQ(nullptr, got) << c.code;
        }
    }
    // The table is in code order with no code twice.
    for (int i = 1; i < kKeyNameCount; ++i) EXPECT_LT(kKeyNameTable[i - 1].code, kKeyNameTable[i].code);
}

TEST(UiSettings, RegistriesStartEmpty) {
    EXPECT_TRUE(UiEventNames().empty());
    EXPECT_TRUE(UiLiveWidgets().empty());
    int dummy = 0;
    // The address of an int serves as a key only. IsLiveWidget must compare pointers without
    // reading through them, because there is no WIDGET behind this one.
    auto* w = reinterpret_cast<const WIDGET*>(&dummy);
    EXPECT_FALSE(IsLiveWidget(w));
    UiLiveWidgets().insert(w);
    EXPECT_TRUE(IsLiveWidget(w));
    UiLiveWidgets().erase(w);
    EXPECT_FALSE(IsLiveWidget(nullptr));
}

std::string g_printed;
void Capture(const char* text) { g_printed += text; }

TEST(UiSettings, DebugPrintReachesTheConsoleOnceInstalled) {
    g_printed.clear();
    // Text printed while no printer is installed is dropped, not kept for later; otherwise it
    // would show up in the 1023 characters counted below.
    UiDebugPrint("before %d", 1);
    EXPECT_EQ("", g_printed);
    SetUiConsolePrinter(Capture);
    std::string longText(2000, 'x');
    UiDebugPrint("%s", longText.c_str());
    // One print carries at most 1023 characters, so the 2000 given here are cut and the rest is
    // lost.
    EXPECT_EQ(1023u, g_printed.size());
    g_printed.clear();
    UiDebugPrint("n=%d", 5);
    EXPECT_EQ("n=5", g_printed);
    // The printer is global, so it is removed here to keep later tests from writing into
    // g_printed.
    SetUiConsolePrinter(nullptr);
}

TEST(UiSettings, ReadWholeFileStopsAtAZeroByte) {
    ClientLog::ResetErrorTexts();
    yxtest::TempDir dir;
    // The explicit length of 7 is needed because a string built from the bare literal would end at
    // the zero byte.
    yxtest::WriteFile(dir / "t.lua", std::string("abc\0def", 7));
    std::string text = "old";
    ASSERT_TRUE(ReadWholeFile((dir / "t.lua").string().c_str(), text));
    EXPECT_EQ("abc", text);
    yxtest::WriteFile(dir / "e.lua", "");
    // An empty file counts as a success and replaces the earlier text, whereas a missing file
    // gives false.
    ASSERT_TRUE(ReadWholeFile((dir / "e.lua").string().c_str(), text));
    EXPECT_EQ("", text);
    EXPECT_FALSE(ReadWholeFile((dir / "none.lua").string().c_str(), text));
}

TEST(UiClock, CalibratesOnceAndConverts) {
    EXPECT_FALSE(IsUiClockCalibrated());
    // Before calibration there is no rate to divide by, so the conversion answers 0.
    EXPECT_EQ(0.0, CyclesToSeconds(1000));
    CalibrateUiClock();
    ASSERT_TRUE(IsUiClockCalibrated());
    int64_t rate = GetCyclesPerSecond();
    EXPECT_GT(rate, 0);
    CalibrateUiClock();
    EXPECT_EQ(rate, GetCyclesPerSecond());
    EXPECT_DOUBLE_EQ(1.0 / static_cast<double>(rate), GetSecondsPerCycle());
    EXPECT_NEAR(2.0, CyclesToSeconds(SecondsToCycles(2.0)), 1e-6);
    double a = NowSeconds();
    double b = NowSeconds();
    EXPECT_LE(a, b);
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so both need
    // their own answer: 0 for NaN, and the largest int64 for 1e300.
    EXPECT_EQ(0, SecondsToCycles(std::nan("")));
    EXPECT_EQ(INT64_MAX, SecondsToCycles(1e300));
}

}  // namespace
