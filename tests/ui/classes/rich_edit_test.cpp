// RICHEDIT and MULTIEDIT driven through the root's input with the game's
// message numbers: tags formed while typing, item links, the byte limit, GBK
// characters as single items, history, the hint text, line wrapping and caret
// movement by lines, Enter modes, scrolling, selection colours; and the small
// rules in which the three edits differ.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/ui/classes/support/fake_clipboard.h"
#include "tests/ui/classes/support/test_tags.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/bars.h"
#include "ui/classes/edit.h"
#include "ui/classes/multi_edit.h"
#include "ui/classes/rich_edit.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

constexpr int kBack = 0x08, kLeft = 0x25, kRight = 0x27, kUp = 0x26, kDown = 0x28, kHome = 0x24, kEnd = 0x23,
              kEnter = 13;
constexpr int kShift = 0x4, kCtrl = 0x8;
const char kZhong[] = "\xD6\xD0";  // one GBK character

// The tag texts the game writes for a colour or font change.
int WriteTestTag(void* record, WIDGET*) {
    auto* r = static_cast<TagRecord*>(record);
    if (r->kind == 5) snprintf(r->text, sizeof r->text, "/C%02d", r->value);
    else if (r->kind == 6) snprintf(r->text, sizeof r->text, "/F%02d", r->value < 0 ? 0 : r->value);
    else return 0;
    r->length = static_cast<int32_t>(strlen(r->text));
    return 1;
}

const char* const kUi = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        r = { type = "RICHEDIT", rect = {10, 10, 200, 16}, textsize = 16,
              OnValueChange = function() rvc = (rvc or 0) + 1 return 0 end },
        small = { type = "RICHEDIT", rect = {10, 40, 200, 16}, maxchar = 10 },
        hint = { type = "RICHEDIT", rect = {10, 70, 200, 16}, advertise = "say something" },
        narrow = { type = "RICHEDIT", rect = {10, 100, 40, 16}, textsize = 16 },
        e = { type = "EDIT", rect = {300, 10, 200, 16},
              OnValueChange = function() evc = (evc or 0) + 1 return 0 end },
        m = { type = "MULTIEDIT", rect = {10, 200, 80, 48}, textsize = 16,
              OnError = function(code) err = (err or '') .. code .. ';' return 0 end,
              OnEnter = function() enter = (enter or 0) + 1 return 0 end,
              OnValueChange = function() mvc = (mvc or 0) + 1 return 0 end },
        off = { type = "MULTIEDIT", rect = {300, 200, 80, 48}, returnflag = 0 },
        full = { type = "MULTIEDIT", rect = {300, 300, 80, 48}, maxchar = 3,
              OnError = function(code) ferr = (ferr or '') .. code .. ';' return 0 end },
        scroll = { type = "MULTIEDIT", rect = {10, 300, 80, 32}, textsize = 16, mousedelta = 16,
          children = { bar = { type = "SCROLLBAR", rect = {90, 300, 10, 32}, style = 2 } } },
      } } }
)";

class RichEditTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kUi));
        ShowScreen("main");
        InstallTestTagHook();
        SetUiHook(kHookTagWrite, WriteTestTag);
        edittext::SetClipboard(&clipboard_);
    }
    void TearDown() override {
        edittext::SetClipboard(nullptr);
        UiTest::TearDown();
    }
    template <class T>
    T* Get(const char* name) {
        return static_cast<T*>(Find(std::string("UI.main.") + name));
    }
    WIDGET* Focus(const char* name) {
        WIDGET* w = Find(std::string("UI.main.") + name);
        Root()->SetFocus(w);
        return w;
    }
    void Type(const std::string& bytes) {
        for (unsigned char b : bytes) UiRootInput(kChar, b, 0);
    }
    void Key(int key, int flags = 0) { UiRootInput(kKeyFirst, key, flags); }
    void Tick(double seconds = 0.01) { UpdateUiTree(seconds); }
    static std::vector<int> Kinds(const std::vector<RichTextItem>& items) {
        std::vector<int> kinds;
        for (const auto& i : items) kinds.push_back(i.kind);
        return kinds;
    }
    FakeClipboard clipboard_;
};

// ---- RICHEDIT ------------------------------------------------------------------------------

