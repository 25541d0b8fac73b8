// Widget drawing through the display interface: clipping, the nine-patch,
// pictures, frames and captions.
#include <gtest/gtest.h>

#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// The drawing tests share one pattern: load a layout, show its screen, clear the display log, draw
// one frame and compare the logged calls. The log must be cleared after ShowScreen so that only
// that frame is counted. MakePictures has to run before a layout that names the pictures is
// loaded, while SurfaceOf finds a picture only once it has been loaded.
class WidgetDrawTest : public UiTest {
protected:
    // Pictures: corners 4x4, edges 4x4, middle 8x8, a 10x6 background.
    void MakePictures() {
        for (const char* n : {"tl", "tr", "bl", "br", "t", "b", "l", "r"})
            MakeSpriteSetFile((dir_ / (std::string(n) + ".gsa")).string(), 4, 4, 4, 4, 1, 0xFFFFFFFF);
        MakeSpriteSetFile((dir_ / "m.gsa").string(), 8, 8, 8, 8, 1, 0xFF808080);
        MakeSpriteSetFile((dir_ / "bk.gsa").string(), 10, 6, 10, 6, 2, 0xFF00FF00);
    }
    // Quoted as a Lua string, ready to be spliced into a layout.
    std::string Pic(const char* n) { return "'" + (dir_ / (std::string(n) + ".gsa")).string() + "'"; }
    // Matches the full path, since that is the name a picture is loaded under. Gives the first
    // surface, or -1 when the picture is not in the list or has no surfaces yet.
    int SurfaceOf(const char* n) {
        for (UiPicture* p : GetPictureList())
            if (p && p->GetName() == (dir_ / (std::string(n) + ".gsa")).string() && !p->GetSurfaces().empty())
                return p->GetSurfaces()[0];
        return -1;
    }
    // Positions at which the surface was drawn, in drawing order, so a comparison also checks the
    // order of the tiles. In the logged call the surface is the third argument, after x and y.
    std::vector<std::vector<int64_t>> DrawsOf(int surface) {
        std::vector<std::vector<int64_t>> out;
        for (const auto& c : display_.Calls("DrawSurface"))
            if (c.args[2] == surface) out.push_back({c.args[0], c.args[1]});
        return out;
    }
};

TEST_F(WidgetDrawTest, ClipPushesAndPopsBalance) {
    // Each style bit clips one part: 0x8 the widget's own drawing and covers, 0x10 its children,
    // 0x20 the client rectangle. The leaf's 0x38 sets all three.
    ASSERT_TRUE(LoadRoot(R"(children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        self = { type = "WIDGET", rect = {10, 10, 100, 100}, style = 0x8, children = {
          kids = { type = "WIDGET", rect = {5, 5, 50, 50}, style = 0x10, children = {
            client = { type = "WIDGET", rect = {1, 1, 40, 40}, style = 0x20, clientrect = {2, 2, 20, 20},
              children = { leaf = { type = "WIDGET", rect = {3, 3, 10, 10}, style = 0x38 } } } } } } } } } })"));
    ShowScreen("main");
    display_.ClearLog();
    DrawUi();
    EXPECT_TRUE(display_.clipStack.empty());
    // Equal counts alone would not show a wrong order, and an empty stack alone would not show an
    // extra pop, so both are checked.
    EXPECT_EQ(display_.Calls("PushClipRect").size(), display_.Calls("PopClipState").size());
    auto pushes = display_.Calls("PushClipRect");
    // self: own drawing and covers; kids: children; client: client rectangle; leaf: own, covers and children.
    std::vector<std::vector<int64_t>> rects;
    for (const auto& p : pushes) rects.push_back(p.args);
    // Rects add up down the tree: kids at 10 + 5 = 15, client at 16 with its client rectangle at
    // 16 + 2 = 18, leaf at 16 + 3 = 19. The {10, 10, 100, 100} at the end is the clip for self's
    // covers, which are drawn after all its children.
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{10, 10, 100, 100},
                                                  {15, 15, 50, 50},
                                                  {18, 18, 20, 20},
                                                  {19, 19, 10, 10},
                                                  {19, 19, 10, 10},
                                                  {19, 19, 10, 10},
                                                  {10, 10, 100, 100}}),
              rects);
    // The clips of kids and client enclose the leaf's, which come one at a time. Self's two clips
    // are closed before and opened after its children, so they add no depth.
    EXPECT_EQ(3u, display_.maxClipDepth);
}

