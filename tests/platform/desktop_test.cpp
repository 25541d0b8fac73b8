/*
 * Checks the desktop services: clipboard, message boxes, display modes and process figures. The
 * tests expect to run without a user at a screen, so windows are created hidden and message boxes
 * must answer by themselves. The clipboard test depends on order, as its first call has to come
 * before a window has brought up video.
 */
#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/display_modes.h"
#include "platform/msgbox.h"
#include "platform/system_info.h"
#include "platform/window.h"

namespace {

TEST(Clipboard, GbkRoundTrip) {
    EXPECT_FALSE(platform::SetClipboardText("early"));  // no video yet: refused, not a crash
    platform::Window window;
    ASSERT_TRUE(window.Create("clip", 0, 0, 64, 64, platform::kWindowHidden)) << window.Error();
    // A driver without a clipboard is a property of the machine, so the test is skipped and does
    // not fail.
    if (!platform::SetClipboardText("复制 text")) GTEST_SKIP() << "no clipboard with this video driver";
    EXPECT_TRUE(platform::HasClipboardText());
    EXPECT_EQ(platform::GetClipboardText(), std::string("复制 text"));
    // 0xFF is no valid GBK byte and comes back as one '?', with the text after it intact. The
    // literal is split because "\xFFend" would take the 'e' as a further hex digit.
    EXPECT_TRUE(platform::SetClipboardText(std::string("bad\xFF") + "end"));
    EXPECT_EQ(platform::GetClipboardText(), "bad?end");
}

TEST(MessageBox, HeadlessGivesDefaultAnswers) {
    struct Case {
        unsigned flags;
        int answer;
    };
    const Case cases[] = {{platform::kMbOk, platform::kIdOk},
                          {platform::kMbOkCancel, platform::kIdOk},
                          {platform::kMbYesNo, platform::kIdYes},
                          {platform::kMbOk | platform::kMbIconError, platform::kIdOk}};
    for (const Case& c : cases) {
        // The counter runs on across calls, so only its growth by one is checked.
        int before = platform::MessageBoxCount();
        EXPECT_EQ(platform::ShowMessageBox("内容", "标题", c.flags), c.answer);
        EXPECT_EQ(platform::MessageBoxCount(), before + 1);
        // The record puts the title first, while the call takes the text first.
        EXPECT_EQ(std::string(platform::LastMessageBox()), std::string("标题|内容"));
    }
    EXPECT_EQ(platform::ShowMessageBox(nullptr, nullptr, platform::kMbOk), platform::kIdOk);
}

TEST(DisplayModes, ListedAndDesktopKnown) {
    auto modes = platform::ListDisplayModes();
    // Has to stop the test here, since modes[0] is used further down.
    ASSERT_FALSE(modes.empty());
    for (const auto& m : modes) {
        EXPECT_GT(m.width, 0);
        EXPECT_GT(m.height, 0);
        EXPECT_GT(m.bits, 0);
    }
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetDesktopSize(&w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    platform::Window window;
    ASSERT_TRUE(window.Create("fs", 0, 0, 64, 64, platform::kWindowHidden));
    EXPECT_FALSE(platform::EnterFullscreen(window, {12345, 17, 32, 0}));  // no such mode
    platform::Window none;
    // A window that was never created is refused even with a listed mode, and leaving fullscreen
    // is refused too.
    EXPECT_FALSE(platform::EnterFullscreen(none, modes[0]));
    EXPECT_FALSE(platform::LeaveFullscreen(none));
}

TEST(SystemInfo, ProcessFacts) {
    platform::ProcessMemory mem;
    ASSERT_TRUE(platform::GetProcessMemory(&mem));
    EXPECT_GT(mem.residentBytes, 0u);
    // Resident pages are part of the mapped address space, so they cannot exceed it.
    EXPECT_GE(mem.virtualBytes, mem.residentBytes);
    platform::CpuTime a = platform::GetProcessCpuTime();
    // Volatile keeps the loop from being optimised away; it must burn enough processor time for
    // the clock to move. User and system time are added because the work may be booked to either.
    volatile uint64_t spin = 0;
    for (int i = 0; i < 20000000; ++i) spin = spin + uint64_t(i);
    platform::CpuTime b = platform::GetProcessCpuTime();
    EXPECT_GT(b.userUs + b.systemUs, a.userUs + a.systemUs);
}

}  // namespace
