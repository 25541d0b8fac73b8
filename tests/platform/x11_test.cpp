// The same services against a real X server (Xvfb in the test command).
// Without a display they fail: ./test.sh starts Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clipboard.h"
#include "platform/display_modes.h"
#include "platform/window.h"

namespace {

class X11Test : public ::testing::Test {
protected:
    // The suite holds the video subsystem for all its windows, as the client
    // does: closing and reopening the X connection between two windows makes
    // SDL's driver probe fail now and then ("x11 not available").
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        saved_ = driver ? driver : "";
        hadDriver_ = driver != nullptr;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Screen-saver inhibition goes through D-Bus, whose library keeps
        // buffers to the end; the tests do not need it.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        videoHeld_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!videoHeld_) initError_ = SDL_GetError();
    }
    static void TearDownTestSuite() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        if (videoHeld_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoHeld_ = false;
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, nullptr);
        if (hadDriver_) {
            setenv("SDL_VIDEODRIVER", saved_.c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display && *display) << "no X display: run the tests under Xvfb (./test.sh does)";
        ASSERT_TRUE(videoHeld_) << "video init failed: " << initError_;
    }
    static inline std::string saved_;
    static inline std::string initError_;
    static inline bool hadDriver_ = false;
    static inline bool videoHeld_ = false;
};

TEST_F(X11Test, GlCapableWindowWithGbkTitle) {
    platform::Window window;
    ASSERT_TRUE(window.Create("游戏窗口", 0, 0, 400, 300, platform::kWindowOpenGL)) << window.Error();
    EXPECT_NE(window.Flags() & platform::kWindowOpenGL, 0u);
    EXPECT_EQ(window.TitleGbk(), std::string("游戏窗口"));
    int w = 0, h = 0;
    window.GetClientSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    platform::Msg m;
    ASSERT_TRUE(window.PeekMessage(m));
    EXPECT_EQ(m.message, WM_CREATE);
    window.SetCursorPos(40, 50);
    int x = 0, y = 0;
    window.GetCursorPos(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
}

TEST_F(X11Test, ClipboardAndDesktop) {
    platform::Window window;
    ASSERT_TRUE(window.Create("clip", 0, 0, 64, 64, platform::kWindowHidden)) << window.Error();
    ASSERT_TRUE(platform::SetClipboardText("剪贴板 ok"));
    EXPECT_EQ(platform::GetClipboardText(), std::string("剪贴板 ok"));
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetDesktopSize(&w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_FALSE(platform::ListDisplayModes().empty());
}

}  // namespace
