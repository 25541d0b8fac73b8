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
        // The frame clock can be held: a held page is one still picture.
        client_.Start("", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + client_.ClockHoldEnv());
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
    // Grabs the window into `shot` until two grabs in a row are the same
    // (only outside `mask`, x0,y0 x1,y1 of the window, when given): with
    // the clock held, a grab taken before the held frame is drawn differs
    // from the next; on a running clock, a page still fading in does.
    bool StillGrab(const std::string& shot, const std::string& mask = "") {
        const std::string last = shot + ".last.png";
        const std::string paint = mask.empty() ? "" : " -fill black -draw 'rectangle " + mask + "'";
        for (int tries = 0; tries < 40 && client_.Running(); ++tries) {
            Drive("rest");
            if (!client_.Grab(shot, "1024x728+0+0")) continue;
            if (!paint.empty()) yxtest::Shell("convert '" + shot + "'" + paint + " '" + shot + ".masked.png'");
            const std::string now = paint.empty() ? shot : shot + ".masked.png";
            if (tries > 0 && yxtest::Shell("compare -metric AE '" + now + "' '" + last + "' null: 2>/dev/null")) return true;
            fs::copy_file(now, last, fs::copy_options::overwrite_existing);
        }
        return false;
    }
    // Compares the part `crop` of the held page with the 2D golden: the
    // differing pixels (-1 when the page would not stand still). The clock
    // is held from here on. `figure` (x0,y0 x1,y1 of the window) is where a
    // standing figure breathes: the golden shows one frame of its breath,
    // and a held frame whose only difference lies there is another frame of
    // it, so the clock goes on a moment and is held again. A difference
    // anywhere else fails at once. The grab is kept when it differs.
    long HeldDifference(const std::string& golden, const std::string& crop, const std::string& figure = "") {
        const std::string shot = (client_.folder() / (golden + "_gl.png")).string();
        long differing = -1;
        for (int holds = 0; holds < kHolds; ++holds) {
            if (!client_.HoldClock(true)) {
                ADD_FAILURE() << golden << ": the clock did not stand\n" << client_.Log();
                return -1;
            }
            if (!StillGrab(shot)) {
                ADD_FAILURE() << golden << ": the held page did not stand still";
                return -1;
            }
            differing = DifferingFromGolden(shot, golden, crop);
            if (differing == 0 && !Stays(shot)) {
                ADD_FAILURE() << golden << ": the compared frame moved on; the clock was not held";
                return -1;
            }
            if (differing == 0 || figure.empty() || DifferingFromGolden(shot, golden, crop, figure) != 0) break;
            if (!client_.HoldClock(false)) break;
        }
        if (differing != 0) yxtest::KeepFailedShot(shot);
        return differing;
    }
    static constexpr int kHolds = 40;
    // The held frame is the one compared: grabs after the comparison are
    // still that picture.
    bool Stays(const std::string& shot) {
        const std::string again = shot + ".again.png";
        for (int i = 0; i < 3; ++i) {
            Drive("rest");
            if (!client_.Grab(again, "1024x728+0+0") ||
                !yxtest::Shell("compare -metric AE '" + again + "' '" + shot + "' null: 2>/dev/null"))
                return false;
        }
        return true;
    }
    // Pixels of the part of the grab that differ from the 2D library's
    // golden by more than one step of 5-bit colour, outside `mask` (x0,y0
    // x1,y1 of the window) when given.
    long DifferingFromGolden(const std::string& shot, const std::string& golden, const std::string& crop,
                             const std::string& mask = "") {
        const std::string count = (client_.folder() / (golden + "_gl.count")).string();
        const fs::path want = yxtest::SourceDir() / "tests/e2e/golden" / (golden + ".png");
        // Both pictures painted over the mask, then cut to the compared area.
        const std::string paint = mask.empty() ? "" : " -fill black -draw 'rectangle " + mask + "'";
        const std::string a = shot + ".cut.png", b = shot + ".want.png";
        yxtest::Shell("convert '" + shot + "'" + paint + " -crop " + crop + " +repage '" + a + "'");
        yxtest::Shell("convert '" + want.string() + "'" + paint + " -crop " + crop + " +repage '" + b + "'");
        // One 5-bit step is 8 of 255; ImageMagick's fuzz measures the whole colour.
        yxtest::Shell("compare -metric AE -fuzz 3.2% '" + a + "' '" + b + "' null: 2>'" + count + "'");
        return std::atol(yxtest::ReadFile(count).c_str());
    }

    ClientRun client_;
    ServerRun server_{client_.folder()};
};

class AcceleratedRoad : public OpenGlRoad, public ::testing::WithParamInterface<int> {
protected:
    // The player standing in the middle of the town, with his name over him.
    static constexpr const char* kPlayerFigure = "480,260 548,400";
};

TEST_P(AcceleratedRoad, TheTownLooksAsOnTheTwoDimensionalDisplay) {
    StartClient(1, GetParam());
    ReachCharacterPage();
    // The two characters awaiting their deletion are shown from their
    // snapshots, grabbed from the screen: upright, as on the 2D display.
    // Each is grabbed on the first frame its parts have all loaded, which a
    // loaded machine may reach after the page was held: a difference within
    // them lets the clock go on a moment and holds it again.
    const long figures = HeldDifference("page_actorsel", "96x240+792+250", "792,250 888,490");
    EXPECT_EQ(figures, 0) << "see " << (client_.folder() / "page_actorsel_gl.png");
    ASSERT_TRUE(client_.HoldClock(false)) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    EXPECT_EQ(client_.Log().find("no3d"), std::string::npos) << client_.Log();
    // The town comes up out of black on the running clock; once it stands
    // still but for the player's breath, the clock is held.
    ASSERT_TRUE(StillGrab((client_.folder() / "town_settling.png").string(), kPlayerFigure)) << "the town never settled";
    // The still ground of the town page, as the log-in road compares it,
    // each colour within a step of 5-bit colour (a wrong blend is far
    // more). The head panel, the small map and the corner buttons (text and
    // scaled pictures only) are left out.
    const long differing = HeldDifference("page_town", "1024x530+0+168", kPlayerFigure);
    RecordProperty("differing_pixels", static_cast<int>(differing));
    EXPECT_GE(differing, 0);
    EXPECT_EQ(differing, 0) << "see " << (client_.folder() / "page_town_gl.png");
    EXPECT_TRUE(client_.HoldClock(false)) << client_.Log();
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
