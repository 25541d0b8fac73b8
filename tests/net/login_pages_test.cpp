// The script functions of the zone and character pages, called from Lua as
// the pages call them, over the road to our test server.
#include <gtest/gtest.h>

#include <filesystem>

#include <lua.h>

#include "gameapi/custom_draw_hook.h"
#include "gameapi/game_api.h"
#include "gameapi/login_bindings.h"
#include "core/update_config.h"
#include "platform/diagnostics.h"
#include "tests/gfx/fake_display.h"
#include "tests/net/net_fixture.h"
#include "ui/script/script_host.h"
#include "world/world_modules.h"

namespace nettest {
namespace {

// Passes each event on to the recording base and keeps the text of event 1125 on the way, so a
// test can read the newest box with texts.back(). A missing text is stored as an empty string,
// because building a std::string from a null pointer is undefined.
class BoxTexts : public worldtest::RecordingEvents {
public:
    using RecordingEvents::DispatchGameEvent;
    intptr_t DispatchGameEvent(uint32_t id, const GameEventArgs& g) override {
        if (id == 1125) texts.push_back(g.text1 ? g.text1 : "");
        return RecordingEvents::DispatchGameEvent(id, g);
    }
    // Oldest first, and it grows through the whole test unless the test clears it. Calling back()
    // needs at least one box to have been shown already.
    std::vector<std::string> texts;
};

// Counts the feature modules' "a character was picked" calls.
class ChosenCounter : public WorldModules {
public:
    void OnCharacterChosen() override { ++chosen; }
    int chosen = 0;
};

// Joins the network fixture to a Lua host: Run calls the script functions, CharList feeds a
// message in without a server, and boxes catches what the player would be told.
class LoginPagesTest : public NetTest {
protected:
    // The base fixture is set up first. The sink and the function table must both be in place
    // before a test runs its first chunk, or the chunk would find no functions and its boxes would
    // go unrecorded.
    void SetUp() override {
        NetTest::SetUp();
        SetGameEventSink(&boxes);
        RegisterGameApiTable(host);
    }
    // Runs a chunk; the global r (and r2) afterwards.
    std::string Run(const std::string& chunk) {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void. Globals outlive a chunk, so one that does not assign r returns the value an
        // earlier chunk left there.
        EXPECT_EQ(ScriptHost::kOk, host.DoString(chunk.c_str())) << chunk;
        return Global("r");
    }
    std::string Global(const char* name) {
        lua_State* L = host.GetLuaState();
        lua_getglobal(L, name);
        // nil and booleans are spelled out because lua_tostring returns NULL for them; numbers and
        // strings convert. The global must be one of these four kinds, as a table would also give
        // NULL. The text is copied into v before the pop, after which Lua may free its own string.
        std::string v = lua_isnil(L, -1) ? "nil" : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // A character list of n characters straight into the dispatch.
    void CharList(int n) {
        // One count byte, nine fixed-size entries and five trailing bytes, all zero except what is
        // set below. The buffer is sized for nine entries, so n must not exceed 9.
        std::vector<uint8_t> body(1 + 9 * kCharEntrySize + 5, 0);
        body[0] = static_cast<uint8_t>(n);
        for (int i = 0; i < n; ++i) std::snprintf(reinterpret_cast<char*>(body.data() + 1 + i * kCharEntrySize), 32, "c%d", i);
        services.net->Dispatch(8, body.data(), static_cast<int>(body.size()));
    }

    ScriptHost host;
    BoxTexts boxes;
};

TEST_F(LoginPagesTest, ZonePageSelectsAndConnects) {
    StartServer();
    MakeGame();
    uint8_t digest[16];
    Digest("pw", digest);
    ASSERT_TRUE(StartLoginThread("4001", digest, 0));
    // The world list arrives from the server after the log-in starts, so the counts below mean
    // nothing until it is in.
    ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; }));
    EXPECT_EQ(Run("r = GetNumCluster()"), "1");
    EXPECT_EQ(Run("r = GetNumWorldServer()"), "2");
    EXPECT_EQ(Run("r = GetNumServerByType(1)"), "1");
    EXPECT_EQ(Run("r = GetNumServerByType(7)"), "0");
    EXPECT_EQ(Run("r, r2 = GetWorldServerByType(0, 5)"), "");
    EXPECT_EQ(Run("r = GetWorldServer(0)"), "星河");
    // An index past the end still names a world, here a different one from index 0, whereas the
    // lookup by type above gives an empty string when it finds none.
    EXPECT_EQ(Run("r = GetWorldServer(99)"), "晨风");
    // The world must be selected before the zone functions are asked, since they answer for the
    // selected world.
    Run("SelectIDCType(1) SelectWorldServer(1)");
    EXPECT_EQ(GetServerDirectory()->GetWorldId(), 1);
    EXPECT_EQ(Run("r = GetNumZoneServer()"), "2");
    EXPECT_EQ(Run("r = GetZoneServer(2)"), "二区");
    EXPECT_EQ(Run("r = HasExtZoneServerConn(0)"), "0");
    EXPECT_EQ(Run("r, r2 = GetServerBusy(2)"), "2");
    EXPECT_EQ(Global("r2"), "false");
    Run("SelectZoneServer(1)");
    EXPECT_EQ(Run("r = GetCurZoneIndex()"), "1");
    EXPECT_EQ(Run("r = CanMsgBoxCancel()"), "true");
    Run("ConnectZoneServer()");
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    EXPECT_EQ(Run("r = LogGetNumChar()"), "3");
    EXPECT_EQ(Run("r = SetNextChar()"), "-1");  // three characters fit the page
    EXPECT_EQ(Run("local t = LogGetCharInfo(0) r = t.name .. '/' .. t.LEVEL .. '/' .. t.suitid"), "青锋/12/0");
    EXPECT_EQ(Run("r = LogGetCharInfo(9).name"), "nil");
    // Picking the character lets the feature modules start over for it.
    ChosenCounter modules;
    // The hook points at a local object, so it is taken out again right after the pick, before the
    // wait below and before the object goes out of scope.
    SetWorldModules(&modules);
    Run("LogSelectChar(0)");
    SetWorldModules(nullptr);
    EXPECT_EQ(modules.chosen, 1);
    ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); }));
}

