// The game-API functions of the title, agreement and log-in pages, run the
// way the pages run them: as globals of the game data's script host.
#include <gtest/gtest.h>

#include <cstring>
#include <lua.h>

#include "core/account_data.h"
#include "core/md5.h"
#include "gameapi/api_session.h"
#include "gameapi/chat_lines.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "ui/script/script_host.h"
#include "ui/widget/prop_value.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"
#include "world/game_data.h"

namespace apitest {
namespace {

// Adds nothing to GameApiTest; it only gives these cases a suite name of their own, so a change to
// the shared fixture changes how each of them starts up.
class FirstScreenTest : public GameApiTest {};

TEST_F(FirstScreenTest, TheUiLoadsWithTheTitlePageAndTheApi) {
    Make();
    EXPECT_EQ(CurrentScreen(), "titleui");
    EXPECT_NE(Log().find("Script Init succeeded"), std::string::npos) << Log();
    EXPECT_TRUE(data->scriptHost()->IsGlobalFunction("AgreeTreaty"));
    // The widget functions and the test agent's functions share the host.
    EXPECT_TRUE(data->scriptHost()->IsGlobalFunction("Win_AddWidget"));
    EXPECT_TRUE(data->scriptHost()->IsGlobalFunction("ATPTest"));
}

TEST_F(FirstScreenTest, AMissingOrBrokenUiLeavesNoRootAndSaysSo) {
    // Made directly rather than through Make(), so that the case itself decides which UI files
    // exist at start-up.
    data = std::make_unique<GameData>(services);  // no UI scripts written
    EXPECT_EQ(GetUiRoot(), nullptr);
    // Both log lines are looked at, because a start that reported success as well as failure would
    // pass the first check alone.
    EXPECT_NE(Log().find("Script Init failed"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Script Init succeeded"), std::string::npos);
    // Taken down by hand first: in a plain assignment make_unique would build the second GameData
    // while the first was still alive. It also lets the next start read the file written below.
    data.reset();
    Put("res/uires/uires.lua", "UI_ROOT_NAME = 'UI'\n");  // names a root that has no table
    data = std::make_unique<GameData>(services);
    EXPECT_EQ(GetUiRoot(), nullptr);
    // The bindings are registered even though the UI came to nothing, so a missing page cannot be
    // told from a missing API by this check.
    EXPECT_TRUE(data->scriptHost()->IsGlobalFunction("Login"));
}

TEST_F(FirstScreenTest, TreatyTextDropsTheCarriageReturns) {
    Make();
    Run("t = GetTreatyInfo()");
    EXPECT_EQ(Global("t"), "");  // no file: the empty text
    Put("license.txt", "第一条\r\nline two\r\n\r\nend\rnot a pair\n");
    // The file appears only after the first call, so this also shows that the earlier empty answer
    // is not kept for the session.
    Run("t = GetTreatyInfo()");
    // A carriage return goes only when a line feed follows it directly. The three "\r\n" pairs
    // become "\n", while the one in "end\rnot" stays.
    EXPECT_EQ(Global("t"), "第一条\nline two\n\nend\rnot a pair\n");
}

TEST_F(FirstScreenTest, AgreeingShowsTheLogInPageAndDecliningLeaves) {
    Make();
    ASSERT_NE(data->accountData(), nullptr);
    Run("AgreeTreaty(true)");
    // 2 is the agreed value that the later cases look for in the saved account and that leads past
    // the agreement page.
    EXPECT_EQ(data->accountData()->treaty, 2);
    EXPECT_EQ(CurrentScreen(), "entry");
    // Declining works after agreeing too: it goes by the argument of this call and not by the
    // value stored a moment ago.
    Run("AgreeTreaty(false)");
    EXPECT_EQ(GetGameState(), kStateLeaving);
    // Argument 0 of the state tells what kind of leaving is meant, so the state alone would not
    // prove that this is a quit.
    EXPECT_EQ(data->state().GetArg(0), kLeaveQuit);
}

TEST_F(FirstScreenTest, TheAgreementIsKeptForTheNextStart) {
    Make();
    Run("AgreeTreaty(true)");
    // The file is looked for only after the teardown, so the case holds whether it is written on
    // agreeing or on destruction.
    data.reset();
    // Checked before the second start, so that a failed save shows up here and is not mistaken for
    // a failed load.
    ASSERT_TRUE(std::filesystem::exists(dir_.path() / "accounts" / "account.dat"));
    Make();
    EXPECT_EQ(data->accountData()->treaty, 2);
    // On the second start the title leads straight to the log-in page, because the loaded value is
    // still 2.
    Run("EndGameTitle()");
    EXPECT_EQ(CurrentScreen(), "entry");
}

TEST_F(FirstScreenTest, AReplayNeverWritesTheAccountFile) {
    // Must be set before Make(), so that the whole run, from start-up to teardown, counts as a
    // playback.
    services.recorderMode = 2;
    Make();
    Run("AgreeTreaty(true)");
    // The same steps as in the case above, where the file does appear; the recorder mode is the
    // only difference.
    data.reset();
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "accounts" / "account.dat"));
}

TEST_F(FirstScreenTest, TheNumberZeroStillAgrees) {
    // A truth value: only nil and false decline.
    Make();
    // Lua counts 0 as true, unlike C. A binding that read the argument as a number would take this
    // call for a refusal and leave.
    Run("AgreeTreaty(0)");
    EXPECT_EQ(data->accountData()->treaty, 2);
    EXPECT_NE(GetGameState(), kStateLeaving);
}

TEST_F(FirstScreenTest, EndingTheTitleGoesByTheAgreementState) {
    Make();
    AccountData& acc = *data->accountData();
    // The border lies between 1 and 2: below it the agreement page comes next, from it on the
    // log-in page.
    struct Case {
        uint8_t treaty;
        const char* screen;
    } cases[] = {{0, "treaty"}, {1, "treaty"}, {2, "entry"}, {3, "entry"}};
    for (const Case& c : cases) {
        // Back to the title for each row. Rows 0 and 1 expect the same page, as do 2 and 3, so
        // without this a call that did nothing would pass on the page left by the row before.
        ShowScreen("titleui");
        // Set again each time, since the call clears it and the check below must see this call do
        // so.
        acc.showTitle = 1;
        acc.treaty = c.treaty;
        Run("EndGameTitle()");
        // The cast makes a failure print the number; a uint8_t would be streamed as a character.
        EXPECT_EQ(CurrentScreen(), c.screen) << int(c.treaty);
        EXPECT_EQ(acc.showTitle, 0);
    }
}

TEST_F(FirstScreenTest, WhatsNewOncePerClientVersion) {
    Put("version.txt", "新版本\r\n");
    services.version = 120;
    Make();
    LoginRecord* rec = data->accountData()->GetLoginRecord();
    ASSERT_NE(rec, nullptr);
    rec->lastAdvertisedVersion = 119;
    // Both calls run in one chunk. The first finds 119 below 120, returns the text and moves the
    // mark to 120; the second finds the mark level with the client and returns nothing.
    Run("a = GetAdvertiseInfo() b = GetAdvertiseInfo()");
    // The carriage return is dropped here as it is in the agreement text.
    EXPECT_EQ(Global("a"), "新版本\n");
    EXPECT_EQ(Global("b"), "");
    EXPECT_EQ(rec->lastAdvertisedVersion, 120);
    // A mark in the older numbering counts as never seen.
    rec->lastAdvertisedVersion = 12000000;
    Run("a = GetAdvertiseInfo()");
    EXPECT_EQ(Global("a"), "新版本\n");
    // A newer mark shows nothing and is kept.
    rec->lastAdvertisedVersion = 500;
    Run("a = GetAdvertiseInfo()");
    EXPECT_EQ(Global("a"), "");
    EXPECT_EQ(rec->lastAdvertisedVersion, 500);
    // During replay playback the mark moves but nothing is read.
    services.recorderMode = 2;
    rec->lastAdvertisedVersion = 1;
    Run("a = GetAdvertiseInfo()");
    EXPECT_EQ(Global("a"), "");
    EXPECT_EQ(rec->lastAdvertisedVersion, 120);
}

// Records what the log-in hands over.
std::string g_account;
uint8_t g_key[16];
// Starts at -1, which is neither of the flag values 0 and 1, so a starter that never ran cannot
// look like one that passed a flag.
int g_hide = -1;
int g_starts = 0;
// Copies the account and the key instead of keeping the pointers, so the checks do not depend on
// how long the caller's buffers live.
void RecordingStarter(const char* account, const uint8_t key[16], int hide) {
    g_account = account;
    std::memcpy(g_key, key, 16);
    g_hide = hide;
    ++g_starts;
}

TEST_F(FirstScreenTest, LogInHashesAndEmptiesThePasswordBox) {
    Make();
    SetLoginStarter(RecordingStarter);
    g_starts = 0;
    // Comes out again as the starter's third argument, which shows that the flag is taken from the
    // account data and not from the script.
    data->accountData()->yxhide = 1;
    ShowScreen("entry");
    WIDGET* box = FindUiWidget("UI.entry.btnpanel.pwdedit");
    ASSERT_NE(box, nullptr);
    box->SetProperty(PropValue(400, 0, 0, "s3cr3t密码"));
    Run("Login('玩家one', 'UI.entry.btnpanel.pwdedit')");
    // Stops the case if the starter did not run, as the checks below would then read stale
    // globals.
    ASSERT_EQ(g_starts, 1);
    EXPECT_EQ(g_account, "玩家one");
    uint8_t expected[16];
    // strlen counts bytes, so each byte of the two Chinese characters is hashed and the closing
    // zero is not.
    Md5Buffer(expected, "s3cr3t密码", std::strlen("s3cr3t密码"));
    EXPECT_EQ(0, std::memcmp(g_key, expected, 16));
    EXPECT_EQ(g_hide, 1);
    PropValue text(400, 0, 0, nullptr);
    box->GetProperty(text);
    // The box is emptied by Login itself; the script did nothing but name it.
    EXPECT_EQ(text.text, "");

    // Without a box (or naming none) the key is empty; the account is cut to 63 bytes.
    Run("Login(string.rep('a', 80))");
    EXPECT_EQ(g_account, std::string(63, 'a'));
    const uint8_t zero[16] = {};
    EXPECT_EQ(0, std::memcmp(g_key, zero, 16));
    Run("Login('x', 'UI.no.such')");
    EXPECT_EQ(0, std::memcmp(g_key, zero, 16));
    // One start for each of the three Login calls, so neither a missing box name nor an unknown
    // one stops the log-in.
    EXPECT_EQ(g_starts, 3);
    // The starter is set by a free function and not on data, so it would outlast this case and go
    // on writing to the globals.
    SetLoginStarter(nullptr);
}

TEST_F(FirstScreenTest, TheStandInLogsTheAccountNeverThePassword) {
    Make();
    ShowScreen("entry");
    WIDGET* box = FindUiWidget("UI.entry.btnpanel.pwdedit");
    ASSERT_NE(box, nullptr);
    box->SetProperty(PropValue(400, 0, 0, "hunter2"));
    // No recording starter is set here, so the call ends in the built-in one, which logs the
    // account and puts up box 101.
    Run("Login('someone', 'UI.entry.btnpanel.pwdedit')");
    EXPECT_NE(Log().find("someone"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("hunter2"), std::string::npos) << Log();
    EXPECT_EQ(data->messageBoxCode(), 101);
    Run("MsgBoxReturn(1)");
    // -1 stands for no open box; the answer has closed it.
    EXPECT_EQ(data->messageBoxCode(), -1);
    EXPECT_EQ(Log().find("answer not available"), std::string::npos) << Log();
    // Box 0/11 clears the password box.
    box->SetProperty(PropValue(400, 0, 0, "again"));
    data->ShowMessageBox(0, "x", 11);
    Run("MsgBoxReturn(1)");
    PropValue text(400, 0, 0, nullptr);
    box->GetProperty(text);
    EXPECT_EQ(text.text, "");
    EXPECT_EQ(data->messageBoxCode(), -1);
}

TEST_F(FirstScreenTest, QuitQuestionAndAnswers) {
    Make();
    // A known state to start from, so that the "no" below can be seen to leave it alone.
    SetGameState(kStateLoginPage);
    Run("QueryQuit()");
    EXPECT_EQ(data->messageBoxCode(), 107);
    Run("MsgBoxReturn()");  // no argument: no
    EXPECT_EQ(data->messageBoxCode(), -1);
    EXPECT_EQ(GetGameState(), kStateLoginPage);
    Run("QueryQuit() MsgBoxReturn(true)");
    EXPECT_EQ(GetGameState(), kStateLeaving);
    data->Update();
    // Comparing the whole list proves a single quit with code 0, where a search for 0 would miss a
    // second one.
    EXPECT_EQ(services.quits, std::vector<int>{0});
}

TEST_F(FirstScreenTest, QuitTakesItsCodeOnlyFromOneArgument) {
    Make();
    struct Case {
        const char* call;
        // A lone number picks the kind of leaving. With none or with two, as in Quit(3, 1), the
        // call falls back to a plain quit.
        int kind;
    } cases[] = {{"Quit()", kLeaveQuit}, {"Quit(3)", kLeaveToActorSelect}, {"Quit(3, 1)", kLeaveQuit},
                 {"Quit(100)", kLeaveToEntry}};
    for (const Case& c : cases) {
        // Each row ends in the leaving state, so without this reset the next row would pass its
        // first check before doing anything.
        SetGameState(kStateLoginPage);
        Run(c.call);
        EXPECT_EQ(GetGameState(), kStateLeaving) << c.call;
        EXPECT_EQ(data->state().GetArg(0), c.kind) << c.call;
    }
}

TEST_F(FirstScreenTest, SmallQueries) {
    services.config = {{"screentype", 1}, {"driver", 2}};
    Make();
    AccountData& acc = *data->accountData();
    acc.loginName = "saved";
    // The name is stored but withheld while this is 0; the script sees it only once the flag is 1.
    acc.saveuin = 0;
    Run("a = GetLastUserName()");
    EXPECT_EQ(Global("a"), "");
    acc.saveuin = 1;
    Run("a = GetLastUserName() s = GetScreenType() d = GetDriverMode() m = IsSystemMenuEnable()");
    EXPECT_EQ(Global("a"), "saved");
    EXPECT_EQ(Global("s"), "1");
    EXPECT_EQ(Global("d"), "2");
    EXPECT_EQ(Global("m"), "false");
    // Returns the count and then a table indexed from 1. Asking for c[13] shows that the table
    // ends where the count says.
    Run("n, c = GetCtrlTextColor() c1 = c[1] c2 = c[2] c12 = c[12] c13 = c[13]");
    EXPECT_EQ(Global("n"), "12");
    // The colour reaches Lua as an unsigned number, 4278190080; passed as a signed int it would be
    // -16777216.
    EXPECT_EQ(Global("c1"), std::to_string(0xFF000000u));
    EXPECT_EQ(Global("c2"), std::to_string(0xFFFED900u));
    EXPECT_EQ(Global("c12"), std::to_string(0xFFE1C89Bu));
    EXPECT_EQ(Global("c13"), "nil");
}

TEST_F(FirstScreenTest, HelpTextsAndSearch) {
    Make();
    Run("a = GetHelpText(-1) b = GetHelpText(0) c = GetHelpID('x')");
    // A miss has two forms: a text lookup gives the word "None", an id lookup gives 0.
    EXPECT_EQ(Global("a"), "None");
    EXPECT_EQ(Global("b"), "None");
    EXPECT_EQ(Global("c"), "0");
}

TEST_F(FirstScreenTest, BlockListLimitAndRemoval) {
    Make();
    RoleRecord* role = data->accountData()->GetRoleRecord();
    ASSERT_NE(role, nullptr);
    for (int i = 0; i < 300; ++i) role->AddFilteredPlayer(("p" + std::to_string(i)).c_str());
    // The list is full at 300, so the new name is refused without an error and the count stays
    // where it was.
    Run("FilterAddPlayer('late') a = IsPlayerFiltered('late') n = FilterGetInfo().nmember");
    EXPECT_EQ(Global("a"), "0");
    EXPECT_EQ(Global("n"), "300");
    // Removing p7 frees one place, 300 - 1 + 1, and the same name now fits. Asking without a name
    // answers 0.
    Run("FilterDelPlayer('p7') FilterAddPlayer('late') a = IsPlayerFiltered('late') b = IsPlayerFiltered()");
    EXPECT_EQ(Global("a"), "1");
    EXPECT_EQ(Global("b"), "0");
    // Indexes start at 0. Outside the list the call still returns a table, with an empty name; a
    // nil would make the .name access raise an error.
    Run("m = FilterGetMember(0).name z = FilterGetMember(5000).name y = FilterGetMember(-1).name");
    EXPECT_EQ(Global("m"), "p0");
    EXPECT_EQ(Global("z"), "");
    EXPECT_EQ(Global("y"), "");
}

TEST_F(FirstScreenTest, ReloadScriptReRunsTheEnvironment) {
    // Counts its own runs in a global. Reaching 2 after a reload shows that the Lua state is kept
    // and not built anew.
    Put("res/scriptenv.txt", "envruns = (envruns or 0) + 1\n");
    Make();
    EXPECT_EQ(Global("envruns"), "1");
    // select('#') counts the returned values, which tells returning nothing from returning a nil.
    Run("r = select('#', ReloadScript())");
    EXPECT_EQ(Global("envruns"), "2");
    EXPECT_EQ(Global("r"), "0");
    // A broken file is logged and leaves the bound names in place.
    Put("res/scriptenv.txt", "this is not lua");
    Run("ReloadScript()");
    EXPECT_NE(Log().find("luaError"), std::string::npos);
    EXPECT_TRUE(data->scriptHost()->IsGlobalFunction("Login"));
}

TEST_F(FirstScreenTest, GlobalQueries) {
    Make();
    // An id that was never set gives back the caller's default.
    EXPECT_EQ(GetGlobalQuery(0, 7.5f, nullptr), 7.5f);
    EXPECT_EQ(GetGlobalQuery(47, 7.5f, nullptr), 7.5f);
    Run("SetGlobalQuery(46, 3.7) SetGlobalQuery(47, 9) SetGlobalQuery(15, 5)");
    // 3.7 is stored as the whole number 3. Id 47 did not take its 9, so the default 1 comes back
    // below.
    EXPECT_EQ(GetGlobalQuery(46, 0, nullptr), 3.0f);
    EXPECT_EQ(GetGlobalQuery(47, 1, nullptr), 1.0f);
    // Id 15 always asks the script (UI event 49), never the stored value.
    ShowScreen("entry");
    Run("fired = '' answers[49] = 0");
    // The stored 5 plays no part: the script's 0 is what comes back. The apostrophe in the name is
    // gone by the time the script records the call.
    EXPECT_EQ(GetGlobalQuery(15, 0, "某人'"), 0.0f);
    EXPECT_EQ(Global("fired"), "49(15,某人')");
    Run("answers[49] = 1");
    EXPECT_EQ(GetGlobalQuery(15, 0, "x"), 1.0f);
    // Any non-zero answer means yes, a negative one too; -1 is what firing
    // gives when no handler ran, so it stays no.
    Run("answers[49] = -2");
    EXPECT_EQ(GetGlobalQuery(15, 0, "x"), 1.0f);
    Run("answers[49] = -1");
    EXPECT_EQ(GetGlobalQuery(15, 0, "x"), 0.0f);
}

}  // namespace
}  // namespace apitest
