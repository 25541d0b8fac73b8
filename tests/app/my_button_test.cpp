/*
 * Drives CMyButton by handing it window messages directly and reads back the face, colours and
 * positions it settles on, so no real window is needed. FakeButtonWindow stands behind
 * IButtonWindow: it answers bitmap and tooltip requests from its own fields and records what the
 * button asks for. Hover, focus, press and enabled state build up inside one button from message
 * to message, so the order of lines within a test matters.
 */
#include "app/my_button.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/winmsg.h"

namespace {

class FakeButtonWindow final : public IButtonWindow {
public:
    // Ids listed in bitmaps load; any other id fails, leaves the size outputs untouched and is not
    // recorded, so loaded holds successes only.
    bool LoadBitmap(int id, int* w, int* h) override {
        if (!bitmaps.count(id)) return false;
        *w = 40;
        *h = 20;
        loaded.push_back(id);
        return true;
    }
    void Invalidate() override { ++invalidations; }
    ButtonRect GetRect() override { return rect; }
    void MoveTo(int x, int y, int w, int h) override { moves.push_back({x, y, w, h}); }
    bool CreateTooltip() override { return true; }
    bool HasTool() override { return tools > 0; }
    void DeleteTool() override { --tools; }
    bool AddTool(const std::string& text) override {
        // tools is a net count: DeleteTool takes one off, so a replacement that deletes before it
        // adds ends at 1 again.
        ++tools;
        toolText = text;
        return true;
    }
    void DebugText(const char* text) override { debug.push_back(text); }

    std::set<int> bitmaps;
    std::vector<int> loaded;
    int invalidations = 0;
    ButtonRect rect{300, 200, 40, 20};
    std::vector<std::vector<int>> moves;
    int tools = 0;
    std::string toolText;
    std::vector<std::string> debug;
};

}  // namespace