TEST_F(RichEditTest, RichEditFormsTagsWhileTyping) {
    auto* r = static_cast<RICHEDIT*>(Focus("r"));
    Type("/C0");
    Tick();
    EXPECT_EQ(3u, r->Items().size());
    Type("5");
    EXPECT_EQ(4u, r->Items().size());  // formed at the update, not at the keystroke
    Tick();
    ASSERT_EQ(1u, r->Items().size());
    EXPECT_EQ(5, r->Items()[0].kind);
    EXPECT_EQ(5, r->Items()[0].value);
    EXPECT_EQ(1, r->Caret());
    Type("hi");
    Tick();
    EXPECT_EQ("/C05hi", r->GetText());

    // Backspace over the tag removes it whole.
    Key(kLeft);
    Key(kLeft);
    Key(kBack);
    EXPECT_EQ("hi", r->GetText());

    // /C5 followed by a letter is no tag.
    r->SetText("");
    Type("/C5x");
    Tick();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Kinds(r->Items()));
}

TEST_F(RichEditTest, RichEditEdgeCases) {
    struct Case {
        const char* what;
        const char* edit;
        const char* typed;
        int maxChar;
        const char* text;      // GetText after an update
        size_t items;
    } cases[] = {
        {"a GBK character is one item", "r", "a\xD6\xD0" "b", 255, "a\xD6\xD0" "b", 3},
        {"the item link leaves 4 bytes of 10", "small", "/[1,2]abcdefg", 10, "/[1,2]abcd", 5},
        {"a lead byte with one byte of room is refused", "small", "abcdefghi\xD6\xD0", 10, "abcdefghi", 9},
        {"a low byte after a lead is dropped", "r", "\xD6" "1x", 255, "\xD6x", 1},
    };
    for (const Case& c : cases) {
        auto* r = static_cast<RICHEDIT*>(Focus(c.edit));
        r->SetProperty(PropValue(95, 0, c.maxChar, nullptr));
        r->SetText("");
        Tick();
        Type(c.typed);
        Tick();
        EXPECT_EQ(c.text, r->GetText()) << c.what;
        EXPECT_EQ(c.items, r->Items().size()) << c.what;
    }
    // A richmode without colours keeps the colour tag as text.
    auto* r = Get<RICHEDIT>("r");
    r->richmode_ = 31 & ~0x2;
    r->SetText("/C07");
    Tick();
    EXPECT_EQ(4u, r->Items().size());
    r->richmode_ = 31;

    // The caret never stands inside a double-byte character: it is one item.
    r->SetText(std::string("a") + kZhong);
    Tick();
    Key(kLeft);
    EXPECT_EQ(1, r->Caret());
    Key(kBack);
    EXPECT_EQ(kZhong, r->GetText());
}

TEST_F(RichEditTest, WaitingLeadByteNeverOverflowsMaxChar) {
    // A lead byte waits for its trail while the caret goes elsewhere and the
    // room is used up: the trail is then dropped instead of growing the text
    // past maxChar.
    for (const char* name : {"small", "full"}) {
        WIDGET* w = Focus(name);
        const int max = std::string(name) == "small" ? 10 : 3;
        w->SetText("");
        Tick();
        Type(std::string(static_cast<size_t>(max - 2), 'a'));
        Type("\xD6");
        Key(kLeft);
        Type("b");
        Key(kRight);
        Type("\xD0");
        Tick();
        EXPECT_LE(static_cast<int>(w->GetText().size()), max) << name;
        EXPECT_EQ(std::string(static_cast<size_t>(max - 2), 'a') + "b\xD6", w->GetText()) << name;
    }
}

TEST_F(RichEditTest, LinksUnderTheMouse) {
    struct Case {
        const char* edit;
        int x, y;       // the edit's caption origin
    } cases[] = {{"r", 10, 10}, {"m", 10, 200}};
    for (const Case& c : cases) {
        WIDGET* w = Focus(c.edit);
        w->SetText("/<a>go/<>x");
        Tick();
        TagRecord link;
        // Items: link start (no width), g, o, link end, x; 8 pixels a byte.
        EXPECT_EQ(3, w->IsLinkAt(c.x + 3, c.y + 5, &link)) << c.edit;
        EXPECT_EQ(8, link.kind) << c.edit;
        EXPECT_EQ(3, w->IsLinkAt(c.x + 11, c.y + 5, &link)) << c.edit;
        EXPECT_EQ(0, w->IsLinkAt(c.x + 19, c.y + 5, &link)) << c.edit;  // past the link's end
        EXPECT_EQ(0, w->IsLinkAt(c.x + 150, c.y + 5, &link)) << c.edit;
    }
}

TEST_F(RichEditTest, RichEditItemLinksAtMostFive) {
    auto* r = static_cast<RICHEDIT*>(Focus("r"));
    std::string links;
    for (int i = 0; i < 6; ++i) links += "/[" + std::to_string(i + 1) + "]";
    clipboard_.text = links;
    r->Paste();  // pasting refreshes at once
    EXPECT_EQ(5, edittext::CountKind(r->Items(), RichTextKind::ItemLink));
    r->SetText("");
    Tick();
    Type(links);
    Tick();
    EXPECT_EQ(5, edittext::CountKind(r->Items(), RichTextKind::ItemLink));
}

