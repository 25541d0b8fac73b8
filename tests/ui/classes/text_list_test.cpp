// TEXTLIST: the newest lines up to "maxline", sticking to the newest line,
// scrolling by wheel, keys, pages and its scroll bar, scrolling by itself
// after "locktime", reverse order, the line tables and links.
#include <gtest/gtest.h>

#include "tests/ui/classes/support/test_tags.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/bars.h"
#include "ui/classes/text_list.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

const char* const kTextLists = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        tl = { type = "TEXTLIST", rect = {0, 0, 200, 50}, textsize = 12, rowspace = 4, maxline = 5,
               richmode = 31, OnClick = function(i) log('C:' .. i) end,
               children = { sb = { type = "SCROLLBAR", rect = {190, 0, 10, 50} } } },
        plain = { type = "TEXTLIST", rect = {300, 0, 200, 100}, textsize = 12, rowspace = 4, extendstyle = 0 },
        auto = { type = "TEXTLIST", rect = {300, 200, 200, 50}, textsize = 12, rowspace = 4, extendstyle = 0x10,
                 locktime = 4, scrollspeed = 2 },
        rev = { type = "TEXTLIST", rect = {0, 300, 200, 50}, textsize = 12, rowspace = 4, extendstyle = 0x6,
                OnClick = function(i) log('R:' .. i) end },
        tall = { type = "TEXTLIST", rect = {300, 300, 200, 30}, textsize = 12, extendstyle = 0xC },
        low = { type = "TEXTLIST", rect = {300, 400, 200, 30}, textsize = 12, extendstyle = 0x4 },
        big = { type = "TEXTLIST", rect = {0, 400, 200, 100}, textsize = 12, titlerect = {150, 0, 40, 12} },
      } } }
)";

class TextListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kTextLists));
        InstallTestTagHook();
        Run("log = function(s) events = (events or '') .. s .. ';' end");
        ShowScreen("main");
    }
    TEXTLIST* List(const char* name) { return static_cast<TEXTLIST*>(Find(std::string("UI.main.") + name)); }
    void Add(const char* list, const std::string& text, uint32_t colour = 0xFFFFFFFF) {
        Run(std::string("Win_SetText('UI.main.") + list + "', '" + text + "', 405, " + std::to_string(colour) + ")");
    }
};

TEST_F(TextListTest, KeepsTheNewestLinesAndSticksToThem) {
    TEXTLIST* tl = List("tl");
    for (int i = 1; i <= 6; ++i) Add("tl", "l" + std::to_string(i));
    UpdateUiTree(0.02);
    ASSERT_EQ(5, tl->LineCount());
    EXPECT_EQ("l2", tl->GetLineText(0));
    // Five lines of 12 with 4 between and around: 84; the client is 50 high.
    EXPECT_EQ(84, tl->ContentHeight());
    EXPECT_EQ(-34, tl->Scroll());
    EXPECT_EQ(2, tl->PageCount());
    auto* sb = static_cast<SCROLLBAR*>(Find("UI.main.tl.sb"));
    EXPECT_EQ(-34, sb->MinValue());
    EXPECT_EQ(-34, sb->Position());
    EXPECT_EQ("0", Eval("Win_GetValue('UI.main.tl', 86)"));  // the newest line is at the bottom

    // l6 is drawn at 34..46: a click there reports line 4.
    UiRootInput(kLeftDown, 0, Point(50, 40));
    UiRootInput(kLeftUp, 0, Point(50, 40));
    EXPECT_EQ("C:4;", Events());
    struct Step {
        int message, key;
        int scroll;
    } steps[] = {
        {kKeyFirst, 33, 0},     // Page Up
        {kKeyFirst, 34, -34},   // Page Down stops at the end
        {kKeyFirst, 38, -18},   // up by a row and its spacing
        {kKeyFirst, 38, -2},
        {kKeyFirst, 38, 0},
        {kKeyFirst, 40, -16},
        {kWheel, -120, -34},
        {kWheel, 120, -2},
    };
    for (const Step& s : steps) {
        if (s.message == kWheel)
            UiRootInput(kWheel, static_cast<intptr_t>(s.key) << 16, Point(50, 20));
        else
            UiRootInput(kKeyFirst, s.key, 0);
        EXPECT_EQ(s.scroll, tl->Scroll()) << s.key;
        EXPECT_EQ(s.scroll, sb->Position()) << s.key;
    }
    EXPECT_EQ("32", Eval("Win_GetValue('UI.main.tl', 86)"));
    // The bar scrolls the list.
    sb->SetPosition(-20, true);
    EXPECT_EQ(-20, tl->Scroll());
    // A new line while scrolled up: back to the newest at the next frame.
    Add("tl", "l7");
    EXPECT_EQ(-20, tl->Scroll());
    UpdateUiTree(0.02);
    EXPECT_EQ(-34, tl->Scroll());
    EXPECT_EQ("l7", tl->GetLineText(4));
    // Script-set scroll offsets stay inside the text.
    Run("Win_SetValue('UI.main.tl', 50, 19)");
    EXPECT_EQ(0, tl->Scroll());
    Run("Win_SetValue('UI.main.tl', -500, 19)");
    EXPECT_EQ(-34, tl->Scroll());
    Run("Win_SetValue('UI.main.tl', 2, 32)");
    EXPECT_EQ(2, tl->LineCount());
    EXPECT_EQ("l6", tl->GetLineText(0));
}