TEST(MyButton, BitmapFaces) {
    struct Case {
        const char* what;
        std::set<int> bitmaps;
        bool disabledFirst;
        bool setResult;
        CMyButton::Face normal, hovered, pressed, disabled;
    };
    using F = CMyButton::Face;
    // The last row shows that one failed load also costs the later faces: with id 3 absent, a
    // press falls back to Hover, and the disabled button shows Normal although id 4 could be
    // loaded.
    const Case cases[] = {
        {"all four", {1, 2, 3, 4}, false, true, F::Normal, F::Hover, F::Pressed, F::Disabled},
        {"normal missing: plain drawing", {2, 3, 4}, false, false, F::Plain, F::Plain, F::Plain, F::Plain},
        {"disabled before loading: nothing loads", {1, 2, 3, 4}, true, false, F::Plain, F::Plain, F::Plain, F::Plain},
        {"pressed missing", {1, 2, 4}, false, false, F::Normal, F::Hover, F::Hover, F::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeButtonWindow w;
        w.bitmaps = c.bitmaps;
        CMyButton b;
        ASSERT_TRUE(b.Attach(&w, {}));
        if (c.disabledFirst) b.WindowProc(WM_ENABLE, 0, 0, 0);
        EXPECT_EQ(b.SetBitmaps(1, 2, 3, 4, false), c.setResult);
        if (c.disabledFirst) {
            EXPECT_TRUE(w.loaded.empty());
            // Enabled again before the faces are read, so Plain here comes from the bitmaps that
            // were not loaded and not from the disabled state.
            b.WindowProc(WM_ENABLE, 1, 0, 0);
        }
        EXPECT_EQ(b.PaintFace(), c.normal);
        b.WindowProc(WM_MOUSEMOVE, 0, 1, 1);
        EXPECT_EQ(b.PaintFace(), c.hovered);
        b.WindowProc(WM_LBUTTONDOWN, 0, 1, 1);
        EXPECT_EQ(b.PaintFace(), c.pressed);
        // Release and leave come before disabling, so neither press nor hover can colour the last
        // face.
        b.WindowProc(WM_LBUTTONUP, 0, 1, 1);
        b.WindowProc(WM_MOUSELEAVE, 0, 0, 0);
        EXPECT_FALSE(b.hovered());
        b.WindowProc(WM_ENABLE, 0, 0, 0);
        EXPECT_EQ(b.PaintFace(), c.disabled);
        EXPECT_EQ(b.CaptionColour(0x808080), 0x808080u);
    }
}

TEST(MyButton, GradientPensAndFrame) {
    CMyButton b;
    // Not hovered, not focused: red = green = d, blue = e.
    EXPECT_EQ(b.GradientColour(0), (Rgb{255, 255, 255}));
    // At index 63 the three ramps have parted: d is 234, f is 240 and e is 243. At index 0 they
    // all start from 255.
    EXPECT_EQ(b.GradientColour(63), (Rgb{234, 234, 243}));
    b.SetFocus(true);
    EXPECT_EQ(b.GradientColour(63), (Rgb{234, 234, 240}));  // blue = f
    b.WindowProc(WM_MOUSEMOVE, 0, 0, 0);                    // hovered and focused: f, f, d
    EXPECT_EQ(b.GradientColour(63), (Rgb{240, 240, 234}));
    b.SetFocus(false);
    EXPECT_EQ(b.GradientColour(63), (Rgb{240, 240, 243}));  // hovered: f, f, e
    EXPECT_EQ(CMyButton::GradientIndexForRow(10, 10, 30), 0);
    // Row 39 lies 29 rows below the top of a 30-row button, which agrees with 29 * 63 / 30 = 60.9
    // cut to 60. The zero height below must give 0 and not divide.
    EXPECT_EQ(CMyButton::GradientIndexForRow(39, 10, 30), 60);
    EXPECT_EQ(CMyButton::GradientIndexForRow(5, 5, 0), 0);
    EXPECT_EQ(CMyButton::NormalPenColours()[3], (Rgb{229, 151, 0}));
    EXPECT_EQ(CMyButton::FocusedPenColours()[0], (Rgb{153, 198, 252}));
    // Frame lines only with the focus frame on, when hovered or focused;
    // the focused pens when focused and not hovered.
    EXPECT_FALSE(b.DrawsFrameLines());
    b.SetFocusFrame(true);
    EXPECT_TRUE(b.DrawsFrameLines());
    EXPECT_FALSE(b.UsesFocusedPens());
    b.WindowProc(WM_MOUSELEAVE, 0, 0, 0);
    EXPECT_FALSE(b.DrawsFrameLines());
    b.SetFocus(true);
    EXPECT_TRUE(b.UsesFocusedPens());
}

TEST(MyButton, DragTooltipAndCaption) {
    FakeButtonWindow w;
    CMyButton b;
    ButtonParentFrame parent{100, 50, 19, 3, 2};
    ASSERT_TRUE(b.Attach(&w, parent));
    // Grabs the button 10 right and 5 below its corner at (300, 200). The press comes before
    // dragging is allowed, yet the later move still measures from this point.
    b.WindowProc(WM_RBUTTONDOWN, 0, 310, 205);
    b.WindowProc(WM_MOUSEMOVE, 0, 330, 215);
    EXPECT_TRUE(w.moves.empty());  // dragging not allowed
    b.SetDraggable(true);
    b.WindowProc(WM_MOUSEMOVE, 0, 330, 215);
    ASSERT_EQ(w.moves.size(), 1u);
    // x = 330 + 300 - 310 - 100 - 3 - 2 - 1; y = 215 + 200 - 205 - 50 - 19 - 3 - 1
    EXPECT_EQ(w.moves[0], (std::vector<int>{214, 137, 40, 20}));
    b.WindowProc(WM_RBUTTONUP, 0, 330, 215);
    b.WindowProc(WM_MOUSEMOVE, 0, 400, 300);
    EXPECT_EQ(w.moves.size(), 1u);

    EXPECT_TRUE(b.SetTooltip("first"));
    // A second text replaces the first: one tool remains, and the debug note appears for this call
    // alone.
    EXPECT_TRUE(b.SetTooltip("second"));
    EXPECT_EQ(w.tools, 1);
    EXPECT_EQ(w.toolText, "second");
    EXPECT_EQ(w.debug, (std::vector<std::string>{"Set ToolTip Already"}));

    EXPECT_FALSE(b.SetCaption(nullptr, 5));
    // 300 characters are cut to 255, and the call still succeeds.
    EXPECT_TRUE(b.SetCaption(std::string(300, 'c').c_str(), 0xFF));
    EXPECT_EQ(b.caption().size(), 255u);
    EXPECT_EQ(b.CaptionColour(0x808080), 0xFFu);
    EXPECT_TRUE(b.SetCaptionText("x"));
    // Setting the text alone puts the colour at 0; the earlier 0xFF does not carry over.
    EXPECT_EQ(b.CaptionColour(0x808080), 0u);
    // A result of 1 tells Windows that the background is dealt with, so it does no erasing of its
    // own.
    EXPECT_EQ(b.WindowProc(WM_ERASEBKGND, 0, 0, 0), 1);
}
