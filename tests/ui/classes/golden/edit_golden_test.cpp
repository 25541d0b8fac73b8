// Edits drawn by Kestrix.so through the program's display loader, compared
// pixel for pixel with golden pictures (YX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/display_loader.h"
#include "gfx/bitmap.h"
#include "tests/ui/classes/support/test_tags.h"
#include "tests/ui/widget/support/golden_scene.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/edit.h"
#include "ui/classes/multi_edit.h"
#include "ui/classes/rich_edit.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace uitest {
namespace {

// Types bytes into edit controls, fixes their caret and selection, and compares a corner of the
// drawn screen with a stored picture. The state assertions come before DrawAndCompare, so a wrong
// caret, line count or item count ends the test before a picture is compared. Typed input names no
// widget and goes to the focused one, so each SetFocus must precede its typing loop.
constexpr int kShift = 0x4, kLeft = 0x25;

class EditGoldenTest : public GoldenSceneTest {
protected:
    void SetUp() override {
        GoldenSceneTest::SetUp();
        RegisterUiClasses();
    }
};

TEST_F(EditGoldenTest, EditWithSelectionAndCaret) {
    ASSERT_TRUE(LoadScene(R"(
        sel = { type = "EDIT", rect = {10, 10, 140, 20}, textsize = 12, bkcolor = {40, 40, 60, 255},
                drawcolor = {255, 255, 255, 255}, selcolor = {0, 120, 255, 128}, extendstyle = 1 },
        caret = { type = "EDIT", rect = {10, 40, 140, 20}, textsize = 12, bkcolor = {40, 40, 60, 255},
                  drawcolor = {255, 255, 160, 255} })"));
    auto* sel = static_cast<EDIT*>(Find("UI.main.sel"));
    auto* caret = static_cast<EDIT*>(Find("UI.main.caret"));
    // Typed through the root: GBK bytes one message each, then Shift+Left
    // over the double-byte character and one letter.
    Root()->SetFocus(sel);
    // The unsigned type keeps bytes such as 0xB1 positive when they widen to int; a signed char
    // would send a negative code.
    for (unsigned char b : std::string("edit \xB1\xE0\xBC\xAD ok")) UiRootInput(kChar, b, 0);
    // The text is 5 + 4 + 3 = 12 bytes. Four steps left pass k, o, the space and a two-byte
    // character, so the caret goes 12, 11, 10, 9, 7 while the anchor stays at 12.
    for (int i = 0; i < 4; ++i) UiRootInput(kKeyFirst, kLeft, kShift);
    ASSERT_EQ(std::string("edit \xB1\xE0\xBC\xAD ok"), sel->GetText());
    ASSERT_EQ(7, sel->Caret());
    ASSERT_EQ(12, sel->Anchor());
    // extendstyle 1 lets sel keep its selection when the focus leaves, so one picture can show
    // both the highlight and the other edit's caret.
    Root()->SetFocus(caret);
    for (unsigned char b : std::string("caret\xCE\xBB")) UiRootInput(kChar, b, 0);
    UpdateUiTree(0.01);
    ASSERT_EQ(1, caret->blink_.phase);
    DrawAndCompare("edit_selection_caret", 0, 0, 160, 70);
}

TEST_F(EditGoldenTest, RichEditsWithTagsWrapAndSelection) {
    ASSERT_TRUE(LoadScene(R"(
        rich = { type = "RICHEDIT", rect = {10, 10, 140, 16}, textsize = 12, bkcolor = {40, 40, 60, 255} },
        multi = { type = "MULTIEDIT", rect = {10, 36, 90, 40}, textsize = 12, bkcolor = {30, 50, 40, 255},
                  selcolor = {255, 200, 0, 120} })"));
    // Both texts carry /C tags, so the hook goes in before the first byte is typed.
    InstallTestTagHook();
    // The colour tags' palette entries, as the game sets them.
    loader_.SetPaletteColor(3, 0xFF40FF40u);
    loader_.SetPaletteColor(5, 0xFFFF6060u);
    auto* rich = static_cast<RICHEDIT*>(Find("UI.main.rich"));
    auto* multi = static_cast<MULTIEDIT*>(Find("UI.main.multi"));
    Root()->SetFocus(multi);
    for (unsigned char b : std::string("one /C05two\xC8\xFD three four")) UiRootInput(kChar, b, 0);
    UpdateUiTree(0.01);
    ASSERT_EQ(2, multi->LineCount());
    multi->SetProperty(PropValue(50, 0, 2, nullptr));
    multi->SetProperty(PropValue(51, 0, 12, nullptr));
    Root()->SetFocus(rich);
    for (unsigned char b : std::string("/C03say/C00 \xC4\xE3\xBA\xC3")) UiRootInput(kChar, b, 0);
    UpdateUiTree(0.01);
    // Each four-byte tag counts as one item, and so does each double-byte character: 2 tags + 3
    // letters + 1 space + 2 characters = 8.
    ASSERT_EQ(8u, rich->Items().size());
    DrawAndCompare("rich_edits", 0, 0, 160, 86);
}

}  // namespace
}  // namespace uitest