TEST_F(LoginPagesTest, CharacterPaging) {
    MakeGame();
    // The page shows three characters, so with five the offset runs from 0 to 5 - 3 = 2. Going
    // back from 0 or forward from 2 gives -1 and leaves the offset alone, which is why the last
    // step back lands on 1.
    CharList(5);
    EXPECT_EQ(Run("r = SetPreChar()"), "-1");
    EXPECT_EQ(Run("r = SetNextChar()"), "1");
    EXPECT_EQ(Run("r = SetNextChar()"), "2");
    EXPECT_EQ(Run("r = SetNextChar()"), "-1");
    EXPECT_EQ(Run("r = GetCurCharOffset()"), "2");
    EXPECT_EQ(Run("r = SetPreChar()"), "1");
}

TEST_F(LoginPagesTest, NewNamesAreChecked) {
    MakeGame();
    Run("LogCreateChar({ name = 'abcdefghijklm', race = 0, gender = 0 })");
    EXPECT_EQ(boxes.texts.back(), "角色名字太长，请重新输入名字");
    // The doubled backslash leaves the escape for Lua to read, so the name really contains a tab.
    Run("LogCreateChar({ name = 'ab\\tc', race = 0, gender = 0 })");
    EXPECT_EQ(boxes.texts.back(), "名字中含有非法字符，请重新输入！");
    // Lua reads \129 as a decimal escape, so the name ends in a lone high byte with nothing after
    // it to complete a character.
    Run("LogCreateChar({ name = 'a\\129', race = 0, gender = 0 })");
    EXPECT_EQ(boxes.texts.back(), "名字中含有非法字符，请重新输入！");
    EXPECT_TRUE(IsValidRoleName("青锋 a"));
    // The hex escape ends before the x, which is no hex digit, so this is the byte 0x80 followed
    // by a letter.
    EXPECT_FALSE(IsValidRoleName("\x80x"));
}

