// EDIT driven through the root's input: GBK room and boundaries, character
// classes, numeric and password modes, SPIN steps, history and the clipboard.
#include <gtest/gtest.h>

#include "core/text_util.h"
#include "tests/ui/classes/support/fake_clipboard.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/edit.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

constexpr int kBack = 0x08, kDelete = 0x2E, kLeft = 0x25, kRight = 0x27, kUp = 0x26, kDown = 0x28, kEnd = 0x23;
const char kZhong[] = "\xD6\xD0";  // one GBK character

const char* const kEdits = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        e = { type = "EDIT", rect = {10, 10, 200, 20}, textsize = 16 },
        digits = { type = "EDIT", rect = {10, 40, 200, 20}, editmethod = 2 },
        num = { type = "EDIT", rect = {10, 70, 200, 20}, editmethod = 0x12, maxvalue = 100, step = 5,
          children = { up = { type = "SPIN", rect = {180, 0, 10, 10}, style = 4 },
                       down = { type = "SPIN", rect = {190, 0, 10, 10}, style = 0 } } },
        pw = { type = "EDIT", rect = {10, 100, 200, 20}, editmethod = 0x2F,
          OnChar = function(c, f) chars = (chars or '') .. c .. ',' .. f .. ';' return 0 end },
        short = { type = "EDIT", rect = {10, 130, 40, 20}, textsize = 16 },
        keep = { type = "EDIT", rect = {10, 160, 200, 20}, extendstyle = 1 },
      } } }
)";

class EditTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        ASSERT_TRUE(LoadRoot(kEdits));
        ShowScreen("main");
        edittext::SetClipboard(&clipboard_);
    }
    void TearDown() override {
        edittext::SetClipboard(nullptr);
        UiTest::TearDown();
    }
    EDIT* Edit(const char* name) { return static_cast<EDIT*>(Find(std::string("UI.main.") + name)); }
    // Focuses the edit by a click on its left end.
    EDIT* Focus(const char* name) {
        EDIT* e = Edit(name);
        const Rect r = e->GetRect();
        UiRootInput(kLeftDown, 0, Point(r.x + 1, r.y + 2));
        UiRootInput(kLeftUp, 0, Point(r.x + 1, r.y + 2));
        return e;
    }
    void Type(const std::string& bytes) {
        for (unsigned char b : bytes) UiRootInput(kChar, b, 0);
    }
    void Key(int key, int flags = 0) { UiRootInput(kKeyFirst, key, flags); }
    static std::string Plain(EDIT* e) {
        PropValue p(400, 0, 0, nullptr);
        e->GetProperty(p);
        return p.text;
    }
    // Installs a cipher pair that turns every byte around (and counts calls).
    void InstallCipher() {
        auto flip = [](void* record, WIDGET*) {
            auto* r = static_cast<UiCipherRecord*>(record);
            int n = std::min(r->length, r->capacity);
            for (int i = 0; i < n; ++i) r->output[i] = static_cast<char>(r->text[i] ^ 0x5A);
            r->capacity = n;
            return 1;
        };
        SetUiHook(kHookEncipher, flip);
        SetUiHook(kHookDecipher, flip);
    }
    FakeClipboard clipboard_;
};

TEST_F(EditTest, GbkRoomAndCharacterBoundaries) {
    EDIT* e = Focus("e");
    e->SetProperty(PropValue(95, 0, 3, nullptr));
    Type("a");
    Type(kZhong);  // two bytes left: accepted
    EXPECT_EQ(std::string("a") + kZhong, e->GetText());
    e->SetText("ab");
    Type(kZhong);  // one byte left: refused, and its trail does not sneak in
    EXPECT_EQ("ab", e->GetText());
    Type("c");
    EXPECT_EQ("abc", e->GetText());

    e->SetProperty(PropValue(95, 0, 255, nullptr));
    e->SetText(std::string("a") + kZhong + "b");  // caret at 4
    struct Step {
        int key;
        int caret;
    } steps[] = {{kLeft, 3}, {kLeft, 1}, {kLeft, 0}, {kRight, 1}, {kRight, 3}, {kRight, 4}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(s.caret, e->Caret()) << s.key;
    }
    Key(kLeft);
    Key(kBack);  // erases the whole character before the caret
    EXPECT_EQ("ab", e->GetText());
    e->SetText(std::string("a") + kZhong + "b");
    Key(kLeft, 0x8);  // Ctrl: caret 0
    Key(kRight);
    Key(kDelete);
    EXPECT_EQ("ab", e->GetText());

    // The mouse over either half of the character puts the caret beside it.
    e->SetText(std::string("a") + kZhong + "b");
    for (int x : {10 + 9, 10 + 12, 10 + 15, 10 + 20}) {
        UiRootInput(kLeftDown, 0, Point(x, 15));
        UiRootInput(kLeftUp, 0, Point(x, 15));
        EXPECT_FALSE(edittext::InsideChar(e->GetText(), e->Caret())) << x;
        EXPECT_FALSE(IsDbcsTrailByte(e->GetText().c_str(), e->Caret())) << x;
    }
}

