// Widget scenes drawn by Kestrix.so through the display loader, compared
// pixel for pixel with golden pictures (YX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/display_loader.h"
#include "gfx/bitmap.h"
#include "tests/ui/widget/support/golden_scene.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace uitest {
namespace {

class WidgetGoldenTest : public GoldenSceneTest {
protected:
    void SetUp() override {
        GoldenSceneTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the pictures would be made after a failed start.
        if (HasFatalFailure()) return;
        MakePictures();
    }
    // A 4-4-4-4 style frame drawn by our own sprite writer: corners, edges and
    // a middle of distinct colours, and two state covers.
    void MakePictures() {
        // Corners are 6 x 6, edges 5 pixels along their run, and the middle is 7 x 7 with alpha
        // 0xC0, so blending shows as well as placement.
        struct P {
            const char* name;
            int w, h;
            uint32_t argb;
        } pics[] = {{"tl", 6, 6, 0xFFE0C040}, {"tr", 6, 6, 0xFFC0E040}, {"bl", 6, 6, 0xFF40C0E0},
                    {"br", 6, 6, 0xFFE040C0}, {"t", 5, 6, 0xFF806020},  {"b", 5, 6, 0xFF602080},
                    {"l", 6, 5, 0xFF208060},  {"r", 6, 5, 0xFF206080},  {"m", 7, 7, 0xC0303050},
                    {"hot", 40, 16, 0x80FFFFFF}, {"check", 40, 16, 0xFF20A020}, {"bk", 40, 16, 0xFF404040}};
        for (const auto& p : pics) MakeSpriteSetFile((dir_ / (std::string(p.name) + ".gsa")).string(), p.w, p.h, p.w,
                                                     p.h, 1, p.argb);
    }
    // The quotes are part of the result, so it can be spliced into the scene text as a Lua string.
    std::string Pic(const char* n) { return "'" + (dir_ / (std::string(n) + ".gsa")).string() + "'"; }
};

TEST_F(WidgetGoldenTest, NinePatchDialogWithGbkCaption) {
    // The pictures go in as four corners, four edges, then the middle. The top span is 120 - 6 - 6
    // = 108 pixels, no multiple of the 5-pixel edge picture, so the golden also fixes how the
    // remainder is filled.
    ASSERT_TRUE(LoadScene(R"(dlg = { type = "DIALOG", rect = {10, 10, 120, 60}, caption = "确定 OK",
        textsize = 12, captionrect = {6, 6, 108, 16}, drawcolor = {255, 255, 255, 255}, textstyle = 1,
        patchpic = { )" + Pic("tl") + "," + Pic("tr") + "," + Pic("bl") + "," + Pic("br") + "," + Pic("t") + "," +
                          Pic("b") + "," + Pic("l") + "," + Pic("r") + "," + Pic("m") + R"( } })"));
    DrawAndCompare("nine_patch_dialog", 0, 0, 140, 80);
}

TEST_F(WidgetGoldenTest, StatePicturesAndClippedChildren) {
    // The child over starts at (50, 50) on the screen and would reach (90, 90), but its parent
    // clip ends at (70, 70), so only a 20 x 20 corner should show.
    ASSERT_TRUE(LoadScene(R"(
        plain = { type = "WIDGET", rect = {10, 10, 40, 16}, bkimage = )" + Pic("bk") + R"( },
        hot = { type = "WIDGET", rect = {60, 10, 40, 16}, bkimage = )" + Pic("bk") + R"(, hotcover = )" + Pic("hot") + R"( },
        checked = { type = "WIDGET", rect = {110, 10, 40, 16}, bkimage = )" + Pic("bk") + R"(, checkcover = )" +
                              Pic("check") + R"(, checked = 1 },
        clip = { type = "WIDGET", rect = {10, 40, 60, 30}, style = 0x10, drawflag = 0x3,
                 bkcolor = {60, 60, 120, 255}, edgecolor = {255, 255, 255, 255},
                 children = { over = { type = "DIALOG", rect = {40, 10, 40, 40}, drawflag = 0x2, textsize = 12,
                                       bkcolor = {200, 80, 40, 255}, caption = "剪裁" } } })"));
    // No mouse moves in this test, so the hot state is set by hand; the checked state comes from
    // the script.
    Find("UI.main.hot")->SetStateBits(kStateHot, true);
    DrawAndCompare("state_pictures_clipped", 0, 0, 160, 80);
}

}  // namespace
}  // namespace uitest