TEST_F(LoginPagesTest, VerificationCodeLengths) {
    MakeGame();
    SetGameState(kStateZoneSelect);
    // An empty code is refused on the spot, and the game falls back from the zone page to the
    // log-in page.
    Run("YxAuthReturn('')");
    EXPECT_EQ(boxes.texts.back(), "验证码输入错误！");
    EXPECT_EQ(GetGameState(), kStateLoginPage);
}

TEST_F(LoginPagesTest, LatencyGateRefusesSlowWorlds) {
    MakeGame();
    // The message has one byte ahead of the world list, hence the 1 in each offset: the list's
    // count comes first, the first record starts 17 bytes in, and the latency limit follows the
    // room for 96 records.
    std::vector<uint8_t> list(1 + kWorldListSize, 0);
    list[1] = 1;
    list[1 + 17] = 1;
    const int32_t limit = 100;
    // Copied bytewise because the offset need not be aligned for an int32_t. With a limit of 100,
    // the 2000 ms of an unmeasured world is too slow and the connection is refused.
    std::memcpy(list.data() + 1 + 17 + 96 * kWorldRecordSize, &limit, 4);
    services.net->Dispatch(240, list.data(), static_cast<int>(list.size()));
    Run("ConnectZoneServer()");  // unmeasured worlds count as 2000 ms
    EXPECT_EQ(boxes.texts.back(), "对不起，网络繁忙，连接失败，请稍后再试！");
}

// The character page's old-character and rename requests and the zone
// log-in's verification code leave as the server sees them.
TEST_F(LoginPagesTest, OldCharacterRequestsReachTheServer) {
    StartServer();
    MakeGame();
    uint8_t digest[16];
    Digest("pw", digest);
    ASSERT_TRUE(StartLoginThread("4001", digest, 0));
    ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; }));
    Run("SelectIDCType(1) SelectWorldServer(1) SelectZoneServer(1) ConnectZoneServer()");
    ASSERT_TRUE(RunUntilState(kStateActorSelect));
    // Without an argument this asks the server for the list, which is the sub=0x0 line checked
    // below.
    Run("GetOldCharactor()");
    Run("GetOldCharactor(0)");  // no old characters yet: nothing leaves
    // An empty new name is still sent, while the tab in the next call is stopped here with a box.
    // The later call with no new name at all sends nothing either, so two renames reach the
    // server.
    Run("RenameRole('青锋', '')");
    Run("RenameRole('青锋', 'a\\tb')");
    EXPECT_EQ(boxes.texts.back(), "名字中含有非法字符，请重新输入！");
    Run("RenameRole('青锋', '白石')");
    Run("RenameRole('青锋')");
    // Whatever NPC panel led to the arrears choice is over.
    data->npcInteract() = NpcInteract{6, 77, 3};
    // Ending the choice clears the state and the NPC id but leaves param at 3. The argument 0
    // leaves as value=1.
    Run("EndOweOpt(0)");
    EXPECT_EQ(data->npcInteract().state, 0);
    EXPECT_EQ(data->npcInteract().npcId, 0);
    EXPECT_EQ(data->npcInteract().param, 3);
    auto sent = [&](const std::string& part) {
        for (const std::string& line : server->Echo())
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    // This request is sent last, so once it shows up the earlier ones have arrived too and the
    // echo can be counted.
    ASSERT_TRUE(RunUntil([&] { return sent("[CltEndOweOpt]"); })) << ::testing::PrintToString(server->Echo());
    std::vector<std::string> ours;
    for (const std::string& line : server->Echo())
        if (line.find("[CltOldChar]") != std::string::npos || line.find("[CltEndOweOpt]") != std::string::npos)
            ours.push_back(line);
    // The list request, two renames and the arrears choice. An extra line would mean that one of
    // the refused calls had leaked out; the ASSERT also guards the indexing below.
    ASSERT_EQ(ours.size(), 4u) << ::testing::PrintToString(server->Echo());
    EXPECT_NE(ours[0].find("sub=0x0 "), std::string::npos) << ours[0];
    EXPECT_NE(ours[1].find("sub=0x3  oldName=\"青锋\" newName=\"\""), std::string::npos) << ours[1];
    EXPECT_NE(ours[2].find("newName=\"白石\""), std::string::npos) << ours[2];
    EXPECT_NE(ours[3].find("value=1"), std::string::npos) << ours[3];
}