TEST_F(WidgetDrawTest, NinePatchPiecesAndCaptionsInPlace) {
    MakePictures();
    ASSERT_TRUE(LoadRoot(R"(children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        dlg = { type = "DIALOG", rect = {100, 50, 30, 22}, caption = "标题", textsize = 12,
                captionrect = {2, 3, 26, 14}, captionoffset = { {1, 1}, {2, 2}, {0, 0}, {3, 3} },
                drawcolor = {255, 255, 0, 255},
                patchpic = { )" + Pic("tl") + "," + Pic("tr") + "," + Pic("bl") + "," + Pic("br") + "," + Pic("t") +
                         "," + Pic("b") + "," + Pic("l") + "," + Pic("r") + "," + Pic("m") + R"( } },
        pic = { type = "WIDGET", rect = {300, 300, -1, 0}, bkimage = )" + Pic("bk") + R"(, bkimagepos = {2, 1} },
      } } })"));
    ShowScreen("main");
    display_.ClearLog();
    DrawUi();
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{100, 50}}), DrawsOf(SurfaceOf("tl")));
    // The right corners start at 100 + 30 - 4 = 126 and the bottom ones at 50 + 22 - 4 = 68.
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{126, 50}}), DrawsOf(SurfaceOf("tr")));
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{100, 68}}), DrawsOf(SurfaceOf("bl")));
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{126, 68}}), DrawsOf(SurfaceOf("br")));
    // Edges tiled between the corners (22 wide: 4 + 4 + 4 + 4 + 4 + 2 clipped).
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{104, 50}, {108, 50}, {112, 50}, {116, 50}, {120, 50}, {124, 50}}),
              DrawsOf(SurfaceOf("t")));
    // The left edge is 22 - 4 - 4 = 14 high: three whole tiles and one at 66 of which 2 pixels
    // show.
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{100, 54}, {100, 58}, {100, 62}, {100, 66}}), DrawsOf(SurfaceOf("l")));
    // Middle: {104, 54, 22, 14} in 8x8 tiles.
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{104, 54}, {112, 54}, {120, 54}, {104, 62}, {112, 62}, {120, 62}}),
              DrawsOf(SurfaceOf("m")));
    // Only tiles that cross the area's edge draw inside a clip of the area.
    auto pushes = display_.Calls("PushClipRect");
    int middleClips = 0;
    for (const auto& p : pushes)
        if (p.args == std::vector<int64_t>{104, 54, 22, 14}) ++middleClips;
    // Column 120 ends at 128, past 126, and row 62 ends at 70, past 68. Of the six tiles only
    // (104, 54) and (112, 54) fit whole; the other four each push the clip.
    EXPECT_EQ(4, middleClips);
    // The caption in the caption rectangle moved by the normal row's offset.
    auto text = display_.Calls("DrawTextBox");
    ASSERT_EQ(1u, text.size());
    // The layout holds the caption as UTF-8, but the display receives GBK bytes.
    EXPECT_EQ("\xb1\xea\xcc\xe2", text[0].text);  // GBK
    // The position is 100 + 2 and 50 + 3, so the offset row in use is the third, {0, 0}; the first
    // row would have given (103, 54). The draw colour is listed as red, green, blue, alpha and
    // arrives with alpha in the top byte: 0xFFFFFF00.
    EXPECT_EQ((std::vector<int64_t>{102, 53, 26, 14, 12, 0, 0xFFFFFF00, 5}), text[0].args);
    // "rect" with w = -1 takes the background's size; the picture at its offset.
    EXPECT_EQ((Rect{300, 300, 10, 6}), Find("UI.main.pic")->GetRect());
    // 300 + 2 and 300 + 1, from bkimagepos.
    EXPECT_EQ((std::vector<std::vector<int64_t>>{{302, 301}}), DrawsOf(SurfaceOf("bk")));
    EXPECT_TRUE(display_.clipStack.empty());
}

