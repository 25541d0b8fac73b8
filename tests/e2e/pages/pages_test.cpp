// The demo interface as the client loads it: the entry script, cursors,
// event names and the title, agreement and log-in pages read from the built
// game folder (archive and disk), driven through the root's input with the
// game functions the pages call standing in as recording script functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <cctype>
#include <cstring>
#include <sstream>

#include "core/file_mgr.h"
#include "tests/ui/widget/support/ui_fixture.h"
#include "ui/classes/ui_classes.h"
#include "ui/core/ui_settings.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "uires/ui_event_ids.h"
#include "world/client_info.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

constexpr int kKeyFirst = 264, kChar = 258, kLeftDown = 513, kLeftUp = 514;

// The game functions the pages call, recorded in the global "calls".
const char* const kStandIns = R"lua(
calls = ""
local function note(s) calls = calls .. s .. ";" end
function EndGameTitle() note("EndGameTitle") end
function QueryQuit() note("QueryQuit") end
function CreditTextInit() note("CreditTextInit") end
function GetAdvertiseInfo() return "新版本" end
function GetTreatyInfo() return "协议第一条\n协议第二条" end
function AgreeTreaty(yes) note("AgreeTreaty(" .. tostring(yes) .. ")") end
function GetLastUserName() return "player1" end
function Login(account, box) note("Login(" .. account .. "," .. tostring(box) .. ")") end
function MsgBoxReturn(answer) note("MsgBoxReturn(" .. tostring(answer) .. ")") end
)lua";

class PagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const fs::path game = yxtest::GameDir();
        ASSERT_TRUE(fs::exists(game / "data" / "demo.pak")) << "the demo archive is not built into " << game;
        saved_ = fs::current_path();
        fs::current_path(game);
        files_ = std::make_unique<FileMgr>();
        RegisterUiClasses();
        ASSERT_TRUE(LoadUi("res/uires/uires.lua", 1024, 768, &host_, &display_)) << Log();
        Run(kStandIns);
    }
    void TearDown() override {
        UiTest::TearDown();
        files_.reset();
        fs::current_path(saved_);
    }
    void Click(const std::string& path) {
        WIDGET* w = Find(path);
        ASSERT_NE(nullptr, w) << path;
        const Rect r = w->GetRect();
        const intptr_t at = Point(r.x + r.w / 2, r.y + r.h / 2);
        UiRootInput(512, 0, at);
        UiRootInput(kLeftDown, 1, at);
        UiRootInput(kLeftUp, 0, at);
    }
    void Type(const std::string& bytes) {
        for (unsigned char b : bytes) UiRootInput(kChar, b, 0);
    }
    std::string Text(const std::string& path, int id = 400) {
        WIDGET* w = Find(path);
        if (!w) return "<none>";
        PropValue p(id, 0, 0, nullptr);
        w->GetProperty(p);
        return p.text;
    }
    std::string Calls() { return Global("calls"); }

    fs::path saved_;
    std::unique_ptr<FileMgr> files_;
};

TEST_F(PagesTest, EntryScriptNamesEveryEventCursorAndPage) {
    // Event names run from the widgets' own 45 to 317; the generated C++
    // names sit at their indexes.
    const auto& names = UiEventNames();
    ASSERT_EQ(318u, names.size());
    EXPECT_EQ("OnPlayerPanels", names[kUiOnPlayerPanels]);
    EXPECT_EQ("OnMessengerQueue", names[kUiOnMessengerQueue]);
    EXPECT_EQ("OnHintQueue", names[kUiOnHintQueue]);
    EXPECT_EQ("OnChatQueue", names[kUiOnChatQueue]);
    EXPECT_EQ("OnRoleDeleted", names[114]);
    EXPECT_EQ("OnNpcDialog", names[kUiOnNpcDialog]);
    EXPECT_EQ("OnCapSoulOrigin", names[317]);
    for (int index : kUiEventListed) EXPECT_EQ(0u, names[static_cast<size_t>(index)].rfind("On", 0)) << index;

    // A cursor for every name the widgets and the world choose.
    ASSERT_EQ(19u, Root()->Cursors().size());
    int x = 0, y = 0;
    EXPECT_EQ("Normal", Root()->GetCursorInfo(x, y));

    for (const char* page : {"titleui", "treaty", "entry"}) {
        ShowScreen(page);
        ASSERT_NE(nullptr, GetCurScreenName()) << page;
        EXPECT_STREQ(page, GetCurScreenName());
    }
    for (const char* path : {"UI.entry.btnpanel.accedit", "UI.entry.btnpanel.pwdedit", "UI.entry.btnpanel.login",
                             "UI.SysMsgbox", "UI.SysMsgbox.affirmbtn", "UI.SysMsgbox.cancel"})
        EXPECT_NE(nullptr, Find(path)) << path;
    EXPECT_EQ(std::string::npos, Log().find("luaError")) << Log();
}