TEST_F(RichEditTest, RichEditMouseHistoryClipboardAndHint) {
    auto* r = static_cast<RICHEDIT*>(Focus("r"));
    r->SetText("abcdef");  // items 8 pixels wide from x 10
    Tick();
    // A click puts the caret at the nearer item boundary; a drag selects.
    UiRootInput(kLeftDown, 0, Point(10 + 19, 15));
    EXPECT_EQ(2, r->Caret());
    UiRootInput(kMove, 1, Point(10 + 29, 15));
    EXPECT_EQ(4, r->Caret());
    EXPECT_EQ(2, r->Anchor());
    UiRootInput(kLeftUp, 0, Point(10 + 29, 15));
    r->Copy();
    EXPECT_EQ("cd", clipboard_.text);
    Type("X");
    EXPECT_EQ("abXef", r->GetText());
    UiRootInput(kLeftDouble, 0, Point(12, 15));
    EXPECT_EQ(0, r->Anchor());
    EXPECT_EQ(5, r->Caret());

    // Win_OnInsert reaches the rich edit (mode 2: at the end).
    Run("Win_OnInsert('UI.main.r', '/C05z', 2)");
    EXPECT_EQ("abXef/C05z", r->GetText());
    EXPECT_EQ(7u, r->Items().size());

    // History from property 404: Up shows the newest, then the next.
    r->SetProperty(PropValue(404, 0, 0, "one"));
    r->SetProperty(PropValue(404, 0, 0, "two"));
    std::vector<std::string> shown;
    for (int key : {kDown, kUp, kUp, kUp, kDown}) {
        Key(key);
        shown.push_back(r->GetText());
    }
    EXPECT_EQ((std::vector<std::string>{"abXef/C05z", "two", "one", "one", "two"}), shown);

    // The hint shows while empty and unfocused, and not once focused.
    auto hintDrawn = [this] {
        display_.ClearLog();
        DrawUi();
        for (const auto& c : display_.Calls("DrawTextBox"))
            if (c.text == "say something") return true;
        return false;
    };
    EXPECT_TRUE(hintDrawn());
    Focus("hint");
    EXPECT_FALSE(hintDrawn());
}

TEST_F(RichEditTest, RichEditScrollsToTheCaretAndDrawsSelection) {
    auto* r = static_cast<RICHEDIT*>(Focus("narrow"));
    Type("abcdefghij");  // 80 pixels in a 40-pixel caption
    Tick();
    EXPECT_EQ(5, r->FirstVisible());
    Key(kHome);
    Tick();
    EXPECT_EQ(0, r->FirstVisible());
    Key(kRight, kShift);
    Key(kRight, kShift);
    display_.ClearLog();
    DrawUi();
    bool selection = false;
    for (const auto& c : display_.Calls("FillRect"))
        if (c.args[0] == 10 && c.args[2] == 8 && c.args[3] == 16) selection = true;
    EXPECT_TRUE(selection);
    EXPECT_EQ(0u, display_.clipStack.size());
}

// ---- MULTIEDIT -----------------------------------------------------------------------------

TEST_F(RichEditTest, MultiEditEnterModesAndOverflow) {
    auto* m = static_cast<MULTIEDIT*>(Focus("m"));
    Type("ab");
    Key(kEnter);
    Type("c");
    Tick();
    EXPECT_EQ("ab\nc", m->GetText());
    EXPECT_EQ(2, m->LineCount());
    Key(kEnter, kCtrl);
    EXPECT_EQ("1", Global("enter"));
    EXPECT_EQ("ab\nc", m->GetText());

    auto* off = static_cast<MULTIEDIT*>(Focus("off"));
    Type("x");
    Key(kEnter);
    Key(kEnter, kCtrl);
    EXPECT_EQ("x", off->GetText());

    auto* full = static_cast<MULTIEDIT*>(Focus("full"));
    Type("abcd");
    EXPECT_EQ("abc", full->GetText());
    EXPECT_EQ("2;", Global("ferr"));
    full->SetText("");
    full->InsertText("wxyz", 1);  // longer than the room: nothing goes in
    EXPECT_EQ("", full->GetText());
    EXPECT_EQ("2;2;", Global("ferr"));
    clipboard_.text = "12345";
    full->Paste();
    EXPECT_EQ("123", full->GetText());
    EXPECT_EQ("2;2;2;", Global("ferr"));
}

