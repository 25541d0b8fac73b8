// The first pages as a player meets them: the real client in a real X window
// (an X server of the test's own, Xvfb 1920x1080x24) on a fresh game folder, the
// mouse moved and clicked through X events, text typed as WM_CHAR bytes
// through the window's inbox, and each page compared with its golden picture
// with the mouse resting at one spot. The edit caret blinks: a page whose
// caret shows is grabbed until the grab meets the golden's phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "core/account_data.h"
#include "tests/e2e/client_support.h"

namespace {

using yxtest::ClientRun;

// Points of the 1024x768 client area (the demo pages' layout).
struct At {
    int x, y;
};
constexpr At kRest{1000, 740};  // on no widget: nothing hot, the cursor drawn here
constexpr At kTitleStart{512, 454};
constexpr At kTitleStory{392, 494};
constexpr At kTitleCredits{632, 494};
constexpr At kTitleBack{952, 734};
constexpr At kTreatyAgree{440, 622};
constexpr At kEntryPassword{560, 363};
constexpr At kEntryLogin{448, 410};
constexpr At kBoxOk{452, 433};

constexpr double kPageSeconds = 60;
const char kAccount[] = "\xD5\xC5\xC8\xFD" "7";  // GBK text typed into the account box

class FirstPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yxtest::Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                                  "command -v import >/dev/null"))
            << "Xvfb, xdotool and ImageMagick are needed (scripts/bootstrap.sh installs them)";
        ASSERT_TRUE(client_.UsePrivateDisplay()) << "no X server of our own";
    }
    void StartClient() {
        client_.Start("", "SDL_VIDEODRIVER=x11");
        ASSERT_TRUE(client_.WaitForLog("GameData Init Succeeded", 120)) << client_.Log() << client_.Stderr();
        ASSERT_TRUE(client_.FindWindow()) << "no client window";
    }
    void ExpectPage(const std::string& golden) {
        // Two moves before each grab: the pointer may already rest there, and
        // a page learns where the mouse is only from a move.
        auto rest = [this] {
            client_.MouseTo(kRest.x - 8, kRest.y - 8);
            client_.MouseTo(kRest.x, kRest.y);
        };
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden(golden, kPageSeconds, &why, rest)) << golden << ": " << why << "\n"
                                                                             << client_.Log();
    }
    ClientRun client_;
};

// Each client stays well inside the two minutes a client may stand outside
// the world before it leaves on its own (a loaded machine takes long over
// each picture): the first goes title, agreement and log-in and is ended by
// a quit signal; the second, straight to log-in, asks box 107 on its close.
TEST_F(FirstPages, TitleAgreementLogInAndQuitThenStraightToLogIn) {
    StartClient();
    ExpectPage("page_title");

    client_.Click(kTitleStart.x, kTitleStart.y);
    ExpectPage("page_treaty");

    client_.Click(kTreatyAgree.x, kTreatyAgree.y);
    ExpectPage("page_entry");

    // The account box has the focus; the password box is clicked into.
    ASSERT_TRUE(client_.TypeBytes(kAccount));
    client_.Click(kEntryPassword.x, kEntryPassword.y);
    ASSERT_TRUE(client_.TypeBytes("se7"));
    ExpectPage("page_entry_typed");

    // The log-in takes the password's digest and empties the password box;
    // the log-in worker refuses an account that is not a game number with
    // its box. The password itself is never logged.
    client_.Click(kEntryLogin.x, kEntryLogin.y);
    ExpectPage("page_login_refused");
    EXPECT_EQ(std::string::npos, client_.Log().find("se7")) << client_.Log();
    client_.Click(kBoxOk.x, kBoxOk.y);
    ExpectPage("page_entry_after_login");

    // A quit signal does not ask: the client goes through its teardown at once.
    EXPECT_EQ(0, client_.Close()) << client_.Log();
    EXPECT_TRUE(client_.LogHasInOrder({"quit signal 15", "begin gamedata destruction", "GameData destroyed",
                                       "begin gamedevice destruction", "delete inputmgr", "release CLString"}))
        << client_.Log();
    EXPECT_EQ(std::string::npos, client_.Log().find("idle time-out")) << client_.Log();

    // The agreement is kept: a second start goes from the title to log-in.
    AccountData::Options options;
    options.path = (client_.folder() / "accounts" / "account.dat").string();
    AccountData saved(options);
    EXPECT_EQ(2, saved.treaty);

    StartClient();
    ExpectPage("page_title_again");  // what is new was shown once for this version
    client_.Click(kTitleStart.x, kTitleStart.y);
    ExpectPage("page_entry_again");

    // The close button asks first (box 107); its yes ends the client with 0.
    ASSERT_TRUE(client_.CloseButton());
    ExpectPage("page_quit_box107");
    client_.Click(kBoxOk.x, kBoxOk.y);
    EXPECT_EQ(0, client_.Wait(60)) << client_.Log();
    EXPECT_TRUE(client_.LogHasInOrder({"GameData Init Succeeded", "begin gamedata destruction", "GameData destroyed",
                                       "begin gamedevice destruction", "delete inputmgr", "release CLString"}))
        << client_.Log();
    EXPECT_EQ(std::string::npos, client_.Log().find("quit signal")) << "the box's yes is no signal\n" << client_.Log();
    EXPECT_EQ(std::string::npos, client_.Log().find("idle time-out")) << client_.Log();
}

// The story scrolls up over the title page on its own background (a
// picture of it a moment later is another), and "返回" brings the page back;
// the credits roll to their end and leave for the log-in page.
TEST_F(FirstPages, TheStoryScrollsOverTheTitleAndTheCreditsEndOnTheLogInPage) {
    StartClient();
    ExpectPage("page_title");

    client_.Click(kTitleStory.x, kTitleStory.y);
    client_.MouseTo(kRest.x, kRest.y);
    // The story's 800x600 from the page's corner (the way back and the resting
    // cursor lie outside it).
    const std::string crop = "800x600+0+0";
    const std::string title = (client_.folder() / "title.png").string();
    ASSERT_TRUE(yxtest::Shell("convert '" + (yxtest::SourceDir() / "tests/e2e/golden/page_title.png").string() + "' -crop " +
                              crop + " +repage '" + title + "'"));
    const std::string first = (client_.folder() / "story1.png").string(), later = (client_.folder() / "story2.png").string();
    auto same = [](const std::string& a, const std::string& b) {
        return yxtest::Shell("compare -metric AE '" + a + "' '" + b + "' null: 2>/dev/null");
    };
    // Grabbed until it is no longer the title page, then until it has moved on.
    bool shown = false, moving = false;
    for (int i = 0; i < 120 && !shown; ++i) {
        shown = client_.Grab(first, crop) && !same(first, title);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(shown) << "the story does not cover the title page\n" << client_.Log();
    for (int i = 0; i < 120 && !moving; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        moving = client_.Grab(later, crop) && !same(first, later);
    }
    EXPECT_TRUE(moving) << "the story stands still";
    client_.Click(kTitleBack.x, kTitleBack.y);
    ExpectPage("page_title");

    client_.Click(kTitleCredits.x, kTitleCredits.y);
    std::string why;
    EXPECT_TRUE(client_.MatchesGolden("page_entry", 120, &why, [this] { client_.MouseTo(kRest.x, kRest.y); }))
        << "the credits did not end on the log-in page: " << why << "\n" << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

}  // namespace