TEST_F(WidgetDrawTest, FramesFillsAndOpacity) {
    // Each widget other than "a" is a case that must fill nothing, so a single FillRect is
    // expected for the whole screen. "out" starts at 200 + 60 = 260, beyond its parent's right
    // edge at 250.
    ASSERT_TRUE(LoadRoot(R"(children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        a = { type = "WIDGET", rect = {10, 10, 40, 30}, clientrect = {5, 5, 10, 10}, drawflag = 0x7,
              bkcolor = {0, 0, 255, 128}, edgecolor = {255, 0, 0, 255} },
        clear = { type = "WIDGET", rect = {10, 10, 40, 30}, drawflag = 0x2, bkcolor = {0, 0, 255, 0} },
        patch = { type = "WIDGET", rect = {100, 100, 40, 30}, patchrect = {4, 4, 0, 4}, bkcolor = {1, 2, 3, 255} },
        clipper = { type = "WIDGET", rect = {200, 200, 50, 50}, style = 0x10, children = {
          out = { type = "WIDGET", rect = {60, 0, 10, 10}, drawflag = 0x2, bkcolor = {9, 9, 9, 255} } } },
      } } })"));
    ShowScreen("main");
    display_.ClearLog();
    DrawUi();
    auto fills = display_.Calls("FillRect");
    ASSERT_EQ(1u, fills.size());  // alpha 0 fills nothing; right inset 0 fills no patch; "out" is clipped away
    // {0, 0, 255, 128} packs to 0x800000FF: alpha 128 is 0x80 in the top byte and blue the lowest.
    EXPECT_EQ((std::vector<int64_t>{10, 10, 40, 30, 0x800000FF}), fills[0].args);
    auto rects = display_.Calls("DrawRect");
    ASSERT_EQ(2u, rects.size());
    EXPECT_EQ((std::vector<int64_t>{10, 10, 40, 30, 0xFFFF0000}), rects[0].args);
    // The second outline follows the client rectangle, at 10 + 5 = 15, in the same edge colour.
    EXPECT_EQ((std::vector<int64_t>{15, 15, 10, 10, 0xFFFF0000}), rects[1].args);
    // A hidden widget fades with its render factor: half way it still draws.
    WIDGET* a = Find("UI.main.a");
    a->SetProperty(PropValue(41, 0, 0.5, nullptr));  // alphaspeed
    // Hiding only starts the fade. Each drawn frame then takes 0.5 off the render factor, so the
    // number of DrawUi calls matters from here on.
    a->Show(false);
    display_.ClearLog();
    DrawUi();
    ASSERT_EQ(1u, display_.Calls("FillRect").size());
    // The factor scales the alpha alone: 128 * 0.5 = 64, or 0x40, with the colour untouched.
    EXPECT_EQ(0x400000FFu, display_.Calls("FillRect")[0].args[4]);
    display_.ClearLog();
    DrawUi();
    // The second frame brings the factor to 0, and the widget is skipped.
    EXPECT_TRUE(display_.Calls("FillRect").empty());
}

TEST_F(WidgetDrawTest, DrawProfileListsTheDrawableTree) {
    ASSERT_TRUE(LoadRoot(R"(children = { main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        a = { type = "WIDGET", rect = {0, 0, 10, 10}, children = { b = { type = "WIDGET" } } },
        hidden = { type = "WIDGET", visible = 0 } } } })"));
    ShowScreen("main");
    DrawUi();  // the hidden one fades out
    auto path = dir_ / "profile.txt";
    FILE* f = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The second argument is the starting depth; each level down indents its line by one more tab.
    Root()->GetCurrentScreen()->DrawProfile(f, 0);
    // Closed before reading, because buffered output may not be in the file until then.
    std::fclose(f);
    std::string text = yxtest::ReadFile(path);
    EXPECT_EQ(0u, text.find("main\t"));
    // The leading newline ties the match to the start of a line, so "a" must stand at exactly one
    // tab and "b" at two.
    EXPECT_NE(std::string::npos, text.find("\n\ta\t"));
    EXPECT_NE(std::string::npos, text.find("\n\t\tb\t"));
    EXPECT_EQ(std::string::npos, text.find("hidden"));
}

}  // namespace
}  // namespace uitest