TEST_F(RichEditTest, MultiEditWrapsAndMovesByLines) {
    auto* m = static_cast<MULTIEDIT*>(Focus("m"));
    // 80 pixels hold ten 8-pixel bytes; the twelfth wraps.
    Type("abcdefghijkl");
    Tick();
    ASSERT_EQ(2, m->LineCount());
    EXPECT_EQ(10, m->LineStart(1));
    struct Step {
        int key, flags, caret, line;
    } steps[] = {
        {kHome, kCtrl, 0, 0}, {kEnd, 0, 10, 0},   // the end of the first line: the wrap point on line 0
        {kRight, 0, 10, 1},                        // same position, now the start of the second line
        {kLeft, 0, 10, 0},                         // back to the end of the first line
        {kLeft, 0, 9, 0},  {kDown, 0, 12, 1},      // x kept: 9 items in, past the second line's end
        {kDown, 0, 12, 1},                         // nothing below the last line
        {kHome, 0, 10, 1}, {kUp, 0, 0, 0},  {kUp, 0, 0, 0},
        {kEnd, kCtrl, 12, 1},
    };
    for (const Step& s : steps) {
        Key(s.key, s.flags);
        EXPECT_EQ(s.caret, m->Caret()) << s.key << "," << s.flags;
        EXPECT_EQ(s.line, m->CaretLine()) << s.key << "," << s.flags;
    }

    // Home with a selection and without Shift keeps the selection's end.
    Key(kHome, kCtrl);
    Key(kRight, kShift);
    Key(kRight, kShift);
    Key(kHome);
    EXPECT_EQ(2, m->Caret());
    EXPECT_EQ(2, m->Anchor());

    // A click on the second line puts the caret under the point.
    UiRootInput(kLeftDown, 0, Point(10 + 9, 200 + 20));
    UiRootInput(kLeftUp, 0, Point(10 + 9, 200 + 20));
    EXPECT_EQ(11, m->Caret());
    EXPECT_EQ(1, m->CaretLine());
}

TEST_F(RichEditTest, MultiEditScrollsWithWheelAndBar) {
    auto* m = static_cast<MULTIEDIT*>(Focus("scroll"));
    auto* bar = Get<SCROLLBAR>("scroll.bar");
    EXPECT_EQ(m, bar->GetRelation(kRelBuddy));
    EXPECT_EQ(bar, m->GetRelation(kRelPrimaryScroll));
    // Wheel up at the top changes nothing.
    UiRootInput(kWheel, 120 << 16, Point(20, 310));
    EXPECT_EQ(0, m->ScrollOffset());
    clipboard_.text = "a\nb\nc\nd";
    m->SetText("");
    m->Paste();
    Tick();
    EXPECT_EQ(4, m->LineCount());
    EXPECT_EQ(64, m->ContentHeight());
    EXPECT_EQ(-32, m->ScrollOffset());  // the caret's line at the bottom
    EXPECT_EQ(-32, bar->MinValue());
    EXPECT_EQ(-32, bar->Position());
    UiRootInput(kWheel, 120 << 16, Point(20, 310));
    EXPECT_EQ(-16, m->ScrollOffset());
    EXPECT_EQ(-16, bar->Position());
    PropValue page(15, 0, 0, nullptr);
    m->GetProperty(page);
    EXPECT_EQ(1, page.value);
    // The bar moved by the player scrolls the edit.
    bar->SetPosition(0, true);
    EXPECT_EQ(0, m->ScrollOffset());
    // Drawing skips lines below the box but keeps clip pushes paired.
    display_.ClearLog();
    DrawUi();
    EXPECT_EQ(0u, display_.clipStack.size());
}

TEST_F(RichEditTest, MultiEditSelectionColourAndFont) {
    auto* m = static_cast<MULTIEDIT*>(Focus("m"));
    Type("abc");
    Tick();
    UiRootInput(kLeftDouble, 0, Point(12, 205));
    Run("Win_EditSetColor('UI.main.m', 5)");
    Tick();
    EXPECT_EQ("/C05abc/C00", m->GetText());
    EXPECT_EQ(5, EvalUiScript("Win_EditGetColor('UI.main.m')"));
    Run("Win_EditSetFont('UI.main.m', 1)");
    Tick();
    EXPECT_EQ("/C05/F01abc/F00/C00", m->GetText());
    EXPECT_EQ(1, EvalUiScript("Win_EditGetFont('UI.main.m')"));
    // Other kinds ignore the calls and report their text font.
    Run("Win_EditSetColor('UI.main.r', 5)");
    EXPECT_EQ(0, EvalUiScript("Win_EditGetColor('UI.main.r')"));

    // A change that does not fit maxChar reports 1 and changes nothing.
    auto* full = static_cast<MULTIEDIT*>(Focus("full"));
    Type("abc");
    UiRootInput(kLeftDouble, 0, Point(305, 305));
    full->SetSelectionColor(5);
    EXPECT_EQ("abc", full->GetText());
    EXPECT_EQ("1;", Global("ferr"));
}