TEST_F(PagesTest, TitleAndAgreementButtonsCallTheGame) {
    ShowScreen("titleui");
    EXPECT_EQ("", Text("UI.titleui.news"));
    UiTick(0.1, 1, 0.2);  // what is new is asked for a moment after the page shows
    EXPECT_EQ("新版本", Text("UI.titleui.news"));
    Click("UI.titleui.start");
    Click("UI.titleui.quit");
    EXPECT_EQ("EndGameTitle;QueryQuit;", Calls());

    // The credits roll with the game's dressed figures beside them (kind 31),
    // and go with them when the way back is taken.
    Run("calls = ''");
    WIDGET* showcase = Find("UI.titleui.showcase");
    ASSERT_NE(nullptr, showcase);
    EXPECT_EQ(31, showcase->GetCustomBuffer().kind);
    EXPECT_FALSE(showcase->IsShownInTree());
    Click("UI.titleui.creditsbutton");
    EXPECT_EQ("CreditTextInit;", Calls());
    EXPECT_TRUE(showcase->IsShownInTree());
    EXPECT_TRUE(Find("UI.titleui.credits")->IsShownInTree());
    Click("UI.titleui.back");
    EXPECT_FALSE(showcase->IsShownInTree());

    Run("calls = ''");
    ShowScreen("treaty");
    EXPECT_EQ("协议第一条\n协议第二条", Text("UI.treaty.panel.text"));
    Click("UI.treaty.panel.agree");
    Click("UI.treaty.panel.decline");
    EXPECT_EQ("AgreeTreaty(true);AgreeTreaty(false);", Calls());
}

TEST_F(PagesTest, LogInPageTypesAccountAndHiddenPassword) {
    // The password box keeps its text only enciphered: a byte-turning cipher
    // stands in for the client's.
    auto flip = [](void* record, WIDGET*) {
        auto* r = static_cast<UiCipherRecord*>(record);
        const int n = std::min(r->length, r->capacity);
        for (int i = 0; i < n; ++i) r->output[i] = static_cast<char>(r->text[i] ^ 0x5A);
        r->capacity = n;
        return 1;
    };
    SetUiHook(kHookEncipher, flip);
    SetUiHook(kHookDecipher, flip);
    ShowScreen("entry");
    // The last account name is filled in and has the focus.
    EXPECT_EQ("player1", Text("UI.entry.btnpanel.accedit"));
    EXPECT_EQ(Find("UI.entry.btnpanel.accedit"), GetUiFocus());
    for (int i = 0; i < 7; ++i) UiRootInput(kKeyFirst, 0x08, 0);  // backspace
    Type("\xD5\xC5\xC8\xFD" "7");  // GBK account text
    EXPECT_EQ("\xD5\xC5\xC8\xFD" "7", Text("UI.entry.btnpanel.accedit"));
    UiRootInput(kKeyFirst, 0x0D, 0);  // Enter moves on to the password
    EXPECT_EQ(Find("UI.entry.btnpanel.pwdedit"), GetUiFocus());
    Type("se7");
    EXPECT_EQ("***", static_cast<WIDGET*>(Find("UI.entry.btnpanel.pwdedit"))->GetText());
    EXPECT_EQ("se7", Text("UI.entry.btnpanel.pwdedit"));
    UiRootInput(kKeyFirst, 0x0D, 0);  // Enter logs in
    Click("UI.entry.btnpanel.login");
    const std::string login = "Login(\xD5\xC5\xC8\xFD" "7,UI.entry.btnpanel.pwdedit);";
    EXPECT_EQ(login + login, Calls());
    Click("UI.entry.btnpanel.quit");
    EXPECT_EQ(login + login + "QueryQuit;", Calls());

    // The mouse over an edit box shows the text cursor, over a button the hand.
    int x = 0, y = 0;
    const Rect edit = Find("UI.entry.btnpanel.accedit")->GetRect();
    UiRootInput(512, 0, Point(edit.x + 20, edit.y + 10));
    EXPECT_EQ("EditCursor", Root()->GetCursorInfo(x, y));
    const Rect button = Find("UI.entry.btnpanel.login")->GetRect();
    UiRootInput(512, 0, Point(button.x + 20, button.y + 10));
    EXPECT_EQ("Click", Root()->GetCursorInfo(x, y));
}

TEST_F(PagesTest, MessageBoxShowsTheGameTextAndAnswers) {
    ShowScreen("entry");
    ASSERT_NE(0, UiMessageBox(1, "确定要退出游戏吗?", "Message", 107));
    UiTick(0.02, 1, 0.2);  // a frame: the box is ordered above the page
    WIDGET* box = Find("UI.SysMsgbox");
    ASSERT_TRUE(box->IsShownInTree());
    EXPECT_EQ("确定要退出游戏吗?", Text("UI.SysMsgbox.text"));
    EXPECT_EQ(107, [&] {
        PropValue p(75, 0, 0, nullptr);
        box->GetProperty(p);
        return static_cast<int>(p.value);
    }());
    Click("UI.SysMsgbox.affirmbtn");
    EXPECT_FALSE(box->IsShownInTree());
    UiMessageBox(1, "Login Error", "Message", 101);
    Click("UI.SysMsgbox.cancel");
    EXPECT_EQ("MsgBoxReturn(1);MsgBoxReturn(0);", Calls());
    // A page shown anew hides a stale box.
    UiMessageBox(1, "x", "Message", 5);
    ShowScreen("titleui");
    EXPECT_FALSE(box->IsShownInTree());
}

