// The client with driver 1 or 2: the real client draws through Osprix.so
// (OpenGL) or Merlix.so (the Direct3D-shaped library over OpenGL) on the GL
// window of an X server of the test's own (Mesa's software renderer on Xvfb
// depth 24), walks the log-in road into the demo town and shows it as the 2D
// library does, within one step of 5-bit colour but for what the libraries
// draw differently by design. When the OpenGL library will not start (here:
// a font list of eight fonts) the 2D library takes the window, with the pixel
// fonts when it refuses the list too; the log gives the client string table's
// "no3d" text and the road goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/client_support.h"
#include "tests/e2e/server_run.h"

namespace {

using yxtest::ClientRun;
using yxtest::ServerRun;
namespace fs = std::filesystem;

class OpenGlRoad : public ::testing::Test {
protected:
    // The driver in the folder's settings; fontType as given.
    void StartClient(int fontType, int driver = 1) {
        ASSERT_TRUE(yxtest::Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                                  "command -v import >/dev/null"))
            << "Xvfb, xdotool and ImageMagick are needed (scripts/bootstrap.sh installs them)";
        std::string config = yxtest::ReadFile(client_.folder() / "devconfig.txt");
        config = std::regex_replace(config, std::regex("driver = [0-9]+"), "driver = " + std::to_string(driver));
        config = std::regex_replace(config, std::regex("fonttype = [0-9]+"), "fonttype = " + std::to_string(fontType));
        yxtest::WriteFile(client_.folder() / "devconfig.txt", config);
        ASSERT_TRUE(server_.Start("")) << yxtest::ReadFile(client_.folder() / "testserver.txt");
        ASSERT_TRUE(client_.UsePrivateDisplay()) << "no X server of our own";
        client_.Start("", "SDL_VIDEODRIVER=x11 TZ=UTC0");
        ASSERT_TRUE(client_.WaitForLog("GameData Init Succeeded", 120)) << client_.Log() << client_.Stderr();
        ASSERT_TRUE(client_.FindWindow()) << "no client window";
    }
    bool Drive(const std::string& steps) {
        return yxtest::Shell(client_.DisplayPrefix() + "'" + (yxtest::SourceDir() / "scripts/drive_road.sh").string() +
                             "' " + client_.window() + " '" + client_.folder().string() + "' " + steps);
    }
    void ReachCharacterPage() {
        ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
        ASSERT_TRUE(Drive("pick connect wait 'Login Succeeded'")) << client_.Log();
    }
    void EnterTown() {
        ReachCharacterPage();
        ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    }
    // Grabs until the part matches the 2D golden (the page may still
    // settle); the differing pixels of the last grab, which is kept when
    // it differs.
    long SettledDifference(const std::string& golden, const std::string& crop) {
        long differing = -1;
        for (int tries = 0; tries < 30; ++tries) {
            Drive("rest");
            differing = DifferingFromGolden(golden, crop);
            if (differing == 0) break;
            // Grabs at a steady pace can keep meeting a standing figure in
            // the same frames of its breath; a pause that changes from try
            // to try moves the next grab to another point of the cycle.
            std::this_thread::sleep_for(std::chrono::milliseconds(90 * (tries % 7)));
        }
        if (differing != 0) yxtest::KeepFailedShot(client_.folder() / (golden + "_gl.png"));
        return differing;
    }
    // Pixels of the part of the window that differ from the 2D library's
    // golden by more than one step of 5-bit colour; -1 when there is no grab.
    long DifferingFromGolden(const std::string& golden, const std::string& crop) {
        const std::string shot = (client_.folder() / (golden + "_gl.png")).string();
        const std::string count = (client_.folder() / (golden + "_gl.count")).string();
        if (!client_.Grab(shot, "1024x728+0+0")) return -1;
        const fs::path want = yxtest::SourceDir() / "tests/e2e/golden" / (golden + ".png");
        // Both pictures cut to the compared area.
        const std::string a = shot + ".cut.png", b = shot + ".want.png";
        yxtest::Shell("convert '" + shot + "' -crop " + crop + " +repage '" + a + "'");
        yxtest::Shell("convert '" + want.string() + "' -crop " + crop + " +repage '" + b + "'");
        // One 5-bit step is 8 of 255; ImageMagick's fuzz measures the whole colour.
        yxtest::Shell("compare -metric AE -fuzz 3.2% '" + a + "' '" + b + "' null: 2>'" + count + "'");
        return std::atol(yxtest::ReadFile(count).c_str());
    }

    ClientRun client_;
    ServerRun server_{client_.folder()};
};

class AcceleratedRoad : public OpenGlRoad, public ::testing::WithParamInterface<int> {};

TEST_P(AcceleratedRoad, TheTownLooksAsOnTheTwoDimensionalDisplay) {
    StartClient(1, GetParam());
    ReachCharacterPage();
    // The two characters awaiting their deletion are shown from their
    // snapshots, grabbed from the screen: upright, as on the 2D display.
    const long figures = SettledDifference("page_actorsel", "96x240+792+250");
    EXPECT_EQ(figures, 0) << "see " << (client_.folder() / "page_actorsel_gl.png");
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    EXPECT_EQ(client_.Log().find("no3d"), std::string::npos) << client_.Log();
    // The still ground of the town page, as the log-in road compares it,
    // each colour within a step of 5-bit colour (a wrong blend is far
    // more). Grabs are taken until one matches: a grab while the page
    // still settles, or with the standing figure in another frame of its
    // breath than the golden's, differs. The head panel, the small map and
    // the corner buttons (text and scaled pictures only) are left out.
    const long differing = SettledDifference("page_town", "1024x530+0+168");
    RecordProperty("differing_pixels", static_cast<int>(differing));
    EXPECT_GE(differing, 0);
    EXPECT_EQ(differing, 0) << "see " << (client_.folder() / "page_town_gl.png");
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

INSTANTIATE_TEST_SUITE_P(Drivers, AcceleratedRoad, ::testing::Values(1, 2),
                         [](const auto& p) { return p.param == 1 ? std::string("Osprix") : std::string("Merlix"); });

TEST_F(OpenGlRoad, OpenGlThatCannotStartFallsBackToTwoDimensionalOnTheSameWindow) {
    // Eight TrueType fonts: OpenGL refuses them and will not start; the 2D
    // library refuses them too and takes the GL window with the pixel fonts.
    const fs::path list = client_.folder() / "resbin" / "fontlist.cfg";
    std::string fonts = "fontlist = {\n";
    for (int i = 0; i < 8; ++i)
        fonts += "\t{ font_path = \"./resbin/\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12, "
                 "font_size_h = 12, render_type = 0 },\n";
    yxtest::WriteFile(list, fonts + "}\n");
    StartClient(0);
    EnterTown();
    // The client string table's text, in the log's GBK.
    EXPECT_NE(client_.Log().find("no3d: \xC4\xFA\xB5\xC4\xBB\xFA\xC6\xF7"), std::string::npos) << client_.Log();
    EXPECT_NE(client_.Log().find("CreateDisplay failed: trying again with the pixel fonts"), std::string::npos);
    EXPECT_NE(client_.Log().find("CreateDisplay succeeded"), std::string::npos);
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

}  // namespace