TEST_F(RichEditTest, ScriptCallsReachBothRichEdits) {
    for (const char* name : {"r", "m"}) {
        const std::string path = std::string("'UI.main.") + name + "'";
        WIDGET* w = Focus(name);
        Run("Win_SetText(" + path + ", 'ab/C05c')");
        Tick();
        EXPECT_EQ("ab/C05c", w->GetText()) << name;
        Run("got = Win_GetText(" + path + ")");
        EXPECT_EQ("ab/C05c", Global("got")) << name;
        // Select "b" and the tag: anchor 1, caret 3 (items, not bytes).
        Run("Win_SetValue(" + path + ", 1, 50)");
        Run("Win_SetValue(" + path + ", 3, 51)");
        EXPECT_EQ(3, EvalUiScript("Win_GetValue(" + path + ", 51)")) << name;
        Run("Win_OnCopy(" + path + ")");
        EXPECT_EQ("b/C05", clipboard_.text) << name;
        Run("Win_OnCut()");  // the focus widget
        EXPECT_EQ("ac", w->GetText()) << name;
        Run("Win_OnPaste(" + path + ")");
        Tick();
        EXPECT_EQ("ab/C05c", w->GetText()) << name;
        Run("Win_OnInsert('!')");  // the focus widget, replacing the selection
        EXPECT_EQ(255, EvalUiScript("Win_GetValue(" + path + ", 95)")) << name;
    }
    EXPECT_EQ("ab/C05!c", Get<RICHEDIT>("r")->GetText());
    EXPECT_EQ("ab/C05!c", Get<MULTIEDIT>("m")->GetText());
}

// ---- what differs between the three edits ----------------------------------------------------

TEST_F(RichEditTest, BlinkHistoryDoubleClickAndValueEvents) {
    struct Edit {
        const char* name;
        int x, y;
        bool history;       // Up shows an entry added with property 404
        bool valueEvents;   // OnValueChange follows typing
        const char* counter;
    } edits[] = {{"e", 300, 10, true, true, "evc"}, {"r", 10, 10, true, false, "rvc"}, {"m", 10, 200, false, false, "mvc"}};
    for (const Edit& e : edits) {
        WIDGET* w = Focus(e.name);
        auto phase = [w] {
            if (auto* x = dynamic_cast<EDIT*>(w)) return x->blink_.phase;
            if (auto* x = dynamic_cast<RICHEDIT*>(w)) return x->BlinkPhase();
            return static_cast<MULTIEDIT*>(w)->BlinkPhase();
        };
        // All three blink 700 ms shown and 400 ms hidden while focused.
        Tick(0.69);
        EXPECT_EQ(1, phase()) << e.name;
        Tick(0.02);
        EXPECT_EQ(0, phase()) << e.name;
        Tick(0.39);
        EXPECT_EQ(0, phase()) << e.name;
        Tick(0.02);
        EXPECT_EQ(1, phase()) << e.name;

        Type("ab");
        Tick();
        EXPECT_EQ(e.valueEvents, Global(e.counter) != "nil") << e.name;

        w->SetProperty(PropValue(404, 0, 0, "hist"));
        Key(kUp);
        EXPECT_EQ(e.history, w->GetText() == "hist") << e.name;

        // Double click selects everything: bytes for EDIT, items for the others.
        w->SetText(std::string("x") + kZhong);
        Tick();
        UiRootInput(kLeftDouble, 0, Point(e.x + 2, e.y + 5));
        PropValue caret(51, 0, 0, nullptr), anchor(50, 0, 0, nullptr);
        if (auto* x = dynamic_cast<EDIT*>(w)) {
            EXPECT_EQ(3, x->Caret());
            EXPECT_EQ(0, x->Anchor());
        } else {
            w->GetProperty(caret);
            w->GetProperty(anchor);
            EXPECT_EQ(2, caret.value) << e.name;
            EXPECT_EQ(0, anchor.value) << e.name;
        }
    }
    // Unfocused, the caret stays shown.
    Root()->SetFocus(nullptr);
    auto* r = Get<RICHEDIT>("r");
    Tick(0.8);
    EXPECT_EQ(1, r->BlinkPhase());
}

}  // namespace
}  // namespace uitest
