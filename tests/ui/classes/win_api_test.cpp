// The Win_ functions as the UI scripts call them.
#include "ui/classes/win_api.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/msgbox.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/edit.h"
#include "ui/classes/ui_classes.h"
#include "ui/widget/ui_glue.h"

namespace uitest {
namespace {

// The tree has main on top, holding box with its child leaf, plus two edits beside box. The e edit
// starts with value 7, and pw is the one the masking test fills. Tests reach them by dotted paths
// such as UI.main.box.leaf, so renaming a node here breaks the expected strings below.
const char* const kScreen = R"(
    AllScreen = { },
    children = {
      main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
        box = { type = "WIDGET", rect = {10, 20, 100, 50}, children = {
          leaf = { type = "BUTTON", rect = {12, 22, 20, 10} } } },
        e = { type = "EDIT", rect = {200, 10, 100, 20}, value = 7 },
        pw = { type = "EDIT", rect = {200, 40, 100, 20}, editmethod = 0x2F },
      } } }
)";

class WinApiTest : public UiTest {
protected:
    // The classes are registered before LoadRoot because the screen script names them by type. The
    // base set-up comes first, since the rest builds on it.
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        // ASSERT leaves SetUp at once when the script does not load, so ShowScreen is not reached
        // without a tree.
        ASSERT_TRUE(LoadRoot(kScreen));
        ShowScreen("main");
    }
};

TEST_F(WinApiTest, EveryNameIsRegisteredAndCallable) {
    std::set<std::string> names;
    for (int i = 0; i < kWinApiCount; ++i) {
        const char* name = WinApiName(i);
        ASSERT_NE(nullptr, name) << i;
        names.insert(name);
        EXPECT_EQ("function", Eval(std::string("type(") + name + ")")) << name;
        // Called with a path that names no widget: never fails, never blocks.
        Run(std::string("ok_") + std::to_string(i) + " = tostring(pcall(" + name + ", 'UI.nowhere'))");
        // pcall's first result says whether the call raised an error, and tostring keeps only that
        // first result. Each answer goes into its own global, ok_0, ok_1 and so on, so a failure
        // can be tied to one function name.
        EXPECT_EQ("true", Global(("ok_" + std::to_string(i)).c_str())) << name;
    }
    // The set drops duplicates, so two entries sharing a name would bring the size below 122. The
    // null at index 122 pins the end of the table.
    EXPECT_EQ(122u, names.size());
    EXPECT_EQ(nullptr, WinApiName(122));
}

TEST_F(WinApiTest, WrongPathShowsOneBoxAndReturnsEmpty) {
    const int before = platform::MessageBoxCount();
    EXPECT_EQ("0", Eval("Win_GetValue('UI.main.nope')"));
    EXPECT_EQ(before + 1, platform::MessageBoxCount());
    EXPECT_STREQ("widget not found!|UI.main.nope", platform::LastMessageBox());
    EXPECT_EQ("", Eval("Win_GetText('UI.main.nope')"));
    EXPECT_EQ("nil", Eval("Win_GetRect('UI.main.nope')"));
    // A nil path is reported with a box just like an unknown one. That makes four boxes in this
    // test: GetValue, GetText, GetRect and IsVisible.
    EXPECT_EQ("false", Eval("Win_IsVisible(nil)"));
    EXPECT_EQ("false", Eval("Win_IsExist('UI.main.nope')"));
    EXPECT_EQ(before + 4, platform::MessageBoxCount());  // the silent lookup shows none
}

TEST_F(WinApiTest, HelpersAndArgumentCounts) {
    // The cases run in order and share one screen, so the LABEL lookup works only after the case
    // that adds fresh. Without a fourth argument GetColorIndex fills in 255: 0xFFFF0000 is
    // 4294901760, while an explicit 0 gives 0x00FF0000, or 16711680. GetBitXOR(6, 3) gives 4, the
    // bits of 110 that 011 lacks, where an exclusive or would give 5. Adding box returns false
    // because main already has a child of that name.
    struct Case {
        const char* expr;
        const char* result;
    } cases[] = {
        {"GetColorIndex(255, 0, 0)", "4294901760"},
        {"GetColorIndex(255, 0, 0, 0)", "16711680"},
        {"GetColorRGBA(0x80102030).a", "128"},
        {"GetBitXOR(6, 3)", "4"},
        {"GetBitAnd(6, 3)", "2"},
        {"GetBitOR(6, 3)", "7"},
        {"StringToInt('12ab')", "12"},
        {"StringToInt(nil)", "-1"},
        {"select('#', Win_GetChildren('UI.main.box.leaf'))", "2"},
        {"Win_GetChildren('UI.main.box.leaf')", "0"},
        {"next(select(2, Win_GetChildren('UI.main.box.leaf')))", "nil"},
        {"select(2, Win_GetChildren('UI.main.box'))[1]", "UI.main.box.leaf"},
        {"Win_GetValue('UI.main.e')", "7"},
        {"Win_GetValue('UI.main.e', 10, 0, 99)", "7"},
        {"Win_GetText('UI.main.e')", "hi"},
        {"Win_GetText('UI.main.e', 70, 0, 5)", "hi"},
        {"Win_GetEditMode()", "0"},
        {"Win_GetCustomBuffer('UI.main.e')", "nil"},
        {"Win_GetTypeNames()", "33"},
        {"select(2, Win_GetTypeNames())[32]", "ROOT"},
        {"select(2, Win_GetSysFuncs())[0]", "OnInit"},
        {"Win_GetRect('UI.main.box').w", "100"},
        {"Win_GetWidgetInfo('UI.main.box.leaf').type", "BUTTON"},
        {"Win_GetWidgetInfo('UI.main.box.leaf').fatherid", "box"},
        {"Win_AddWidget('UI.main', 'box', 0, 'type = \"WIDGET\"')", "false"},
        {"Win_AddWidget('UI.main', 'fresh', 0, 'type = \"LABEL\", rect = {1, 2, 3, 4}')", "true"},
        {"Win_GetWidgetInfo('UI.main.fresh').type", "LABEL"},
    };
    // The text and the value are held apart: after both calls the edit answers "hi" to GetText and
    // 7 to GetValue. The text cases below depend on this line.
    Run("Win_SetText('UI.main.e', 'hi') Win_SetValue('UI.main.e', 7)");
    for (const Case& c : cases) EXPECT_EQ(c.result, Eval(c.expr)) << c.expr;

    // Capture: none clears, one sets, two leave it.
    Run("Win_SetCapture('UI.main.box')");
    EXPECT_EQ(Find("UI.main.box"), Root()->GetCapture());
    Run("Win_SetCapture('UI.main.e', 1)");
    EXPECT_EQ(Find("UI.main.box"), Root()->GetCapture());
    Run("Win_SetCapture()");
    EXPECT_EQ(nullptr, Root()->GetCapture());
}

class WinApiTemplateTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterUiClasses();
        // The _UIID_ part of the name is replaced by the id of each copy, so id 1023 becomes
        // row1023.
        const std::string item = WriteScript("row.lua", "row_UIID_ = { type = 'WIDGET', rect = {0, 0, 8, 2} }");
        ASSERT_TRUE(LoadRoot(R"(AllScreen = { }, children = { main = { type = "SCREEN", rect = {0, 0, 800, 600},
          children = { rows = { type = "WIDGET", rect = {0, 0, 100, 100}, template = { ')" + item + R"(' } } } } })"));
        ShowScreen("main");
    }
};

// A range ends even at the largest id, and makes at most a list's worth.
TEST_F(WinApiTemplateTest, RangesEndAndAreBounded) {
    // Both ends count, so 2147483640 to 2147483647 makes 8, and the loop has to stop without
    // stepping past the largest int. The cap of 1024 applies to ids tried, not to widgets made:
    // from -5 it covers -5 to 1018, five of which are negative, leaving 1019. From -1e12 the whole
    // allowance goes on negative ids and nothing is made.
    struct Case {
        const char* first;
        const char* last;
        int made;
        const char* lastMade;
    } cases[] = {
        {"2147483640", "2147483647", 8, "row2147483647"},
        {"2147483640", "1e12", 8, "row2147483647"},
        {"0", "1e9", 1024, "row1023"},
        {"-5", "1e12", 1019, "row1018"},  // a negative id makes no valid name
        {"-1e12", "1e12", 0, nullptr},
        {"5", "4", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        // Clearing first keeps the count below to what this case alone has made.
        Run("Win_ClearTemplates('UI.main.rows', 0)");
        Run(std::string("Win_AddTemplate('UI.main.rows', 0, ") + c.first + ", " + c.last + ")");
        EXPECT_EQ(std::to_string(c.made), Eval("Win_GetTemplatesNum('UI.main.rows', 0)"));
        if (c.lastMade) {
            EXPECT_NE(nullptr, Find(std::string("UI.main.rows.") + c.lastMade));
        }
    }
}

TEST_F(WinApiTest, PasswordTextIsMaskedAtAnyLength) {
    SetUiHook(kHookEncipher, [](void* record, WIDGET*) {
        auto* r = static_cast<UiCipherRecord*>(record);
        int n = std::min(r->length, r->capacity);
        memcpy(r->output, r->text, static_cast<size_t>(n));
        r->capacity = n;
        return 1;
    });
    SetUiHook(kHookDecipher, [](void* record, WIDGET*) {
        auto* r = static_cast<UiCipherRecord*>(record);
        int n = std::min(r->length, r->capacity);
        memcpy(r->output, r->text, static_cast<size_t>(n));
        r->capacity = n;
        return 1;
    });
    static_cast<EDIT*>(Find("UI.main.pw"))->SetProperty(PropValue(95, 0, 2000, nullptr));
    Run("Win_SetText('UI.main.pw', 'secret')");
    // The script gets one asterisk per character, so "secret" comes back as six of them.
    EXPECT_EQ("******", Eval("Win_GetText('UI.main.pw')"));
    EXPECT_EQ("******", Eval("Win_GetText('UI.main.pw', 400)"));
    PropValue plain(400, 0, 0, nullptr);
    // Asking the widget directly with the same 400 yields the plain text, while Win_GetText above
    // gave asterisks. The masking therefore belongs to the script road and is not applied to the
    // stored text.
    Find("UI.main.pw")->GetProperty(plain);
    EXPECT_EQ("secret", plain.text);
    Run("Win_SetText('UI.main.pw', string.rep('x', 1500))");
    EXPECT_EQ("1024", Eval("#Win_GetText('UI.main.pw')"));  // the cipher buffer holds 1024 bytes
}

}  // namespace
}  // namespace uitest