TEST_F(TextListTest, EdgeCases) {
    // The 201st line with the default "maxline" drops the first.
    TEXTLIST* big = List("big");
    for (int i = 0; i < 201; ++i) big->AddLine(("line " + std::to_string(i)).c_str(), 0xFFFFFFFF, nullptr);
    EXPECT_EQ(200, big->LineCount());
    EXPECT_EQ("line 1", big->GetLineText(0));
    EXPECT_EQ("", big->GetLineText(200));
    EXPECT_EQ("", big->GetLineText(-1));

    // Text shorter than the client never scrolls; id 86 is then negative.
    TEXTLIST* plain = List("plain");
    Add("plain", "a");
    Add("plain", "b");
    UpdateUiTree(0.02);
    EXPECT_EQ(36, plain->ContentHeight());
    plain->ScrollBy(-50);
    EXPECT_EQ(0, plain->Scroll());
    EXPECT_EQ("-64", Eval("Win_GetValue('UI.main.plain', 86)"));

    // A colour given as the index of value 405, also as a plain script number.
    plain->SetProperty(PropValue(405, static_cast<int32_t>(0xFF00FF00u), 0, "green"));
    EXPECT_EQ(0xFF00FF00u, plain->Line(2).color);
    Run("Win_SetText('UI.main.plain', 'red', 405, 4294901760)");
    EXPECT_EQ(0xFFFF0000u, plain->Line(3).color);

    // Reverse order: the newest line is at the top and sticks there.
    TEXTLIST* rev = List("rev");
    Add("rev", "old");
    Add("rev", "new");
    UpdateUiTree(0.02);
    EXPECT_EQ(20, rev->Line(0).y);
    EXPECT_EQ(4, rev->Line(1).y);
    EXPECT_EQ(0, rev->Scroll());
    UiRootInput(kLeftDown, 0, Point(50, 310));
    EXPECT_EQ("R:1;", Events());

    // A last line taller than the client shows its top with 0x8, its bottom without.
    Add("tall", "x\\ny\\nz");
    Add("low", "x\\ny\\nz");
    UpdateUiTree(0.02);
    EXPECT_EQ(0, List("tall")->Scroll());
    EXPECT_EQ(-6, List("low")->Scroll());
}

TEST_F(TextListTest, ScrollsByItselfAfterTheLockTime) {
    TEXTLIST* a = List("auto");
    for (int i = 0; i < 5; ++i) Add("auto", "line");
    std::vector<int> scrolls;
    for (int i = 0; i < 6; ++i) {
        UpdateUiTree(1.0);
        scrolls.push_back(a->Scroll());
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, -2, -4, -6}), scrolls);
    // A wheel turn restarts the wait.
    UiRootInput(kLeftDown, 0, Point(350, 210));
    UiRootInput(kLeftUp, 0, Point(350, 210));
    UiRootInput(kWheel, static_cast<intptr_t>(120) << 16, Point(350, 210));
    EXPECT_EQ(0, a->Scroll());
    scrolls.clear();
    for (int i = 0; i < 4; ++i) {
        UpdateUiTree(1.0);
        scrolls.push_back(a->Scroll());
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, -2}), scrolls);
    // It moves until the end of the text and stays there.
    for (int i = 0; i < 40; ++i) UpdateUiTree(0.02);
    EXPECT_EQ(-34, a->Scroll());
}