TEST_F(EditTest, CharacterClassesAndNumericMode) {
    EDIT* d = Focus("digits");
    Type("a1!2");
    Type(kZhong);
    EXPECT_EQ("12", d->GetText());

    EDIT* n = Focus("num");
    EXPECT_EQ("0", n->GetText());
    Key(kEnd);
    std::vector<std::string> texts;
    for (char c : std::string("123")) {
        Type(std::string(1, c));
        texts.push_back(n->GetText());
    }
    EXPECT_EQ((std::vector<std::string>{"1", "12", "100"}), texts);
    EXPECT_EQ(3, n->Caret());

    // SPIN children step by "step", the text follows.
    n->SetProperty(PropValue(10, 0, 50, nullptr));
    Find("UI.main.num.up")->HandleMessage(kMsgLButtonDown, 0, 0);
    Find("UI.main.num.up")->HandleMessage(kMsgLButtonUp, 0, 0);
    EXPECT_EQ("55", n->GetText());
    Find("UI.main.num.down")->HandleMessage(kMsgLButtonDown, 0, 0);
    Find("UI.main.num.down")->HandleMessage(kMsgLButtonUp, 0, 0);
    Find("UI.main.num.down")->HandleMessage(kMsgLButtonDown, 0, 0);
    Find("UI.main.num.down")->HandleMessage(kMsgLButtonUp, 0, 0);
    EXPECT_EQ("45", n->GetText());
    Key(kBack);
    EXPECT_EQ(4, n->Value());
}

TEST_F(EditTest, PasswordKeepsTextOnlyEnciphered) {
    InstallCipher();
    EDIT* p = Focus("pw");
    Type("se7");
    EXPECT_EQ("***", p->GetText());
    EXPECT_EQ("se7", Plain(p));
    EXPECT_EQ("0,0;0,0;0,0;", Global("chars"));
    EXPECT_FALSE(p->WantsInputMethod());
    Key(kLeft, 0x4);
    Key(kLeft, 0x4);
    p->Copy();
    EXPECT_EQ("**", clipboard_.text);
    Key(kBack);  // deletes the selection
    EXPECT_EQ("s", Plain(p));

    // Without the cipher hooks the edit shows asterisks and reports nothing.
    ClearUiHooks();
    p->SetText("abc");
    EXPECT_EQ("***", p->GetText());
    EXPECT_EQ("", Plain(p));
}

TEST_F(EditTest, HistorySelectionClipboardAndScrolling) {
    EDIT* e = Focus("e");
    for (const char* t : {"one", "two", "three"}) e->SetProperty(PropValue(404, 0, 0, t));
    std::vector<std::string> shown;
    for (int key : {kDown, kUp, kUp, kDown, kDown}) {
        Key(key);
        shown.push_back(e->GetText());
    }
    EXPECT_EQ((std::vector<std::string>{"", "three", "two", "three", "three"}), shown);

    // Double click selects all; typing replaces it.
    UiRootInput(kLeftDouble, 0, Point(12, 15));
    EXPECT_EQ(0, e->Anchor());
    Type("x");
    EXPECT_EQ("x", e->GetText());

    // Paste and copy through the clipboard; an unavailable one pastes nothing.
    clipboard_.text = std::string("p") + kZhong;
    e->Paste();
    EXPECT_EQ(std::string("xp") + kZhong, e->GetText());
    clipboard_.available = false;
    Key(kLeft, 0x4);
    e->Paste();
    EXPECT_EQ("xp", e->GetText());

    // Focus loss drops the selection unless extendstyle 0x1 keeps it.
    Key(kLeft, 0x4);
    Focus("keep")->SetText("kept");
    EXPECT_EQ(e->Caret(), e->Anchor());
    EDIT* k = Edit("keep");
    Key(kLeft, 0x4);
    Focus("e");
    EXPECT_NE(k->Caret(), k->Anchor());

    // The caret at the end of a long text shows at the right edge.
    EDIT* s = Focus("short");
    s->SetText("abcdefghij");  // 80 pixels in a 40-pixel caption
    Key(kEnd);
    display_.ClearLog();
    DrawUi();
    auto boxes = display_.Calls("DrawTextBox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("fghij", boxes.back().text);
    auto fills = display_.Calls("FillRect");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(10 + 40, fills.back().args[0]);  // the 1-pixel caret
}

}  // namespace
}  // namespace uitest