// Every text name the code asks for is in the demo's client strings; the hint
// and help tables built from the content read back through the client's own
// builders and searches.
TEST(DemoClientInfo, EveryAskedNameHintsAndHelp) {
    const fs::path game = yxtest::GameDir();
    ASSERT_TRUE(fs::exists(game / "data" / "demo.pak")) << "the demo archive is not built into " << game;
    const fs::path saved = fs::current_path();
    fs::current_path(game);
    {
        FileMgr files;
        ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt"));
        std::set<std::string> asked;
        for (const char* folder : {"core", "gfx", "ui", "world", "net", "gameapi", "features", "app"}) {
            const fs::path dir = yxtest::SourceDir() / folder;
            if (!fs::exists(dir)) continue;
            for (const auto& e : fs::recursive_directory_iterator(dir)) {
                if (e.path().extension() != ".cpp") continue;
                const std::string s = yxtest::ReadFile(e.path());
                const std::string call = "GetCLInfoText(\"";
                for (size_t at = s.find(call); at != std::string::npos; at = s.find(call, at + 1)) {
                    const size_t from = at + call.size(), to = s.find('"', from);
                    if (to != std::string::npos) asked.insert(s.substr(from, to - from));
                }
            }
        }
        EXPECT_FALSE(asked.empty());
        for (const std::string& name : asked)
            EXPECT_STRNE("Unknown Client Info", GetCLInfoText(name.c_str())) << name;
        EXPECT_EQ(120, GetCLInfoInt("idlequit"));

        ASSERT_NE(nullptr, GetActionHintText(1));
        EXPECT_EQ(nullptr, GetActionHintText(5));

        const ClientInfo& info = ClientInfos();
        ASSERT_EQ(10, info.HelpCount());
        EXPECT_STREQ("新手入门", info.GetHelpTitle(0));
        EXPECT_FALSE(info.IsHelpEntry(0));
        EXPECT_STREQ("登录游戏", info.GetHelpTitle(1));
        int32_t path[3] = {};
        EXPECT_EQ(3, info.GetHelpPath(2, path, 3));
        EXPECT_EQ((std::vector<int32_t>{2, 0, -1}), std::vector<int32_t>(path, path + 3));
        EXPECT_EQ(1, info.FindHelp("登录", 0));
        EXPECT_EQ(5, info.FindHelp("鼠标", 0));
        int32_t kids[8] = {};
        EXPECT_EQ(3, info.GetHelpChildren(kids, 8, 0, 1));  // the audience-1 entry shows before the advance
        EXPECT_EQ(2, info.GetHelpChildren(kids, 8, 0, 7));
        EXPECT_EQ(3, info.GetHelpChildren(kids, 8, 4, 7));  // the audience-2 entry shows after it
        EXPECT_EQ(2, info.GetHelpChildren(kids, 8, -1, 1));  // the topic for advanced characters is not at the root
        EXPECT_EQ(3, info.GetHelpChildren(kids, 8, -1, 7));
        EXPECT_EQ(1, info.GetHelpChildren(kids, 8, 8, 7));
        FreeCLInfo();
    }
    fs::current_path(saved);
}

// Code fires numbered UI events only by the names generated from the event
// list: a literal index in a call would bypass the list.
TEST(UiEventList, CodeFiresEventsOnlyByListedName) {
    std::vector<std::string> offenders;
    for (const char* folder : {"core", "gfx", "ui", "world", "net", "gameapi", "features", "app"}) {
        const fs::path dir = yxtest::SourceDir() / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string s = yxtest::ReadFile(e.path());
            for (const char* call : {"FireUiEvent", "FireEvent", "RaiseUiEvent"}) {
                for (size_t at = s.find(call); at != std::string::npos; at = s.find(call, at + 1)) {
                    // The call's name may go on (FireUiEventText); then its first argument.
                    size_t p = at + std::strlen(call);
                    while (p < s.size() && std::isalnum(static_cast<unsigned char>(s[p]))) ++p;
                    if (p >= s.size() || s[p] != '(') continue;
                    ++p;
                    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
                    size_t q = p;
                    while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) ++q;
                    if (q == p || std::stoi(s.substr(p, q - p)) < kUiEventFirst) continue;
                    offenders.push_back(e.path().string() + ": " + s.substr(at, q - at));
                }
            }
        }
    }
    EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
}  // namespace uitest