TEST_F(TextListTest, LineTablesAndLinks) {
    Run("Win_SetText('UI.main.tl', 'plain', 405, 255)");
    Run("Win_SetTable('UI.main.tl', 600, {caption = 'go /<x>there/<> now', strdata = 'T', intdata = 7})");
    Run("Win_SetTable('UI.main.tl', 600, {caption = string.rep('c', 3000), strdata = string.rep('s', 900)})");
    TEXTLIST* tl = List("tl");
    Run("Win_SetTable('UI.main.tl', 600, {caption = 'bare'})");
    ASSERT_EQ(4, tl->LineCount());
    EXPECT_EQ(0, tl->Line(3).intData);  // a missing key reads as 0
    EXPECT_EQ(0u, tl->Line(3).color);
    EXPECT_EQ(255u, tl->Line(0).color);
    EXPECT_EQ(1023u, tl->GetLineText(2).size());
    EXPECT_EQ(511u, tl->Line(2).strData.size());
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"select(1, Win_GetTable('UI.main.tl', 600, 0)).intdata", "-1"},
        {"select(1, Win_GetTable('UI.main.tl', 600, 0)).strdata", ""},
        {"select(1, Win_GetTable('UI.main.tl', 600, 1)).intdata", "7"},
        {"select(1, Win_GetTable('UI.main.tl', 600, 1)).strdata", "T"},
        {"select('#', Win_GetTable('UI.main.tl', 600, 4))", "0"},
        {"select('#', Win_GetTable('UI.main.tl', 600))", "0"},
        {"Win_GetText('UI.main.tl', 405, 1)", "go /<x>there/<> now"},
        {"select('#', Win_SetTable('UI.main.tl', 600, {caption = 'more'}))", "0"},
        {"select('#', Win_SetTable('UI.main.tl', 601, {}))", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, Eval(c.expr)) << c.expr;

    // The link of line 1: its text reaches the link hook when clicked.
    tl->SetClientRectRaw({0, 0, 200, 200});
    tl->extendstyle_ = 0;
    tl->textstyle_ = 0;
    tl->ScrollToTop();
    UpdateUiTree(0.02);
    display_.ClearLog();
    DrawUi();
    const int64_t y = tl->Line(1).y + 6;
    TagRecord link;
    ASSERT_EQ(3, tl->IsLinkAt(3 * 6 + 9, static_cast<int>(y), &link));  // "go " is three bytes of 6
    EXPECT_STREQ("/<x>", link.text);
    std::string text;
    EXPECT_EQ(1, tl->GetLinkText(text));
    EXPECT_EQ("go /<x>there/<> now", text);
    EXPECT_EQ(0, tl->IsLinkAt(3, static_cast<int>(y), &link));
    UiRootInput(kLeftDown, 0, Point(3 * 6 + 9, static_cast<int>(y)));
    EXPECT_EQ(1u, HookCalls(kHookLinkClicked).size());
    // The title of a line is drawn beside it.
    bool title = false;
    for (const auto& c : display_.Calls("DrawText")) title = title || c.text == "T";
    EXPECT_TRUE(title);
}

TEST_F(TextListTest, DrawsOnlyVisibleLines) {
    for (int i = 1; i <= 5; ++i) Add("tl", "l" + std::to_string(i));
    UpdateUiTree(0.02);
    display_.ClearLog();
    DrawUi();
    std::vector<std::string> drawn;
    for (const auto& c : display_.Calls("DrawText"))
        if (c.text.size() == 2 && c.text[0] == 'l') drawn.push_back(c.text);
    // Lines 1 and 2 lie above the client after sticking to the bottom.
    EXPECT_EQ((std::vector<std::string>{"l3", "l4", "l5"}), drawn);
}

}  // namespace
}  // namespace uitest