// Message 116: the list (clamped to nine and to the bytes present), a
// rename's result removing its entry, the errors and the name checks.
TEST_F(LoginPagesTest, OldCharacterMessages) {
    MakeGame();
    // Byte 0 is the kind of answer, byte 1 the count or result, and the entries start at byte 2.
    std::vector<uint8_t> body(318, 0);
    body[0] = 0;
    body[1] = 12;  // more than the list holds
    for (int i = 0; i < 9; ++i) std::snprintf(reinterpret_cast<char*>(body.data() + 2 + i * kOldCharEntrySize), 32, "old%d", i);
    services.net->Dispatch(116, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(GetOldCharCount(), 9);
    // Three whole entries and ten bytes of a fourth: the partial one is not counted, although the
    // count byte still says 12.
    services.net->Dispatch(116, body.data(), 2 + 3 * kOldCharEntrySize + 10);  // a short body: what it holds
    EXPECT_EQ(GetOldCharCount(), 3);
    Run("GetOldCharactor(2)");
    EXPECT_EQ(boxes.texts.back(), "数据取回中 ... ...");
    std::vector<uint8_t> renamed(318, 0);
    // Kind 1 with a zero result byte is a rename that worked, and the name at byte 2 tells which
    // entry to drop. Removing old1 from old0, old1, old2 moves old2 from index 2 to index 1.
    renamed[0] = 1;
    std::snprintf(reinterpret_cast<char*>(renamed.data() + 2), 32, "old1");
    services.net->Dispatch(116, renamed.data(), static_cast<int>(renamed.size()));
    ASSERT_EQ(GetOldCharCount(), 2);
    EXPECT_EQ(GetOldCharEntry(1)->name(), "old2");
    // Each case writes its error value at the byte where that kind of answer carries it: the last
    // byte, 317, for the list, and byte 1 for the others.
    const struct {
        int sub, at, value;
        const char* text;
    } cases[] = {
        {0, 317, 3, "没有存档角色!"}, {0, 317, 5, "请求太频繁!"}, {1, 1, 9, "系统内部错误!"},
        {3, 1, 1, "无效角色名!"},     {3, 1, 2, "新名字冲突、已存在!"}, {3, 1, 5, "请求过于频繁!"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b(318, 0);
        b[0] = static_cast<uint8_t>(c.sub);
        b[1] = 1;
        // Written after b[1] on purpose: where the error sits in byte 1 it must replace the 1 put
        // there.
        b[c.at] = static_cast<uint8_t>(c.value);
        services.net->Dispatch(116, b.data(), static_cast<int>(b.size()));
        EXPECT_EQ(boxes.texts.back(), c.text) << c.sub << "/" << c.value;
    }
    // All zeros is a list answer with no entries and no error, so it empties the stored list as
    // well as telling the player.
    std::vector<uint8_t> none(318, 0);
    services.net->Dispatch(116, none.data(), static_cast<int>(none.size()));
    EXPECT_EQ(boxes.texts.back(), "您没有旧角色!");
    EXPECT_EQ(GetOldCharCount(), 0);
}

TEST_F(LoginPagesTest, ZoneVerificationCodeOnlyWhileTheZoneAsks) {
    MakeGame();
    SetGameState(kStateZoneSelect);
    Run("LoginAuthZone('7Q2X')");
    EXPECT_EQ(GetGameState(), kStateZoneSelect);  // no zone asked: nothing leaves
    EXPECT_EQ(boxes.texts.back(), "正在登录游戏");
}

// The web pages open through the desktop (headless: only logged); the start
// page goes to the program folder's registry stand-in.
std::vector<std::string> g_diagnostics;

TEST_F(LoginPagesTest, WebPagesAndStartPage) {
    MakeGame();
    // The list is at namespace scope, where the captureless lambda below can reach it, and so it
    // has to be emptied by hand.
    g_diagnostics.clear();
    platform::SetDiagnosticSink([](const char* text) { g_diagnostics.emplace_back(text); });
    std::snprintf(g_UpdateConfig.web, sizeof g_UpdateConfig.web, "http://127.0.0.1:8680/");
    Run("OpenKwqWeb()");
    EXPECT_EQ(boxes.texts.back(), "当前版本不可用，请去官网下载最新客户端");
    EXPECT_EQ(data->messageBoxCode(), 4);
    EXPECT_EQ(data->messageBoxSubKind(), 155);
    // No start page to set: nothing is written, the page hears false.
    EXPECT_EQ(Run("r = SetHomepage()"), "false");
    EXPECT_FALSE(std::filesystem::exists("registry.cfg"));
    // Four calls but only two pages: OpenIE without an address opens nothing, EndOweOpt(3) opens
    // the payment page under the configured web address, and GotoRealNameAuth only logs, as no
    // address has come yet.
    Run("OpenIE('http://127.0.0.1:8680/news') OpenIE() EndOweOpt(3) GotoRealNameAuth()");
    EXPECT_EQ(g_diagnostics, (std::vector<std::string>{"OpenUrl (headless, not opened): http://127.0.0.1:8680/news",
                                                        "OpenUrl (headless, not opened): http://127.0.0.1:8680/pay/card/"}));
    EXPECT_NE(Log().find("no real-name registration page yet"), std::string::npos) << Log();
    // The page address starts at byte 2 of message 1115. Once it has been received, the same
    // script call opens it.
    std::vector<uint8_t> notice(1026, 0);
    std::snprintf(reinterpret_cast<char*>(notice.data() + 2), 64, "http://127.0.0.1:8680/realname");
    services.net->Dispatch(1115, notice.data(), static_cast<int>(notice.size()));
    Run("GotoRealNameAuth()");
    ASSERT_EQ(g_diagnostics.size(), 3u);
    EXPECT_EQ(g_diagnostics[2], "OpenUrl (headless, not opened): http://127.0.0.1:8680/realname");
    // The sink and the web address are global and would carry over into later tests, so both are
    // put back.
    platform::SetDiagnosticSink(nullptr);
    std::memset(g_UpdateConfig.web, 0, sizeof g_UpdateConfig.web);
    EXPECT_EQ(Run("r = SetHomepage()"), "false");
}

// The new-character panel's starting values come from the level table's
// level-0 row of the profession (its first row for an unknown one); safe
// mode refuses deleting a character.
TEST_F(LoginPagesTest, NewCharacterValuesAndSafeMode) {
    UseGameFiles({"resbin/ov_levelup.bin"});
    MakeGame();
    // The description is looked up by "profdesc" plus the profession number. Profession 99 has no
    // such text, so its DESC below is empty even though its numbers come from a fallback row.
    ClientInfos().AddText("profdesc2", "剑客");
    EXPECT_EQ(Run("local t = GetCharInitParam(2) r = t.STR .. '/' .. t.DEX .. '/' .. t.HP .. '/' .. t.SP .. '/' .. t.WGT .. '/' .. t.DESC"),
              "6/10/100/60/560/剑客");
    EXPECT_EQ(Run("local t = GetCharInitParam(99) r = t.STR .. '/' .. t.WGT .. '/' .. t.DESC"), "10/600/");
    EXPECT_EQ(Run("r = CheckSafeModeOp(3)"), "0");
    data->SetSafeMode(1);
    EXPECT_EQ(Run("r = CheckSafeModeOp(3)"), "1");
    EXPECT_EQ(boxes.texts.back(), "该帐号处于安全模式，不能进行操作。");
    // Gives LogDeleteChar(0) a real character to refuse, so that safe mode is what stops it.
    CharList(2);
    boxes.texts.clear();
    Run("LogDeleteChar(0)");
    ASSERT_EQ(boxes.texts.size(), 1u);  // the safe-mode box, no request
    EXPECT_EQ(boxes.texts[0], "该帐号处于安全模式，不能进行操作。");
}

// Custom-draw kind 20: the zone page's line of the chosen world and zone,
// with the pinger's speed text and the zone's status, shadowed.
class TextBoxes : public gfxtest::FakeDisplay {
public:
    struct Box {
        int x, y, w, h;
        std::string text;
        int size;
        unsigned colour, flags;
    };
    // Records the call instead of drawing. The unnamed parameter is not kept, so no test can check
    // it.
    int DrawTextBox(int x, int y, int w, int h, const char* text, int size, int, unsigned colour, unsigned flags) override {
        boxes.push_back(Box{x, y, w, h, text ? text : "", size, colour, flags});
        return 0;
    }
    std::vector<Box> boxes;
};

TEST_F(LoginPagesTest, ServerLineDrawsTheChosenWorldWithItsSpeed) {
    TextBoxes display;
    CustomBuffer buffer;
    buffer.kind = kCustomDrawServerLine;
    // No network client, no directory: nothing is drawn.
    HookCustomDraw(&buffer, nullptr, &display);
    EXPECT_TRUE(display.boxes.empty());
    StartServer();
    MakeGame();
    uint8_t digest[16];
    Digest("pw", digest);
    ASSERT_TRUE(StartLoginThread("4001", digest, 0));
    ASSERT_TRUE(RunUntil([] { return GetServerDirectory()->GetWorldCount() > 0; }));
    Run("SelectIDCType(1) SelectWorldServer(1) SelectZoneServer(2)");
    HookCustomDraw(&buffer, nullptr, &display);
    ASSERT_EQ(display.boxes.size(), 2u);
    // Both references point into display.boxes and are good only until it is cleared further down.
    const auto& shadow = display.boxes[0];
    const auto& text = display.boxes[1];
    EXPECT_EQ(shadow.text, text.text);
    // The shadow is drawn first, one pixel right and down, so the text at the origin lands on top
    // of it.
    EXPECT_EQ(std::make_pair(shadow.x, shadow.y), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(text.x, text.y), std::make_pair(0, 0));
    EXPECT_EQ(shadow.colour, 0xFF000000u);
    EXPECT_EQ(text.colour, 0xFFEEDD00u);
    EXPECT_EQ(text.size, 12);
    EXPECT_EQ(text.flags, 5u);
    // rfind with position 0 can only match at the start, which makes this a prefix check. The
    // speed figure depends on the measurement, so only its label is looked for.
    EXPECT_EQ(text.text.rfind("当前服务器： 星河  二区  ", 0), 0u) << text.text;
    EXPECT_NE(text.text.find("网络速度："), std::string::npos) << text.text;
    EXPECT_NE(text.text.find("状态：正常"), std::string::npos) << text.text;
    // Other kinds have nothing to draw here.
    display.boxes.clear();
    // Takes both neighbours of the drawn kind, 19 and 21, plus a negative and a larger one. A null
    // buffer must draw nothing either.
    for (int kind : {-1, 19, 21, 67}) {
        buffer.kind = kind;
        HookCustomDraw(&buffer, nullptr, &display);
    }
    HookCustomDraw(nullptr, nullptr, &display);
    EXPECT_TRUE(display.boxes.empty());
}

}  // namespace
}  // namespace nettest
