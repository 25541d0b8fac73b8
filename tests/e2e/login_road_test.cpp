// The whole log-in road as a player walks it: a fresh game folder, our test
// server on free ports of 127.0.0.1 (it writes the folder's svaddr.txt and
// update.cfg), the real client in an X server of the test's own, driven by
// scripts/drive_road.sh (the driver run.sh uses too): title, agreement,
// log-in with the test account, the zone page, the character page and the
// way into the world. The pages are compared with their goldens; the log
// must show the road's lines in order, and the server must have received
// exactly the client messages the road sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/account_data.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/net_socket.h"
#include "tests/e2e/client_support.h"
#include "tests/e2e/server_run.h"
#include "tools/testserver/request_check.h"

namespace {

using yxtest::ClientRun;
using yxtest::ServerRun;
namespace fs = std::filesystem;

class LoginRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yxtest::Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                                  "command -v import >/dev/null"))
            << "Xvfb, xdotool and ImageMagick are needed (scripts/bootstrap.sh installs them)";
        ASSERT_TRUE(fs::exists(client_.folder() / "testserver")) << "the game folder has no test server";
        ASSERT_TRUE(server_.Start(serverArgs_)) << yxtest::ReadFile(client_.folder() / "testserver.txt");
        ASSERT_TRUE(client_.UsePrivateDisplay()) << "no X server of our own";
        // Local time in UTC, so the character page's dates look the same everywhere.
        client_.Start("", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + clientEnv_);
        ASSERT_TRUE(client_.WaitForLog("GameData Init Succeeded", 120)) << client_.Log() << client_.Stderr();
        ASSERT_TRUE(client_.FindWindow()) << "no client window";
    }
    // Runs steps of the road driver on the client's window.
    bool Drive(const std::string& steps) {
        return yxtest::Shell(client_.DisplayPrefix() + "'" + (yxtest::SourceDir() / "scripts/drive_road.sh").string() + "' " +
                             client_.window() + " '" + client_.folder().string() + "' " + steps);
    }
    // The first character's figure on the character page stands (moves on
    // with the clock); the others, waiting for their deletion, are shown
    // from their snapshots and stay in the comparison.
    static constexpr const char* kFirstFigure = "792,130 888,250";
    // The pages are compared above the bottom rows, where the game's
    // animated cursor rests in the window's corner.
    void ExpectPage(const std::string& golden, const std::string& crop = "1024x728+0+0", const std::string& mask = "") {
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden(golden, 60, &why, [this] { Drive("rest"); }, crop, mask))
            << golden << ": " << why << "\n"
            << client_.Log();
    }

    std::string serverArgs_;  // the test server's program arguments
    std::string clientEnv_;   // more of the client's environment
    ClientRun client_;
    ServerRun server_{client_.folder()};
};

// The road with the client's test agent linked to the test (atptest.cfg,
// mode 3), so that the case can run script in the client as a page would.
class AgentRoad : public LoginRoad {
protected:
    void SetUp() override {
        ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
        listener_ = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
        ASSERT_GE(listener_, 0);
        yxtest::WriteFile(client_.folder() / "atptest.cfg",
                          "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(listener_)) + "\r\n");
        LoginRoad::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GE(vnet_accept(&agent_, listener_, nullptr, 120000), 0) << client_.Log();
        agent_->codecVersion = 614;
    }
    void TearDown() override {
        vnet_close(&agent_);
        if (listener_ >= 0) platform::CloseSocket(listener_);
        CodecRelease();
    }
    // Runs a snippet in the client; its number (-1 when no answer came).
    int Run(const std::string& snippet) { return yxtest::AgentQuery(agent_.get(), client_, snippet); }
    // Lines of the log that start with the text.
    int CountLog(const std::string& text) const {
        int n = 0;
        for (const std::string& line : client_.LogTexts()) n += line.rfind(text, 0) == 0;
        return n;
    }
    // Waits until the log has `count` lines starting with the text.
    bool WaitForCount(const std::string& text, int count, int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (CountLog(text) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Waits (two minutes at most) until the snippet holds in the client.
    bool Until(const std::string& snippet) {
        for (int i = 0; i < 1200; ++i) {
            if (Run("(" + snippet + ") and 1 or 0") == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Signs on, reaches the character page and ticks its 录像 switch.
    void RecordFromTheCharacterPage() {
        ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
        ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
        ASSERT_TRUE(client_.WaitForLog("screen shown: actorsel", 60)) << client_.Log();
        ASSERT_TRUE(Until("Win_IsVisible('UI.actorsel.panel.record')")) << client_.Log();
        EXPECT_EQ(Run("GetRecordCheck()"), 0);
        client_.Click(512, 642);
        ASSERT_TRUE(Until("GetRecordCheck() == 1 and Win_IsChecked('UI.actorsel.panel.record')")) << client_.Log();
    }

    platform::SocketHandle listener_ = -1;
    NetLinkPtr agent_;
};

// The demo run's town: run.sh starts the test server with the town scenario.
// The cases wait for what the client knows (through its test agent), never
// for the server's marks or a time: a loaded machine may show the town's
// people long after the server sent them.
class DemoTown : public AgentRoad {
protected:
    // The server met nothing it could not answer, and the client closes cleanly.
    void EndsClean() {
        EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
        EXPECT_EQ(0, client_.Close()) << client_.Log();
    }
    DemoTown() {
        serverArgs_ = "--scenario town";
        clientEnv_ = client_.ClockHoldEnv();
    }
    // The road into the town with the test account, until the client knows
    // the last thing the server shows: the character's task list, after the
    // townspeople and the hunter who offers a task (messages are handled in
    // order, so every one before it is known too). The task window it opens
    // is put away: the cases' pictures are of the town beneath it.
    void EnterTown() {
        ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
        ASSERT_TRUE(Drive("pick connect wait 'Login Succeeded'")) << client_.Log();
        ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
        ASSERT_TRUE(Until([this] { return Run("TaskFindByName(1, '剑客试炼') >= 0 and 1 or 0") == 1; })) << client_.Log();
        ASSERT_EQ(Run("GetActorTypeByName('青铜剑') == 3 and GetActorTypeByName('张猎户') == 1 and 1 or 0"), 1);
        ASSERT_EQ(Run("Win_IsVisible('UI.gameui.tasks') and 1 or 0"), 1) << client_.Log();
        ASSERT_EQ(Run("(function() Win_ShowWidget('UI.gameui.tasks', false) return 1 end)()"), 1);
    }
    // The two cases' steps (the fixtures below differ in the server's pace).
    void TownShowsItsPeopleWolvesAndDrops() {
        EnterTown();
        if (HasFatalFailure()) return;

        // Two townspeople (the third only comes for events), three wolves of
        // which one is a corpse (it dies as it is shown), two drops.
        // (The town's own scenario shows a second player after the first
        // minute's lists, which EnterTown does not wait for.)
        if (serverArgs_ == "--scenario town")
            ASSERT_TRUE(Until([this] { return Run("GetActorTypeByName('路人甲') == 0 and 1 or 0") == 1; })) << client_.Log();
        std::vector<std::string> shown;
        for (const std::string& line : server_.List("sent"))
            if (line.rfind("4 ", 0) == 0 || line.rfind("17 ", 0) == 0) shown.push_back(line);
        std::vector<std::string> expected = {"4 kind=3", "4 kind=3", "4 kind=2", "4 kind=2", "4 kind=2", "17 code=1000",
                                             "4 kind=4", "4 kind=4", "4 kind=3"};
        // The town's own scenario also shows its grocer after the hunter, and
        // after the first minute's lists a second player nearby.
        if (serverArgs_ == "--scenario town") {
            expected.push_back("4 kind=3");
            expected.push_back("4 kind=1");
        }
        EXPECT_EQ(shown, expected);
        ExpectPage("town_npc_name", "64x18+280+157");
        ExpectPage("town_owned_drop", "48x36+440+320");
        ExpectPage("town_wolf_bar", "68x12+778+312");
        // The hunter offers task 402, which the character may take: its mark
        // stands over him.
        EXPECT_TRUE(HunterMarkShown()) << client_.Log();
        // Every body has its template; no text went through twice.
        EXPECT_EQ(client_.Log().find("GetActorTemplate error"), std::string::npos) << client_.Log();
        // Every picture the client loads on the way into the town is in the
        // demo game folder.
        for (const std::string& line : client_.LogTexts())
            EXPECT_EQ(line.find("cannot open the file"), std::string::npos) << line;
        EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));

        // The character can walk with its bags (the entry carries speed and load
        // limit): a click on the free drop walks there and asks to pick it up;
        // the server takes the drop away and puts it in the bag.
        const size_t shownCount = server_.List("sent").size();
        // A click counts when the button comes up within 200 ms of frame clock
        // after it went down; on a loaded machine the two may be handled in
        // frames further apart. The clock stands while the click is taken: the
        // walk to the drop leaves at the button's release.
        ASSERT_TRUE(client_.HoldClock(true)) << client_.Log();
        client_.Click(552, 418);
        bool walked = false, picked = false, answered = false;
        Until([&] {
            for (const std::string& line : server_.Echo())
                walked = walked || line.rfind("[CltMove]: sequence=1  kind=0x0  x=1280  y=960", 0) == 0;
            return walked;
        });
        ASSERT_TRUE(client_.HoldClock(false)) << client_.Log();
        Until([&] {
            for (const std::string& line : server_.Echo()) {
                walked = walked || line.rfind("[CltMove]: sequence=1  kind=0x0  x=1280  y=960", 0) == 0;
                picked = picked || line == "[Clt23]: sub=0x0  itemId=50001 ";
            }
            const std::vector<std::string> sent = server_.List("sent");
            std::vector<std::string> after(sent.begin() + static_cast<std::ptrdiff_t>(std::min(shownCount, sent.size())), sent.end());
            answered = std::find(after.begin(), after.end(), "7") != after.end() &&
                       std::find(after.begin(), after.end(), "23 kind=0") != after.end();
            // The echo is read before the answers: both are waited for.
            return answered && picked;
        });
        EXPECT_TRUE(walked) << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(picked) << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(answered) << ::testing::PrintToString(server_.List("sent"));
        EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));

        EXPECT_EQ(0, client_.Close()) << client_.Log();
    }
    void WolfFallsToThreeBlowsAndComesBack() {
        EnterTown();
        if (HasFatalFailure()) return;
        const size_t shown = server_.List("sent").size();
        // As for the drop: the clock stands while the click is taken, until
        // the walk or the first blow leaves.
        const size_t echoed = server_.Echo().size();
        ASSERT_TRUE(client_.HoldClock(true)) << client_.Log();
        client_.Click(812, 365);
        UntilTheWalkOrBlowLeaves(echoed);
        ASSERT_TRUE(client_.HoldClock(false)) << client_.Log();
        // The fight's messages the server sent since the town was shown (casts,
        // hits, deaths, actors shown), without the clock's and keep-alive answers.
        auto since = [&] {
            const std::vector<std::string> sent = server_.List("sent");
            std::vector<std::string> out;
            for (size_t i = shown; i < sent.size(); ++i)
                if (sent[i] == "15" || sent[i] == "16" || sent[i].rfind("17 ", 0) == 0 || sent[i].rfind("4 ", 0) == 0)
                    out.push_back(sent[i]);
            return out;
        };
        const std::vector<std::string> fight = {"15", "16", "15", "16", "15", "16", "17 code=1000", "4 kind=2"};
        // Compared as a beginning: whatever comes after the return is not this case's.
        std::vector<std::string> got;
        Until([&] {
            got = since();
            return got.size() >= fight.size();
        });
        got.resize(std::min(got.size(), fight.size()));
        EXPECT_EQ(got, fight) << client_.Log();
        int attacks = 0;
        for (const std::string& line : server_.Echo()) attacks += line.rfind("[CltSkillRelease]: ", 0) == 0 && line.find("target=40001 ") != std::string::npos;
        EXPECT_GE(attacks, 3) << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
        // The walk to the wolf brought the east of the town under the
        // bottom-right buttons: they stand over the ground, nothing dark
        // beneath them.
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_corner_after_fight", 60, &why, [this] { client_.MouseTo(300, 200); },
                                          "232x134+792+634"))
            << why;

        EXPECT_EQ(0, client_.Close()) << client_.Log();
    }
    // The player casts a skill as a player does: skill 10001 on the shortcut
    // bar's first slot, a double click on it, then a click on the wolf. The
    // test account logs each of its hits in skill.log, under this log-in's
    // section.
    void ASkillFromTheBarIsLogged() {
        EnterTown();
        if (HasFatalFailure()) return;
        // Item change 5 (the shortcut list): slot 0, the skills (code 10), 10001.
        ASSERT_EQ(server_.Control("send 23 kind=0 count=1 records=hex:0501000a1127", false), "ok\n");
        ASSERT_TRUE(Until([this] { return Run("GetNumUsedSlot(0)") == 1; })) << client_.Log();
        const size_t echoed = server_.Echo().size();
        // The double click and the click are taken on a standing clock, as the
        // drop's click is; the clock goes on once the cast or the walk leaves.
        ASSERT_TRUE(client_.HoldClock(true)) << client_.Log();
        client_.MouseTo(250, 749);
        yxtest::Shell(client_.DisplayPrefix() + "xdotool click --repeat 2 --delay 80 1");
        client_.Click(812, 365);
        UntilTheWalkOrBlowLeaves(echoed);
        ASSERT_TRUE(client_.HoldClock(false)) << client_.Log();
        const fs::path log = client_.folder() / "skill.log";
        std::string rows;
        EXPECT_TRUE(Until([&] {
            rows = fs::exists(log) ? yxtest::ReadFile(log) : std::string();
            return rows.find("\n10001\t") != std::string::npos;
        })) << rows << ::testing::PrintToString(server_.Echo());
        EXPECT_NE(rows.find("] ID: 4001\n"), std::string::npos) << rows;
        // Every row is the skill's: the plain attack (skill 0) writes none.
        const size_t head = rows.find("] ID: 4001\n");
        size_t n = 0;
        for (size_t at = rows.find('\n', rows.find('\n', head) + 1); at != std::string::npos && at + 1 < rows.size();
             at = rows.find('\n', at + 1)) {
            EXPECT_EQ(rows.compare(at + 1, 6, "10001\t"), 0) << rows;
            ++n;
        }
        EXPECT_GE(n, 1u) << rows;
        bool cast = false;
        for (const std::string& line : server_.Echo())
            cast = cast || (line.rfind("[CltSkillRelease]: ", 0) == 0 &&
                            (line.find("skill=10001 ") != std::string::npos || line.find("skill=0x2711 ") != std::string::npos));
        EXPECT_TRUE(cast) << ::testing::PrintToString(server_.Echo());
        EndsClean();
    }
    // What a snippet run in the client gives back as text (GBK).
    std::string Text(const std::string& expr) {
        const fs::path file = client_.folder() / "snippet.txt";
        std::error_code ec;
        fs::remove(file, ec);
        Run("(function() local f = io.open('" + file.string() + "', 'w') if not f then return 0 end "
            "f:write(tostring(" + expr + ")) f:close() return 1 end)()");
        return yxtest::ReadFile(file);
    }
    // The player's first minute in the town, as run.sh plays it: the chat
    // line he sends comes back into the chat pane and over his head, the
    // hunter's dialog offers task 402 and its acceptance goes out, the mall,
    // the buddies and the flower ranking open with rows, and every button
    // of the two rows along the bottom opens a panel with something in it.
    void TownAnswersThePlayer() {
        EnterTown();
        if (HasFatalFailure()) return;
        // The first minute's buddy list (老周 on line) and mail.
        EXPECT_TRUE(Until([this] { return Run("(GetNumGameBuddy() == 1 and GetGameBuddy(1).bonline and select(3, GetNumMail()) == 1) and 1 or 0") == 1; }))
            << client_.Log();
        auto shot = [&](const std::string& golden, const std::string& crop) {
            std::string why;
            EXPECT_TRUE(client_.MatchesGolden(golden, 60, &why, [this] { client_.MouseTo(1000, 600); }, crop)) << golden << ": " << why;
        };

        // "你好" typed into the chat input and sent with Enter.
        client_.Click(88, 654);
        ASSERT_TRUE(client_.TypeBytes("你好"));
        ASSERT_TRUE(yxtest::Shell(client_.DisplayPrefix() + "xdotool key --window " + client_.window() + " Return"));
        EXPECT_TRUE(Until([this] {
            return Run("(function() local n = Win_GetValue('UI.gameui.chat.lines', 32) for i = 0, n - 1 do "
                       "if string.find(Win_GetText('UI.gameui.chat.lines', 405, i) or '', '你好', 1, true) then return 1 end end return 0 end)()") == 1;
        })) << client_.Log();
        EXPECT_EQ(Run("Win_GetText('UI.gameui.chatinput') == '' and 1 or 0"), 1);
        // Over his head while it lasts.
        shot("town_chat_bubble", "200x90+412+200");

        // The hunter clicked: the player walks up and his dialog offers 402.
        const size_t echoed = server_.Echo().size();
        client_.Click(632, 280);
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.dialog') and string.find(GetCurDlgInfo().sentence, '弓手试炼', 1, true)) and 1 or 0") == 1; }))
            << client_.Log() << ::testing::PrintToString(server_.Echo());
        shot("town_hunter_dialog", "424x330+300+120");
        // Its first option accepts: the dialog's answer names it.
        client_.Click(512, 256);
        RequestFieldList answer;
        EXPECT_TRUE(Until([&] {
            const std::vector<std::string> echo = server_.Echo();
            for (size_t i = echoed; i < echo.size(); ++i) {
                const RequestFieldList f = ParseRequestLine(echo[i]);
                if (!f.empty() && f[0].second == "CltDialog" && echo[i].find("option_0") != std::string::npos) answer = f;
            }
            return !answer.empty();
        })) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(answer, (RequestFieldList{{"meta", "CltDialog"}, {"npc", "30010"}, {"mode", "0x1"}, {"text", "option_0"}}));
        EXPECT_TRUE(Until([this] { return Run("TaskFindByName(1, '弓手试炼') >= 0 and 1 or 0") == 1; })) << client_.Log();
        // The server's answer ends the talk: the dialog closes by itself.
        EXPECT_TRUE(Until([this] { return Run("Win_IsVisible('UI.gameui.dialog') and 0 or 1") == 1; }, 30)) << client_.Log();
        Run("(function() Win_ShowWidget('UI.gameui.tasks', false) return 1 end)()");

        // The mall, the buddies and the flower ranking open with rows.
        client_.Click(255, 714);
        EXPECT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.mall') and GetPageItemNum(0, 0, 0) > 0 and GetHotGoodsNum() > 0) and 1 or 0") == 1; }))
            << client_.Log();
        shot("town_mall", "620x480+200+80");
        client_.Click(255, 714);
        client_.Click(27, 684);
        EXPECT_TRUE(Until([this] { return Run("Win_IsVisible('UI.gameui.buddy') and 1 or 0") == 1; }));
        shot("town_buddies", "260x300+20+70");
        client_.Click(27, 684);
        client_.Click(84, 749);
        EXPECT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.flowerrank') and string.find(Win_GetText('UI.gameui.flowerrank.own'), '花仙子', 1, true)) and 1 or 0") == 1; }))
            << client_.Log();
        shot("town_flower_rank", "350x250+250+120");
        client_.Click(84, 749);

        // Every button of the two rows along the bottom (the bag and the
        // equipment beside the shortcut bar among them) opens a panel with
        // something of the server's or the player's in it: a list's row, an
        // item in a slot (its tip has a text), a field to type into, or a
        // text the page did not define itself (a caption or a label's text as
        // its file wrote it is no content; a switch marked with its state is).
        Run("(function() TownShown = function() local t = {} local _, kids = Win_GetChildren('UI.gameui') "
            "for _, k in ipairs(kids or {}) do if Win_IsVisible(k) then t[k] = true end end return t end "
            "TownDef = function(path) local d = UI for part in string.gfind(path, '[^.]+') do "
            "  if part ~= 'UI' then d = d and d.children and d.children[part] end end return d end "
            "TownFilled = function(p) local _, kids = Win_GetChildren(p) for _, k in ipairs(kids or {}) do "
            "  local name, info, def = string.match(k, '[^.]+$'), Win_GetWidgetInfo(k), TownDef(k) or {} "
            "  if Win_IsVisible(k) and name ~= 'title' and name ~= 'close' and info then "
            "    local kind, text = info.type, Win_GetText(k) or '' "
            "    if (kind == 'LISTBOX' or kind == 'TEXTLIST') and (Win_GetValue(k, 32) or 0) > 0 then return true end "
            "    if kind == 'EDIT' then return true end "
            "    if (kind == 'LABEL' or kind == 'RICHEDIT' or kind == 'PICLABEL' or kind == 'BUTTON') "
            "       and text ~= '' and text ~= (def.text or def.caption or '') then return true end "
            "    if math.fmod(math.floor(info.style / 67108864), 2) == 1 and def.dragtype then "
            "      local ok, tip = pcall(GetTooltip, def.dragtype, def.dragindex or 0, 0, 0, 0, 0) "
            "      if ok and type(tip) == 'table' and (tip.desc or '') ~= '' then return true end end "
            "    if kind ~= 'BUTTON' and TownFilled(k) then return true end end end return false end "
            "return 1 end)()");
        const std::string buttons = Text("(function() local out = '' for _, bar in ipairs({ 'mediabar', 'consolebar', 'bar', 'teambar', "
                                         "'pagebar', 'familybar', 'pkbar', 'marriagebar' }) do local _, kids = Win_GetChildren('UI.gameui.' .. bar) "
                                         "for _, b in ipairs(kids or {}) do if Win_GetWidgetInfo(b).type == 'BUTTON' and Win_IsVisible(b) then "
                                         "out = out .. b .. ' ' end end end return out end)()");
        std::istringstream names(buttons);
        int tried = 0;
        for (std::string button; names >> button;) {
            SCOPED_TRACE(button);
            ++tried;
            const int x = Run("(function() local r = Win_GetRect('" + button + "') return r.x + math.floor(r.w / 2) end)()");
            const int y = Run("(function() local r = Win_GetRect('" + button + "') return r.y + math.floor(r.h / 2) end)()");
            // The shortcut bar's page button opens no panel: it turns the
            // bar to its next page and names it; the bar goes back after.
            if (button == "UI.gameui.bar.pagebtn") {
                client_.Click(x, y);
                EXPECT_TRUE(Until([&] { return Run("(BarPage == 2 and Win_GetText('UI.gameui.bar.pagebtn') == '2') and 1 or 0") == 1; }, 20));
                Run("(function() BarShowPage(1) return 1 end)()");
                continue;
            }
            Run("(function() TownBefore = TownShown() return 1 end)()");
            client_.Click(x, y);
            const std::string newPanel = "(function() for k in pairs(TownShown()) do if not TownBefore[k] then return k end end return '' end)()";
            EXPECT_TRUE(Until([&] { return Run("(" + newPanel + " ~= '') and 1 or 0") == 1; }, 20)) << "no panel opened";
            const std::string panel = Text(newPanel);
            EXPECT_TRUE(Until([&] { return Run("TownFilled('" + panel + "') and 1 or 0") == 1; }, 20)) << panel << " opened empty";
            Run("(function() for k in pairs(TownShown()) do if not TownBefore[k] then Win_ShowWidget(k, false) end end return 1 end)()");
        }
        EXPECT_GE(tried, 20) << buttons;
        EndsClean();
    }
    // The middle of a widget of the page, in window pixels.
    std::pair<int, int> Middle(const std::string& path) {
        return {Run("(function() local r = Win_GetRect('" + path + "') return r.x + math.floor(r.w / 2) end)()"),
                Run("(function() local r = Win_GetRect('" + path + "') return r.y + math.floor(r.h / 2) end)()")};
    }
    void ClickOn(const std::string& path) {
        const auto [x, y] = Middle(path);
        client_.Click(x, y);
    }
    bool Shown(const std::string& path) { return Run("Win_IsVisible('" + path + "') and 1 or 0") == 1; }
    // What the demo's own data tells a player reads true: the worn wooden
    // sword is a sword (长剑) at its full durability, so 旋风斩 asks for no
    // other weapon; the pet page shows the pet's life and values; the fight
    // team's leader is the character himself, who may invite; the hunter's
    // task has its hint.
    void TheDemoDataReadsTrue() {
        EnterTown();
        if (HasFatalFailure()) return;
        // The equipment opened by its button, the pointer resting on the sword.
        ClickOn("UI.gameui.bar.equipbtn");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.equip"); }, 30)) << client_.Log();
        const auto [sx, sy] = Middle("UI.gameui.equip.s0_3");
        client_.MouseTo(sx, sy);
        EXPECT_TRUE(Until([this] {
            return Run("(Win_IsVisible('UI.gameui.tooltip') and TooltipLast ~= nil and string.find(TooltipLast.desc or '', '木剑', 1, true) "
                       "and string.find(TooltipLast.desc, '(长剑)', 1, true) and string.find(TooltipLast.desc, '耐久度: 40/40', 1, true)) and 1 or 0") == 1;
        }, 30)) << Text("TooltipLast and TooltipLast.desc");
        // Every worn piece has its durability, so each may be worn again.
        EXPECT_EQ(Run("(function() for _, s in ipairs({0, 1, 3, 4, 7, 9}) do local t = GetTooltip(5, s, 0, 0) "
                      "if not (t and string.find(t.desc or '', '耐久度: [1-9]')) then return 0 end end return 1 end)()"), 1)
            << Text("GetTooltip(5, 0, 0, 0).desc");
        // 旋风斩 (10003) wants a 长剑, which the character now holds.
        EXPECT_EQ(Run("(function() local t = GetTooltip(100, 10003, 0, 0) return (t and string.find(t.desc or '', '旋风斩', 1, true) "
                      "and not string.find(t.desc, '装备需求', 1, true)) and 1 or 0 end)()"), 1)
            << Text("GetTooltip(100, 10003, 0, 0).desc");
        ClickOn("UI.gameui.bar.equipbtn");

        // The pet page opened by its button: 小白's life, mana and stats.
        ClickOn("UI.gameui.pagebar.pet");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.pet"); }, 30)) << client_.Log();
        EXPECT_TRUE(Until([this] {
            return Run("(Win_GetText('UI.gameui.pet.v4') == '180/180' and Win_GetText('UI.gameui.pet.v5') == '60/60' and "
                       "Win_GetText('UI.gameui.pet.v2') == '80' and Win_GetText('UI.gameui.pet.v3') == '90' and "
                       "Win_GetText('UI.gameui.pet.v6') == '14' and Win_GetText('UI.gameui.pet.v9') == '10') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.pet.v4') .. ' ' .. Win_GetText('UI.gameui.pet.v6')");
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_pet_page", 60, &why, [this] { client_.MouseTo(1000, 600); }, "560x360+20+80")) << why;
        ClickOn("UI.gameui.pagebar.pet");

        // The fight team's window: its leader is the character, who may invite.
        ClickOn("UI.gameui.pkbar.ftteam");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.ftteam"); }, 30)) << client_.Log();
        EXPECT_EQ(Run("(GetPkTeamMemInfo(0).name == GetSelfName() and GetSelfName() == '青锋' and Win_IsVisible('UI.gameui.ftteam.invite')) and 1 or 0"), 1)
            << Text("GetPkTeamMemInfo(0).name");
        ClickOn("UI.gameui.pkbar.ftteam");

        // The hunter's task, once taken, has its own hint.
        const size_t echoed = server_.Echo().size();
        client_.Click(632, 280);
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.dialog') and string.find(GetCurDlgInfo().sentence, '弓手试炼', 1, true)) and 1 or 0") == 1; }))
            << client_.Log() << ::testing::PrintToString(server_.Echo());
        client_.Click(512, 256);
        ASSERT_TRUE(Until([this] { return Run("TaskFindByName(1, '弓手试炼') >= 0 and 1 or 0") == 1; })) << client_.Log() << echoed;
        EXPECT_EQ(Run("string.find(TaskGetHint(1, TaskFindByName(1, '弓手试炼'), 0) or '', '射落五只山雀', 1, true) and 1 or 0"), 1)
            << Text("TaskGetHint(1, TaskFindByName(1, '弓手试炼'), 0)");
        EXPECT_EQ(client_.Log().find("Can't find hint record"), std::string::npos) << client_.Log();
        EndsClean();
    }
    // The grocer the welcome mail sends the player to: clicked, his dialog
    // offers his wares; its first option opens his shop with his goods and
    // their prices; two sheets of 信纸 put into the basket are bought with
    // 买卖, and the server takes the money and puts them in the bag.
    void TheGrocerSellsHisGoods() {
        EnterTown();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(Until([this] { return Run("GetPlayerMoney() == 1000 and 1 or 0") == 1; })) << client_.Log();
        const int usedBefore = Run("GetNumUsedSlot(1)");
        client_.Click(700, 515);
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.dialog') and string.find(GetCurDlgInfo().sentence, '杂货商', 1, true)) and 1 or 0") == 1; }))
            << client_.Log() << ::testing::PrintToString(server_.Echo());
        client_.Click(512, 256);
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.shop') and GetNumUsedSlot(8) == 3) and 1 or 0") == 1; }))
            << client_.Log() << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(Run("(Win_GetText('UI.gameui.shop.gp0') == '10' and Win_GetText('UI.gameui.shop.gp1') == '20' and "
                      "Win_GetText('UI.gameui.shop.gp2') == '10' and string.find(GetTooltip(8, 0, 0, 0).desc or '', '信纸', 1, true)) and 1 or 0"), 1)
            << Text("Win_GetText('UI.gameui.shop.gp0') .. ' ' .. Win_GetText('UI.gameui.shop.gp1')");
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_grocer_shop", 60, &why, [this] { client_.MouseTo(1000, 700); }, "240x200+540+80")) << why;
        // The first goods into the basket: sold without limit, they ask how
        // many; two go in, and 买卖 buys them.
        client_.Click(564, 240);
        client_.Click(564, 366);
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.countask"); }, 30)) << client_.Log();
        client_.MouseTo(488, 373);
        yxtest::Shell(client_.DisplayPrefix() + "xdotool click --repeat 2 --delay 80 1");
        ASSERT_TRUE(client_.TypeBytes("2"));
        EXPECT_TRUE(Until([this] { return Run("Win_GetText('UI.gameui.countask.amount') == '2' and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.countask.amount')");
        client_.Click(456, 412);
        ASSERT_TRUE(Until([this] { return Run("(GetNumUsedSlot(9) == 1 and not Win_IsVisible('UI.gameui.countask')) and 1 or 0") == 1; }, 30))
            << client_.Log();
        const size_t echoed = server_.Echo().size();
        client_.Click(574, 456);
        RequestFieldList buy;
        EXPECT_TRUE(Until([&] {
            const std::vector<std::string> echo = server_.Echo();
            for (size_t i = echoed; i < echo.size(); ++i) {
                const RequestFieldList f = ParseRequestLine(echo[i]);
                if (!f.empty() && f[0].second == "CltShop" && f.size() > 2 && f[2] == std::make_pair(std::string("sub"), std::string("0x0")))
                    buy = f;
            }
            return !buy.empty();
        }, 30)) << ::testing::PrintToString(server_.Echo());
        // The grocer, a purchase (sub 0) of one basket line: two of 信纸 (3309)
        // from his goods (kind 0, row 0).
        EXPECT_EQ(buy, (RequestFieldList{{"meta", "CltShop"}, {"npc", "30004"}, {"sub", "0x0"}, {"count", "0x1"},
                                         {"kind", "0x0"}, {"slot", "0x0"}, {"itemId", "3309"}, {"count", "2"}}))
            << ::testing::PrintToString(server_.Echo());
        // 20 paid of 1000; the two sheets in the bag's first empty slot.
        EXPECT_TRUE(Until([&] {
            return Run("(GetPlayerMoney() == 980 and GetNumUsedSlot(1) == " + std::to_string(usedBefore + 1) +
                       " and string.find(GetTooltip(1, " + std::to_string(usedBefore) + ", 0, 0).desc or '', '信纸', 1, true)) and 1 or 0") == 1;
        }, 30)) << Text("GetPlayerMoney()") << client_.Log();
        EndsClean();
    }
    // The requests of one kind (by their description's name) the client
    // sent after the first `echoed` lines, each field by field.
    std::vector<RequestFieldList> RequestsSince(size_t echoed, const std::string& meta) {
        std::vector<RequestFieldList> out;
        const std::vector<std::string> echo = server_.Echo();
        for (size_t i = echoed; i < echo.size(); ++i) {
            const RequestFieldList f = ParseRequestLine(echo[i]);
            if (!f.empty() && f[0].second == meta) out.push_back(f);
        }
        return out;
    }
    // The welcome mail: the list opened by its button shows 老周's mail; its
    // 打开 asks the server for the body, which comes back with the text that
    // sends the player to the grocer; the text is read below the list and
    // the row's button says the mail is read.
    void TheWelcomeMailIsRead() {
        EnterTown();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Until([this] { return Run("select(3, GetNumMail()) == 1 and 1 or 0") == 1; })) << client_.Log();
        ClickOn("UI.gameui.socialbar.maillist");
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.maillist') and Win_GetText('UI.gameui.maillist.row1') == '老周: 东门镇欢迎你' "
                                              "and Win_GetText('UI.gameui.maillist.open1') == '打开') and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.maillist.row1')");
        EXPECT_FALSE(Shown("UI.gameui.mailread"));
        const size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.maillist.open1");
        std::vector<RequestFieldList> opened;
        EXPECT_TRUE(Until([&] {
            opened = RequestsSince(echoed, "Clt35");
            return !opened.empty();
        }, 30)) << ::testing::PrintToString(server_.Echo());
        ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(opened[0], (RequestFieldList{{"meta", "Clt35"}, {"sub", "0x4"}, {"id", "301"}}));
        EXPECT_TRUE(Until([this] {
            return Run("(Win_IsVisible('UI.gameui.mailread') and Win_GetText('UI.gameui.mailread.from') == '老周: 东门镇欢迎你' "
                       "and string.find(Win_GetText('UI.gameui.mailread.text', 405, 0) or '', '请到杂货商处购买', 1, true) "
                       "and string.find(select(3, GetMailDetail(1)), '请到杂货商处购买', 1, true) "
                       "and Win_GetText('UI.gameui.maillist.open1') == '已读') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.mailread.text', 405, 0)") << client_.Log();
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_mail_read", 60, &why, [this] { client_.MouseTo(200, 300); }, "360x440+430+60",
                                          "0,264 360,270"))  // the town shows between the two boxes
            << why;
        EndsClean();
    }
    // The property lock set up: 设置 and its 个人设置 open the lock's page,
    // which says there is no lock; the password typed twice and 设置密码
    // ask for the lock's session (request 52 sub 20) and then set the lock
    // up under it (sub 21, the password's characters mapped); the server's
    // answer puts the lock on, and the page says so. Then an item of the bag
    // is locked with it.
    void TheLockIsSetUp() {
        EnterTown();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.consolebar.settings");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.settings"); }, 30)) << client_.Log();
        ClickOn("UI.gameui.settings.account");
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.account.lock.setpwd') and "
                                              "Win_GetText('UI.gameui.account.lock.state') == '财产安全锁：未设置') and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.account.lock.state')");
        // Each box holds the six characters typed (shown as stars) before the next.
        for (const std::string box : {"setpwd", "setconf"}) {
            const std::string path = "UI.gameui.account.lock." + box;
            ClickOn(path);
            ASSERT_TRUE(client_.TypeBytes("abc123"));
            ASSERT_TRUE(Until([&] { return Run("string.len(Win_GetText('" + path + "') or '') == 6 and 1 or 0") == 1; }, 30))
                << box << ": " << Text("Win_GetText('" + path + "')");
        }
        const size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.account.lock.set");
        std::vector<RequestFieldList> sent;
        EXPECT_TRUE(Until([&] {
            sent = RequestsSince(echoed, "CltSecu");
            return sent.size() >= 2;
        }, 30)) << ::testing::PrintToString(server_.Echo());
        ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(sent[0], (RequestFieldList{{"meta", "CltSecu"}, {"sub", "0x14"}, {"value", "0x1"}}));
        EXPECT_EQ(sent[1], (RequestFieldList{{"meta", "CltSecu"}, {"sub", "0x15"}, {"sessionId", "77"}, {"length", "0x6"},
                                             // a b c 1 2 3: 0 1 2 53 54 55
                                             {"chars[16]", "0x0 0x1 0x2 0x35[5] 0x36[6] 0x37[7] 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0"}}));
        EXPECT_TRUE(Until([this] {
            return Run("(GetSecuInfo().hasseculock == 1 and Win_GetText('UI.gameui.account.lock.state') == '财产安全锁：已设置  等级 0' "
                       "and Win_IsVisible('UI.gameui.account.lock.change') and not Win_IsVisible('UI.gameui.account.lock.set') "
                       "and Win_GetText('UI.gameui.account.lock.setpwd') == '') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.account.lock.state')") << client_.Log();
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_lock_set_up", 60, &why, [this] { client_.MouseTo(1000, 700); }, "440x342+300+110")) << why;

        // The lock locks the potions in the bag's first cell: a right click
        // shows their information (and chooses them), 锁定 asks for the
        // lock; the server's answer marks the cell locked.
        ClickOn("UI.gameui.account.close");
        ClickOn("UI.gameui.consolebar.settings");
        ASSERT_TRUE(Until([this] { return !Shown("UI.gameui.account") && !Shown("UI.gameui.settings"); }, 30)) << client_.Log();
        ClickOn("UI.gameui.bar.bagbtn");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.bag"); }, 30)) << client_.Log();
        EXPECT_EQ(Run("GetInfotip(1, 0, 0, 0).lock == 0 and 1 or 0"), 1);
        const auto rightClick = [&](const std::string& path) {
            const auto [x, y] = Middle(path);
            client_.MouseTo(x, y);
            yxtest::Shell(client_.DisplayPrefix() + "xdotool mousedown 3 mouseup 3");
        };
        rightClick("UI.gameui.bag.s0_0");
        ASSERT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.infotip') and BagSelected and BagSelected.kind == 1 "
                                              "and BagSelected.index == 0 and Win_GetText('UI.gameui.infotip.lock') == '') and 1 or 0") == 1; }, 30))
            << client_.Log();
        // The bag lies over the right half of the panel's 关闭: its left half is clicked.
        const auto [cx, cy] = Middle("UI.gameui.infotip.close");
        client_.Click(cx - 24, cy);
        ASSERT_TRUE(Until([this] { return !Shown("UI.gameui.infotip"); }, 30)) << client_.Log();
        const size_t locking = server_.Echo().size();
        ClickOn("UI.gameui.bag.lock");
        EXPECT_TRUE(Until([&] {
            sent = RequestsSince(locking, "CltSecu");
            return !sent.empty();
        }, 30)) << ::testing::PrintToString(server_.Echo());
        ASSERT_EQ(sent.size(), 1u) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(sent[0], (RequestFieldList{{"meta", "CltSecu"}, {"sub", "0x5"}, {"lock", "0x1"}, {"kind", "0x1"}, {"code", "0x1"},
                                             {"slot", "0x0"}, {"storageSlot", "0x0"}, {"page", "0x0"}}));
        EXPECT_TRUE(Until([this] { return Run("(GetInfotip(1, 0, 0, 0).lock == 1 and string.find(GetTooltip(1, 0, 0, 0).desc or '', '小还丹', 1, true)) and 1 or 0") == 1; }, 30))
            << ::testing::PrintToString(server_.List("sent"));
        EXPECT_TRUE(client_.MatchesGolden("town_bag_item_locked", 60, &why, [this] { client_.MouseTo(1000, 300); }, "404x192+620+400")) << why;
        rightClick("UI.gameui.bag.s0_0");
        EXPECT_TRUE(Until([this] { return Run("(Win_IsVisible('UI.gameui.infotip') and Win_GetText('UI.gameui.infotip.lock') == '已加锁') and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.infotip.lock')");
        EndsClean();
    }
    // 路人甲, the second player standing south-east of the character (his
    // feet at (632, 480) on the screen): Ctrl and a right click on him
    // brings up the player menu with his name.
    void OpenHisMenu() {
        ASSERT_TRUE(Until([this] { return Run("GetActorTypeByName('路人甲') == 0 and 1 or 0") == 1; })) << client_.Log();
        // A loaded machine may draw the menu a frame late, or miss the
        // gesture: it is made again until the menu is up.
        ASSERT_TRUE(Until([this] {
            client_.MouseTo(632, 440);
            yxtest::Shell(client_.DisplayPrefix() + "xdotool keydown Control_L sleep 0.1 mousedown 3 sleep 0.1 mouseup 3 sleep 0.1 keyup Control_L");
            return Until([this] { return Run("(Win_IsVisible('UI.gameui.playermenu') and Win_GetText('UI.gameui.playermenu.name') == '路人甲') and 1 or 0") == 1; }, 3);
        }, 60)) << client_.Log();
    }
    // The first request of that name the server read after the first
    // `echoed` lines (empty when none came within the time).
    RequestFieldList RequestAfter(size_t echoed, const std::string& meta, const std::function<bool(const RequestFieldList&)>& which = nullptr) {
        RequestFieldList found;
        Until([&] {
            const std::vector<std::string> echo = server_.Echo();
            for (size_t i = echoed; i < echo.size() && found.empty(); ++i) {
                const RequestFieldList f = ParseRequestLine(echo[i]);
                if (!f.empty() && f[0].second == meta && (!which || which(f))) found = f;
            }
            return !found.empty();
        }, 30);
        return found;
    }
    void Shot(const std::string& golden, const std::string& crop) {
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden(golden, 60, &why, [this] { client_.MouseTo(1000, 600); }, crop)) << golden << ": " << why;
    }
    // His menu's 查看装备 asks for his equipment by his name; the server's
    // answer opens the view with his level, family and worn pieces.
    void HeIsLookedAt() {
        EnterTown();
        if (HasFatalFailure()) return;
        OpenHisMenu();
        if (HasFatalFailure()) return;
        // The menu at the pointer, kept inside the window.
        const int mx = Run("Win_GetRect('UI.gameui.playermenu').x"), my = Run("Win_GetRect('UI.gameui.playermenu').y");
        const int mw = Run("Win_GetRect('UI.gameui.playermenu').w"), mh = Run("Win_GetRect('UI.gameui.playermenu').h");
        EXPECT_TRUE(mx >= 0 && my >= 0 && mx + mw <= 1024 && my + mh <= 768) << mx << "," << my << " " << mw << "x" << mh;
        Shot("town_second_player_menu", std::to_string(mw) + "x" + std::to_string(mh) + "+" + std::to_string(mx) + "+" + std::to_string(my));
        const size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.playermenu.view");
        EXPECT_EQ(RequestAfter(echoed, "CltName"), (RequestFieldList{{"meta", "CltName"}, {"name", "路人甲"}}))
            << ::testing::PrintToString(server_.Echo());
        ASSERT_TRUE(Until([this] {
            return Run("(Win_IsVisible('UI.gameui.otherview') and Win_GetText('UI.gameui.otherview.name') == '路人甲' and "
                       "Win_GetText('UI.gameui.otherview.level') == '等级 18' and Win_GetText('UI.gameui.otherview.family') == '家族 青龙' "
                       "and GetNumUsedSlot(6) == 3) and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.otherview.level')") << client_.Log();
        // His cap and his bow in their cells, with their durability.
        EXPECT_EQ(Run("(function() local c, b = GetTooltip(6, 1, 0, 0), GetTooltip(6, 3, 0, 0) "
                      "return (c and b and string.find(c.desc or '', '皮帽', 1, true) and string.find(b.desc or '', '猎弓', 1, true) "
                      "and string.find(b.desc, '耐久度: 40/40', 1, true)) and 1 or 0 end)()"), 1)
            << Text("GetTooltip(6, 3, 0, 0).desc");
        Shot("town_second_player_view", "300x310+40+100");
        EndsClean();
    }
    // His menu's 邀请组队 invites him; he accepts, and the team window and
    // the team's frames show the character leading the two of them.
    void HeJoinsTheTeam() {
        EnterTown();
        if (HasFatalFailure()) return;
        EXPECT_EQ(Run("TeamGetInfo().nmember"), 0);
        OpenHisMenu();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Shown("UI.gameui.playermenu.invite"));
        const size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.playermenu.invite");
        const RequestFieldList invite = RequestAfter(echoed, "Clt27");
        ASSERT_GE(invite.size(), 4u) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(RequestFieldList(invite.begin(), invite.begin() + 4),
                  (RequestFieldList{{"meta", "Clt27"}, {"sub", "0xc"}, {"count", "0x1"}, {"ids", "60501"}}))
            << ::testing::PrintToString(invite);
        ASSERT_TRUE(Until([this] {
            return Run("(TeamGetInfo().nmember == 2 and TeamGetMember(0).name == '青锋' and TeamGetMember(0).isleader and "
                       "TeamGetMember(1).name == '路人甲' and TeamGetMember(1).level == 18) and 1 or 0") == 1;
        }, 30)) << client_.Log();
        ClickOn("UI.gameui.teambar.team");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.team"); }, 30)) << client_.Log();
        EXPECT_TRUE(Until([this] {
            return Run("(string.find(Win_GetText('UI.gameui.team.name'), '青锋的队伍  2人', 1, true) and "
                       "string.find(Win_GetText('UI.gameui.team.m0'), '青锋  10级', 1, true) and "
                       "string.find(Win_GetText('UI.gameui.team.m0'), '480/500 队长', 1, true) and "
                       "string.find(Win_GetText('UI.gameui.team.m1'), '路人甲  18级', 1, true) and "
                       "string.find(Win_GetText('UI.gameui.team.m1'), '820/820', 1, true)) and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.team.m1')");
        Shot("town_second_player_team", "240x232+262+120");
        EndsClean();
    }
    // His menu's 交易 asks him to trade; he takes it, puts three roses in
    // and locks; the character's 锁定 brings his confirmation and the
    // character's 交易 ends the trade with the roses in the bag.
    void HeTradesHisRoses() {
        const int usedBefore = Run("GetNumUsedSlot(1)");
        OpenHisMenu();
        if (HasFatalFailure()) return;
        size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.playermenu.deal");
        EXPECT_EQ(RequestAfter(echoed, "Clt26"), (RequestFieldList{{"meta", "Clt26"}, {"sub", "0x0"}, {"actor", "60501"}}))
            << ::testing::PrintToString(server_.Echo());
        ASSERT_TRUE(Until([this] {
            return Run("(Win_IsVisible('UI.gameui.trade') and Win_GetText('UI.gameui.trade.partner') == '路人甲' and GetNumUsedSlot(13) == 1 "
                       "and Win_GetText('UI.gameui.trade.progress') == '0 2 0 0') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.trade.progress')") << client_.Log();
        EXPECT_EQ(Run("string.find(GetTooltip(13, 0, 0, 0).desc or '', '玫瑰', 1, true) and 1 or 0"), 1) << Text("GetTooltip(13, 0, 0, 0).desc");
        Shot("town_second_player_trade", "420x330+280+80");
        echoed = server_.Echo().size();
        ClickOn("UI.gameui.trade.lock");
        EXPECT_EQ(RequestAfter(echoed, "Clt26"),
                  (RequestFieldList{{"meta", "Clt26"}, {"sub", "0x4"}, {"partner", "60501"}, {"money", "0"}, {"zero", "0x0"}, {"count", "0x0"}}))
            << ::testing::PrintToString(server_.Echo());
        ASSERT_TRUE(Until([this] { return Run("Win_GetText('UI.gameui.trade.progress') == '1 2 0 8' and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.trade.progress')");
        echoed = server_.Echo().size();
        ClickOn("UI.gameui.trade.deal");
        EXPECT_EQ(RequestAfter(echoed, "Clt26"), (RequestFieldList{{"meta", "Clt26"}, {"sub", "0x5"}, {"actor", "60501"}}))
            << ::testing::PrintToString(server_.Echo());
        // The trade over, its window closed; the roses in the bag's first empty slot.
        EXPECT_TRUE(Until([&] {
            return Run("(not Win_IsVisible('UI.gameui.trade') and GetFlowerNumber() == 3 and GetNumUsedSlot(1) == " + std::to_string(usedBefore + 1) +
                       " and string.find(GetTooltip(1, " + std::to_string(usedBefore) + ", 0, 0).desc or '', '玫瑰', 1, true)) and 1 or 0") == 1;
        }, 30)) << Text("GetFlowerNumber()") << client_.Log();
    }
    void HeTrades() {
        EnterTown();
        if (HasFatalFailure()) return;
        HeTradesHisRoses();
        if (HasFatalFailure()) return;
        EndsClean();
    }
    // With his roses in the bag, the character sends him one back from his
    // menu's 送花: the gift leaves by his name, the server takes the rose
    // from the bag and plays the flower shower, and the dialog counts the
    // two left.
    void HeIsSentARose() {
        EnterTown();
        if (HasFatalFailure()) return;
        HeTradesHisRoses();
        if (HasFatalFailure()) return;
        OpenHisMenu();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.playermenu.flower");
        ASSERT_TRUE(Until([this] {
            return Run("(Win_IsVisible('UI.gameui.sendflower') and Win_GetText('UI.gameui.sendflower.to') == '送给: 路人甲' and "
                       "Win_GetText('UI.gameui.sendflower.count') == '鲜花: 3') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.sendflower.count')") << client_.Log();
        const size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.sendflower.one");
        EXPECT_EQ(RequestAfter(echoed, "Clt90", [](const RequestFieldList& f) { return f.size() > 1 && f[1].second == "0x17"; }),
                  (RequestFieldList{{"meta", "Clt90"}, {"sub", "0x17"}, {"op", "0x2"}, {"count", "0x1"}, {"self", "0x0"},
                                    {"amount", "1"}, {"name", "路人甲"}}))
            << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(Until([this] {
            return Run("(GetFlowerNumber() == 2 and Win_GetText('UI.gameui.sendflower.count') == '鲜花: 2') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.sendflower.count')") << client_.Log();
        EXPECT_TRUE(client_.WaitForLog("screen effect 77: weather smallsendflower running for 6000 ms", 30)) << client_.Log();
        // (The dialog lets the town show through; its two top lines lie over still ground.)
        Shot("town_second_player_flower", "160x40+328+190");
        EndsClean();
    }
    // Picks the chat input's goal: a goal the chooser above it lists (by its
    // row's caption), or a player's name typed into its field with Enter.
    void PickChatGoal(const std::string& goal, bool typed) {
        ClickOn("UI.gameui.chatgoal.toggle");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.chatgoal.list"); }, 30)) << client_.Log();
        if (typed) {
            ClickOn("UI.gameui.chatgoal.list.name");
            ASSERT_TRUE(client_.TypeBytes(goal));
            ASSERT_TRUE(yxtest::Shell(client_.DisplayPrefix() + "xdotool key --window " + client_.window() + " Return"));
        } else {
            const int row = Run("(function() for i = 1, 17 do if string.find(Win_GetText('UI.gameui.chatgoal.list.g' .. i) or '', '" +
                                goal + "', 1, true) == 1 then return i end end return 0 end)()");
            ASSERT_GT(row, 0) << goal;
            ClickOn("UI.gameui.chatgoal.list.g" + std::to_string(row));
        }
        ASSERT_TRUE(Until([&] {
            return Run("(Win_GetText('UI.gameui.chatgoal.toggle') == '" + goal + "' and not Win_IsVisible('UI.gameui.chatgoal.list')) and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.chatgoal.toggle')");
    }
    // Sends what the chat input holds (the typed text after it) with Enter,
    // once the client's clock has left the last line's two seconds behind;
    // the chat request it made, field by field.
    RequestFieldList SendChatInput(const std::string& typed) {
        EXPECT_TRUE(Until([this] { return Run("(ChatSentAt == nil or GetCurTick() - ChatSentAt > 2100) and 1 or 0") == 1; }, 30));
        const size_t echoed = server_.Echo().size();
        client_.Click(88, 654);
        yxtest::Shell(client_.DisplayPrefix() + "xdotool key --window " + client_.window() + " End");
        if (!typed.empty()) {
            EXPECT_TRUE(client_.TypeBytes(typed));
        }
        yxtest::Shell(client_.DisplayPrefix() + "xdotool key --window " + client_.window() + " Return");
        RequestFieldList sent;
        EXPECT_TRUE(Until([&] {
            const std::vector<std::string> echo = server_.Echo();
            for (size_t i = echoed; i < echo.size(); ++i) {
                const RequestFieldList f = ParseRequestLine(echo[i]);
                if (!f.empty() && f[0].second == "CltChat") sent = f;
            }
            return !sent.empty();
        }, 30)) << ::testing::PrintToString(server_.Echo());
        Run("(function() ChatSentAt = GetCurTick() return 1 end)()");
        return sent;
    }
    // A chat request's 31 reserved bytes, as the server's echo prints them.
    static std::string ChatReserved() {
        std::string out;
        for (int i = 0; i < 31; ++i) out += i ? " 0x0" : "0x0";
        return out;
    }
    // Waits until a line of the chat window holds every one of the texts.
    bool ChatShows(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& t : texts) all += (all.empty() ? "'" : ", '") + t + "'";
        return Until([&] {
            return Run("(function() local want = {" + all + "} local n = Win_GetValue('UI.gameui.chat.lines', 32) for i = 0, n - 1 do "
                       "local line, hit = Win_GetText('UI.gameui.chat.lines', 405, i) or '', true for _, w in ipairs(want) do "
                       "hit = hit and string.find(line, w, 1, true) ~= nil end if hit then return 1 end end return 0 end)()") == 1;
        }, 30);
    }
    // The character belongs to 老周's family: a line typed into the chat
    // input goes, by the goal picked above it, to the team, to the family
    // and privately to 老周; the team's and the family's come back on their
    // channels with the text, and 老周 answers.
    void TheTeamFamilyAndFriendLinesComeBack() {
        EnterTown();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Until([this] { return Run("(GetFamilyDetialInfo().name == '东门' and GetFamilyDetialInfo().memcount == 2) and 1 or 0") == 1; }))
            << client_.Log();
        const struct {
            const char* goal;
            const char* line;
            const char* kind;
            const char* label;
        } lines[] = {{"队伍", "集合打狼", "0x5", "【队伍】"}, {"家族", "族长好", "0x6", "【家族】"}};
        for (const auto& l : lines) {
            SCOPED_TRACE(l.goal);
            PickChatGoal(l.goal, false);
            if (HasFatalFailure()) return;
            const RequestFieldList sent = SendChatInput(l.line);
            EXPECT_EQ(sent, (RequestFieldList{{"meta", "CltChat"}, {"kind", l.kind}, {"text", l.line}, {"style", "0x0"},
                                              {"reserved[31]", ChatReserved()}, {"autoReply", "0x0"}, {"linkLength", "0"}, {"links", ""}}));
            EXPECT_TRUE(ChatShows({l.label, std::string("青锋:") + l.line})) << Text("Win_GetText('UI.gameui.chat.lines', 405, Win_GetValue('UI.gameui.chat.lines', 32) - 1)");
        }
        PickChatGoal("老周", true);
        if (HasFatalFailure()) return;
        const RequestFieldList sent = SendChatInput("在哪");
        EXPECT_EQ(sent, (RequestFieldList{{"meta", "CltChat"}, {"kind", "0x3"}, {"name", "老周"}, {"text", "在哪"}, {"style", "0x0"},
                                          {"reserved[31]", ChatReserved()}, {"autoReply", "0x0"}, {"linkLength", "0"}, {"links", ""}}));
        EXPECT_TRUE(ChatShows({"【密聊】", "老周", "收到：在哪"})) << Text("Win_GetText('UI.gameui.chat.lines', 405, Win_GetValue('UI.gameui.chat.lines', 32) - 1)");
        // The window's newest lines: the team's, the family's and 老周's.
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_chat_lines", 60, &why, [this] { client_.MouseTo(1000, 300); }, "508x110+10+412")) << why;
        EndsClean();
    }
    // An item of the bag Ctrl-clicked into the chat input goes out as a link
    // with the item's data; the line comes back with it, and a right click
    // on the link in the chat window shows the item's tip.
    void AnItemLinkedInTheChatShowsTheItem() {
        EnterTown();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.bar.bagbtn");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.bag"); }, 30)) << client_.Log();
        const std::string name = Text("GetTooltip(1, 0, 0, 0).name");
        const auto [sx, sy] = Middle("UI.gameui.bag.s0_0");
        client_.MouseTo(sx, sy);
        ASSERT_TRUE(yxtest::Shell(client_.DisplayPrefix() + "xdotool keydown ctrl click 1 keyup ctrl"));
        ASSERT_TRUE(Until([this] { return Run("string.find(Win_GetText('UI.gameui.chatinput'), '/[1,0]', 1, true) and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.chatinput')");
        ClickOn("UI.gameui.bar.bagbtn");
        const RequestFieldList sent = SendChatInput("便宜卖");
        // Nearby (kind 0): the link's token numbered 0 of the link block,
        // which holds one entry (the item 3001, an ordinary item: 34 bytes).
        ASSERT_EQ(sent.size(), 8u) << ::testing::PrintToString(sent);
        EXPECT_EQ(RequestFieldList(sent.begin(), sent.begin() + 7),
                  (RequestFieldList{{"meta", "CltChat"}, {"kind", "0x0"}, {"text", "/[41,0]便宜卖"}, {"style", "0x0"},
                                    {"reserved[31]", ChatReserved()}, {"autoReply", "0x0"}, {"linkLength", "56"}}));
        EXPECT_EQ(sent[7].first, "links[56]");
        // {length 56, 100132, one entry {item 3001, ...}}, as the echo prints bytes.
        const std::string head = "0x38[8] 0x0 0x0 0x0 0x24[$] 0x87 0x1 0x0 0x1 0xb9 0xb 0x0 0x0 ";
        EXPECT_EQ(sent[7].second.substr(0, head.size()), head) << sent[7].second;
        // Back in the chat window as a link to the received item, which the
        // link store names.
        EXPECT_TRUE(ChatShows({"【附近】", "/[41,", "便宜卖"}));
        const int link = Run("(function() local n = Win_GetValue('UI.gameui.chat.lines', 32) local line = Win_GetText('UI.gameui.chat.lines', 405, n - 1) "
                             "local _, _, id = string.find(line, '/%[41,(%d+)%]') return tonumber(id) or -1 end)()");
        ASSERT_GE(link, 100) << Text("Win_GetText('UI.gameui.chat.lines', 405, Win_GetValue('UI.gameui.chat.lines', 32) - 1)");
        EXPECT_EQ(Text("GetTooltip(41, " + std::to_string(link) + ", 0, 0).name"), name);
        // A right click on the link (the line under the mail's reminder): its
        // tip at the pointer.
        client_.MouseTo(125, 449);
        yxtest::Shell(client_.DisplayPrefix() + "xdotool click 3");
        EXPECT_TRUE(Until([&] {
            return Run("(GameUiLast.OnItemLinkTip and GameUiLast.OnItemLinkTip[1] == 41 and GameUiLast.OnItemLinkTip[2] == " + std::to_string(link) +
                       " and Win_IsVisible('UI.gameui.tooltip')) and 1 or 0") == 1;
        }, 30)) << Text("GameUiLast.OnItemLinkTip and GameUiLast.OnItemLinkTip[1]");
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_chat_link_tip", 60, &why, {}, "282x118+120+323")) << why;
        EndsClean();
    }
    // The wolf east of the character felled three times: each gives him 50
    // experience (the bar and its number move) and counts towards the
    // swordsman's trial, whose tracker reads 1/3, 2/3; the third finishes it.
    void TheWolvesGiveExperienceAndTheTrialsProgress() {
        EnterTown();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Until([this] { return Run("(GetMainPlayerInfo().EXP == 0 and GetMainPlayerInfo().EXPUP == 1000) and 1 or 0") == 1; }))
            << client_.Log();
        EXPECT_EQ(Run("Win_GetText('UI.gameui.selfhead.exp.text') == '经验 0%' and 1 or 0"), 1) << Text("Win_GetText('UI.gameui.selfhead.exp.text')");
        // The wolf stands 300 pixels east on the character's row; once he
        // has felled it he stands beside its place, where it comes back.
        const std::pair<int, int> at[] = {{812, 365}, {557, 378}, {557, 378}};
        // The wolves the server has shown (message 4 kind 2), so far.
        auto wolvesShown = [this] {
            const std::vector<std::string> sent = server_.List("sent");
            return std::count(sent.begin(), sent.end(), std::string("4 kind=2"));
        };
        auto shown = wolvesShown();
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            const std::string felled = std::to_string(n);
            // After a kill, the wolf is back at its place first.
            if (n > 1) {
                ASSERT_TRUE(Until([&] { return wolvesShown() > shown; }, 60)) << ::testing::PrintToString(server_.List("sent"));
                shown = wolvesShown();
                ASSERT_TRUE(Until([this] { return Run("GetActorTypeByName('灰狼') == 2 and 1 or 0") == 1; })) << client_.Log();
            }
            const size_t echoed = server_.Echo().size();
            ASSERT_TRUE(client_.HoldClock(true)) << client_.Log();
            client_.Click(at[n - 1].first, at[n - 1].second);
            UntilTheWalkOrBlowLeaves(echoed);
            ASSERT_TRUE(client_.HoldClock(false)) << client_.Log();
            EXPECT_TRUE(Until([&] { return Run("GetMainPlayerInfo().EXP == " + std::to_string(50 * n) + " and 1 or 0") == 1; }))
                << Text("GetMainPlayerInfo().EXP") << ::testing::PrintToString(server_.Echo());
            EXPECT_TRUE(Until([&] {
                return Run("Win_GetText('UI.gameui.selfhead.exp.text') == '经验 " + std::to_string(5 * n) + "%' and 1 or 0") == 1;
            }, 30)) << Text("Win_GetText('UI.gameui.selfhead.exp.text')");
            if (n < 3) {
                EXPECT_TRUE(Until([&] {
                    return Run("(Win_IsVisible('UI.gameui.tasks') and string.find(Win_GetText('UI.gameui.tasks.tracker'), '灰狼" + felled +
                               "/3个', 1, true)) and 1 or 0") == 1;
                }, 30)) << Text("Win_GetText('UI.gameui.tasks.tracker')");
                if (n == 1) {
                    std::string why;
                    EXPECT_TRUE(client_.MatchesGolden("town_wolf_progress", 60, &why, [this] { client_.MouseTo(1000, 700); }, "310x330+8+70")) << why;
                }
            }
        }
        // The third: off the accepted list, on the finished one.
        EXPECT_TRUE(Until([this] { return Run("(TaskFindByName(1, '剑客试炼') < 0 and (TaskFindByName(2, '剑客试炼') >= 0 or TaskFindByName(3, '剑客试炼') >= 0)) and 1 or 0") == 1; }, 30))
            << client_.Log();
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden("town_exp_bar", 60, &why, [this] { client_.MouseTo(1000, 700); }, "300x66+250+4")) << why;
        EndsClean();
    }
    // ---- the bag and the bar ----
    // The first request of that kind (and sub-code, when given) the server
    // echoed after its first `echoed` lines, field by field (empty when none
    // came in time).
    RequestFieldList EchoedRequest(size_t echoed, const std::string& meta, const std::string& sub = "") {
        RequestFieldList found;
        Until([&] {
            const std::vector<std::string> echo = server_.Echo();
            for (size_t i = echoed; i < echo.size(); ++i) {
                const RequestFieldList f = ParseRequestLine(echo[i]);
                if (f.empty() || f[0].second != meta) continue;
                if (!sub.empty() && !(f.size() > 1 && f[1].first == "sub" && f[1].second == sub)) continue;
                found = f;
                return true;
            }
            return false;
        }, 30);
        return found;
    }
    // Moves the pointer there and waits until the client has seen it there.
    void PointerTo(int x, int y) {
        client_.MouseTo(x, y);
        Until([&] { return Run("(function() local c = Win_GetCursorInfo() return c.x * 10000 + c.y end)()") == x * 10000 + y; }, 30);
    }
    void DoubleClickOn(const std::string& path) {
        const auto [x, y] = Middle(path);
        PointerTo(x, y);
        yxtest::Shell(client_.DisplayPrefix() + "xdotool click --repeat 2 --delay 80 1");
        PointerTo(x + 1, y);
        PointerTo(x, y);
    }
    // An item taken up with a click on its cell (it follows the pointer)
    // and put down with a click on another.
    void DragOnto(const std::string& from, const std::string& to) {
        const auto [x1, y1] = Middle(from);
        const auto [x2, y2] = Middle(to);
        PointerTo(x1, y1);
        client_.Click(x1, y1);
        Until([this] { return Run("Win_GetDragInfo().type ~= -1 and 1 or 0") == 1; }, 30);
        PointerTo(x2, y2);
        client_.Click(x2, y2);
        Until([this] { return Run("Win_GetDragInfo().type == -1 and 1 or 0") == 1; }, 30);
    }
    // Whether the tip of a container's slot names the item (an empty slot has none).
    std::string Holds(int container, int slot, const std::string& name) {
        return "string.find((GetTooltip(" + std::to_string(container) + ", " + std::to_string(slot) + ", 0, 0) or {}).desc or '', '" +
               name + "', 1, true)";
    }
    std::string Empty(int container, int slot) {
        return "((GetTooltip(" + std::to_string(container) + ", " + std::to_string(slot) + ", 0, 0) or {}).desc or '') == ''";
    }
    // The pointer kept above the panels the bag and the bar open.
    void KitShot(const std::string& golden, const std::string& crop) {
        std::string why;
        EXPECT_TRUE(client_.MatchesGolden(golden, 60, &why, [this] { client_.MouseTo(1000, 20); }, crop)) << golden << ": " << why;
    }
    // The bronze sword of bag 3 put on by a double click: the wooden sword
    // it replaces goes to its bag slot; a double click on the worn sword
    // takes it off into the first empty slot; the wooden sword dragged onto
    // the weapon's slot is worn again.
    void TheSwordIsWornAndTakenOff() {
        EnterTown();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.bar.bagbtn");
        ClickOn("UI.gameui.bar.equipbtn");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.bag") && Shown("UI.gameui.equip"); }, 30)) << client_.Log();
        ASSERT_EQ(Run("(" + Holds(3, 0, "青铜剑") + " and " + Holds(5, 3, "木剑") + " and " + Empty(3, 1) + " and GetNumUsedSlot(5) == 6) and 1 or 0"), 1);

        size_t echoed = server_.Echo().size();
        DoubleClickOn("UI.gameui.bag.s2_0");
        // Sub 3: bag slot 0 onto the weapon's slot (3) of the first set.
        EXPECT_EQ(EchoedRequest(echoed, "Clt23", "0x3"),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x3"}, {"a", "0x0"}, {"b", "0x3"}, {"c", "0x0"}}))
            << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(Until([this] { return Run("(" + Holds(5, 3, "青铜剑") + " and " + Holds(3, 0, "木剑") + ") and 1 or 0") == 1; }, 30))
            << Text("GetTooltip(5, 3, 0, 0).desc");
        KitShot("town_sword_worn", "244x192+380+160");
        KitShot("town_sword_worn_bag", "404x192+620+400");

        echoed = server_.Echo().size();
        DoubleClickOn("UI.gameui.equip.s0_3");
        // Sub 4: into bag 3's first empty slot (1), from the weapon's slot, first set.
        EXPECT_EQ(EchoedRequest(echoed, "Clt23", "0x4"),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x4"}, {"a", "0x1"}, {"b", "0x3"}, {"c", "0x0"}}))
            << ::testing::PrintToString(server_.Echo());
        // The weapon's slot emptied (five pieces worn of six).
        EXPECT_TRUE(Until([this] { return Run("(GetNumUsedSlot(5) == 5 and " + Holds(3, 1, "青铜剑") + " and " + Holds(3, 0, "木剑") + ") and 1 or 0") == 1; }, 30))
            << Text("tostring((GetTooltip(5, 3, 0, 0) or {}).desc) .. '|' .. tostring((GetTooltip(3, 1, 0, 0) or {}).desc) .. '|' .. tostring((GetTooltip(3, 0, 0, 0) or {}).desc)")
            << ::testing::PrintToString(server_.List("sent"));
        KitShot("town_sword_taken_off", "244x192+380+160");
        KitShot("town_sword_taken_off_bag", "404x192+620+400");

        echoed = server_.Echo().size();
        DragOnto("UI.gameui.bag.s2_0", "UI.gameui.equip.s0_3");
        EXPECT_EQ(EchoedRequest(echoed, "Clt23", "0x3"),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x3"}, {"a", "0x0"}, {"b", "0x3"}, {"c", "0x0"}}))
            << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(Until([this] { return Run("(" + Holds(5, 3, "木剑") + " and " + Empty(3, 0) + " and GetNumUsedSlot(5) == 6) and 1 or 0") == 1; }, 30))
            << Text("GetTooltip(5, 3, 0, 0).desc");
        EndsClean();
    }
    // A stack of 神秘卷轴 dragged to an empty slot moves there; the 小还丹
    // stack dragged onto another empty slot asks how many, and five go.
    void ItemsMoveAndSplitInTheBag() {
        EnterTown();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.bar.bagbtn");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.bag"); }, 30)) << client_.Log();
        ASSERT_EQ(Run("(" + Holds(1, 3, "神秘卷轴") + " and " + Empty(1, 6) + " and " + Empty(1, 8) + ") and 1 or 0"), 1);

        size_t echoed = server_.Echo().size();
        DragOnto("UI.gameui.bag.s0_3", "UI.gameui.bag.s0_6");
        // Sub 7: bag 1, from slot 3 to slot 6, the one scroll.
        EXPECT_EQ(EchoedRequest(echoed, "Clt23", "0x7"),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x7"}, {"code", "0x1"}, {"source", "0x3"}, {"target", "0x6"}, {"amount", "1"}}))
            << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(Until([this] { return Run("(" + Holds(1, 6, "神秘卷轴") + " and " + Empty(1, 3) + ") and 1 or 0") == 1; }, 30))
            << Text("tostring((GetTooltip(1, 6, 0, 0) or {}).desc)");

        echoed = server_.Echo().size();
        DragOnto("UI.gameui.bag.s0_0", "UI.gameui.bag.s0_8");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.countask"); }, 30)) << client_.Log();
        DoubleClickOn("UI.gameui.countask.amount");
        ASSERT_TRUE(client_.TypeBytes("5"));
        EXPECT_TRUE(Until([this] { return Run("Win_GetText('UI.gameui.countask.amount') == '5' and 1 or 0") == 1; }, 30))
            << Text("Win_GetText('UI.gameui.countask.amount')");
        ClickOn("UI.gameui.countask.ok");
        EXPECT_EQ(EchoedRequest(echoed, "Clt23", "0x7"),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x7"}, {"code", "0x1"}, {"source", "0x0"}, {"target", "0x8"}, {"amount", "5"}}))
            << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(Until([this] { return Run("(" + Holds(1, 8, "小还丹") + " and " + Holds(1, 0, "小还丹") + ") and 1 or 0") == 1; }, 30))
            << Text("tostring((GetTooltip(1, 8, 0, 0) or {}).desc)");
        // 293 left where they were, 5 in the new slot, the scroll in its slot.
        KitShot("town_bag_split", "404x120+620+400");
        EndsClean();
    }
    // 大还丹 dragged onto the shortcut bar stays there; a double click on
    // the bar uses it on the character: one fewer, his life up from 480 to
    // the full 500, the potion cooling down on the bar and in the bag. Once
    // cooled, a double click in the bag uses another.
    void APotionFromTheBarHeals() {
        EnterTown();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.bar.bagbtn");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.bag"); }, 30)) << client_.Log();
        ASSERT_TRUE(Until([this] { return Run("GetMainPlayerInfo().CURHP == 480 and 1 or 0") == 1; }, 30));
        ASSERT_EQ(Run("GetNumUsedSlot(0)"), 0);

        size_t echoed = server_.Echo().size();
        DragOnto("UI.gameui.bag.s0_1", "UI.gameui.bar.s0_1");
        // Sub 5: bar slot 1, bag 1's code, the item.
        EXPECT_EQ(EchoedRequest(echoed, "Clt23", "0x5"),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x5"}, {"slot", "0x1"}, {"code", "0x1"}, {"value", "3002"}}))
            << ::testing::PrintToString(server_.Echo());
        EXPECT_TRUE(Until([this] { return Run("(GetNumUsedSlot(0) == 1 and " + Holds(0, 1, "大还丹") + ") and 1 or 0") == 1; }, 30))
            << Text("tostring((GetTooltip(0, 1, 0, 0) or {}).desc)");
        KitShot("town_bar_potion", "120x38+232+730");

        // Used from the bar on a standing clock, so its cool-down stays drawn.
        echoed = server_.Echo().size();
        ASSERT_TRUE(client_.HoldClock(true)) << client_.Log();
        DoubleClickOn("UI.gameui.bar.s0_1");
        const RequestFieldList use = EchoedRequest(echoed, "Clt23", "0x2");
        ASSERT_GE(use.size(), 5u) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(RequestFieldList(use.begin(), use.begin() + 5),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x2"}, {"code", "0x1"}, {"slot", "0x1"}, {"target", "20001"}}))
            << ::testing::PrintToString(use);
        EXPECT_TRUE(Until([this] {
            return Run("(GetMainPlayerInfo().CURHP == 500 and Win_GetText('UI.gameui.selfhead.hp.text') == '500/500') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.selfhead.hp.text')");
        // 4 left, shaded while they cool, on the bar and in the bag.
        KitShot("town_bar_potion_cooling", "120x38+232+730");
        KitShot("town_bag_potion_cooling", "120x40+624+428");
        ASSERT_TRUE(client_.HoldClock(false)) << client_.Log();

        // Cooled (the shade gone), the bag's own double click uses the next.
        KitShot("town_bag_potion_cooled", "120x40+624+428");
        echoed = server_.Echo().size();
        DoubleClickOn("UI.gameui.bag.s0_1");
        const RequestFieldList again = EchoedRequest(echoed, "Clt23", "0x2");
        ASSERT_GE(again.size(), 5u) << ::testing::PrintToString(server_.Echo());
        EXPECT_EQ(RequestFieldList(again.begin(), again.begin() + 5),
                  (RequestFieldList{{"meta", "Clt23"}, {"sub", "0x2"}, {"code", "0x1"}, {"slot", "0x1"}, {"target", "20001"}}))
            << ::testing::PrintToString(again);
        // 3 left.
        KitShot("town_bag_potion_again", "120x40+624+428");
        EndsClean();
    }
    // Two of the ten free points put on 力量 with its "+" and confirmed:
    // the request names them, and the answer shows 8 left and 力量 changed.
    void PointsSpentOnTheCharacterPage() {
        EnterTown();
        if (HasFatalFailure()) return;
        ClickOn("UI.gameui.pagebar.character");
        ASSERT_TRUE(Until([this] { return Shown("UI.gameui.character"); }, 30)) << client_.Log();
        EXPECT_TRUE(Until([this] {
            return Run("(Win_GetText('UI.gameui.character.points') == '剩余点数 10' and Win_GetText('UI.gameui.character.vSTR') ~= '') and 1 or 0") == 1;
        }, 30)) << Text("Win_GetText('UI.gameui.character.points')");
        const int str = std::atoi(Text("Win_GetText('UI.gameui.character.vSTR')").c_str());
        const std::string shows = "Win_GetText('UI.gameui.character.vSTR') == '";
        ClickOn("UI.gameui.character.pSTR");
        EXPECT_TRUE(Until([&] { return Run("(" + shows + std::to_string(str + 1) + "') and 1 or 0") == 1; }, 30))
            << str << " " << Text("Win_GetText('UI.gameui.character.vSTR')");
        ClickOn("UI.gameui.character.pSTR");
        EXPECT_TRUE(Until([&] { return Run("(" + shows + std::to_string(str + 2) + "' and Win_GetText('UI.gameui.character.points') == '剩余点数 8') and 1 or 0") == 1; }, 30));
        const size_t echoed = server_.Echo().size();
        ClickOn("UI.gameui.character.ok");
        const RequestFieldList points = EchoedRequest(echoed, "CltUsePoints");
        EXPECT_EQ(points, (RequestFieldList{{"meta", "CltUsePoints"}, {"count", "1"}, {"type", "1"}, {"points", "2"}}))
            << ::testing::PrintToString(server_.Echo());
        // The preview is gone with the confirmation: what shows is the server's,
        // the demo world's 力量 (10) with the two points.
        EXPECT_EQ(str, 10);
        EXPECT_TRUE(Until([&] {
            return Run("(Win_GetText('UI.gameui.character.points') == '剩余点数 8' and "
                       "Win_GetText('UI.gameui.character.vSTR') == '" + std::to_string(str + 2) + "') and 1 or 0") == 1;
        }, 30)) << str << " " << Text("Win_GetText('UI.gameui.character.points') .. ' ' .. Win_GetText('UI.gameui.character.vSTR')");
        KitShot("town_points_spent", "180x170+24+156");
        EndsClean();
    }
    // The task mark over the hunter is an effect that bobs, so no picture
    // matches it every time: its yellow is counted in the region above him.
    bool HunterMarkShown() {
        const std::string shot = (client_.folder() / "hunter_mark.png").string();
        const std::string grab = client_.DisplayPrefix() + "timeout 30 import -silent -window " + client_.window() + " '" +
                                 shot + "' 2>/dev/null";
        const std::string yellow = "convert '" + shot +
                                   "' -crop 40x90+612+110 +repage -fuzz 6% -fill white -opaque '#E0C820' -fill black "
                                   "+opaque white -format '%[fx:round(mean*w*h)]' info:";
        return Until([&] { return yxtest::Shell(grab + " && test \"$(" + yellow + ")\" -ge 30"); }, 60);
    }
    // Waits until the server has echoed a walk or a blow after the first
    // `echoed` lines.
    void UntilTheWalkOrBlowLeaves(size_t echoed) {
        Until([&] {
            const std::vector<std::string> echo = server_.Echo();
            for (size_t i = echoed; i < echo.size(); ++i)
                if (echo[i].rfind("[CltMove]: ", 0) == 0 || echo[i].rfind("[CltSkillRelease]: ", 0) == 0) return true;
            return false;
        });
    }
    // Polls a condition; the long guard only stops a hung run.
    bool Until(const std::function<bool()>& done, int guardSeconds = 180) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end || !client_.Running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
};

// The same town on a slow server (town-late.scn): the townspeople come two
// seconds late and the server's "town-shown" mark never comes. Each step
// waits for what the client knows, so the cases pass all the same.
class DemoTownLate : public DemoTown {
protected:
    DemoTownLate() { serverArgs_ = "--scenario town-late"; }
};

// In the town, Print Screen saves the frame as a JPEG under snapshot\ and
// says so. Logging out to the character page leaves nothing of the town
// beneath the page, and the character enters again into the same town,
// where the real-name notice of the first stay is no longer raised and the
// mails kept on this machine are back.
TEST_F(AgentRoad, PrintScreenThenLogOutToTheCharacterPageAndBackIn) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    ExpectPage("page_town");

    ASSERT_TRUE(yxtest::Shell(client_.DisplayPrefix() + "xdotool key --window " + client_.window() + " Print"));
    ASSERT_TRUE(client_.WaitForLog("screenshot: snapshot\\", 60)) << client_.Log();
    bool jpeg = false;
    for (const auto& e : fs::recursive_directory_iterator(client_.folder() / "snapshot"))
        if (e.path().extension() == ".jpg") {
            const std::string bytes = yxtest::ReadFile(e.path());
            jpeg = bytes.size() > 1000 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
        }
    EXPECT_TRUE(jpeg) << "no JPEG under snapshot/";

    // The server says the account lacks its real-name check: the flag rises.
    EXPECT_EQ(Run("GetRealnameauthIsShow()"), 0);
    ASSERT_EQ(server_.Control("send 1115 flag=1 address=https://127.0.0.1/realname", false), "ok\n");
    bool raised = false;
    for (int i = 0; i < 600 && !(raised = Run("GetRealnameauthIsShow()") == 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(raised) << client_.Log();
    EXPECT_EQ(Run("(Win_ShowWidget('UI.gameui.realname', false) or 0) + 1"), 1);

    // A timed lock's answer leaves a mail kept on this machine: saved with
    // the role on the way out, it is in the mailbox again on the way in.
    const char* const keptMails = "(function() local n, _, s = GetNumMail() return n - s end)()";
    ASSERT_EQ(server_.Control("send 90 sub=4 data.timedLock.result=1 data.timedLock.code=3 data.timedLock.place=3", false),
              "ok\n");
    int kept = 0;
    for (int i = 0; i < 600 && (kept = Run(keptMails)) < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(kept, 1) << client_.Log();

    EXPECT_EQ(Run("(Quit(3) or 0) + 1"), 1);
    ASSERT_TRUE(client_.WaitForLog("leaving the world: actorsel", 60)) << client_.Log();
    // The very page of the way in: nothing of the town lies beneath it.
    ExpectPage("page_actorsel", "1024x728+0+0", kFirstFigure);

    ASSERT_TRUE(Drive("actor")) << client_.Log();
    ASSERT_TRUE(WaitForCount("loadmap: ", 2, 120)) << client_.Log();
    // The same town as the first time. Left out: the chat window, opened by
    // the screenshot's line (its folder and time change with every run), and
    // the mail button below it, which says 新邮件 for the kept mail that came
    // back.
    ExpectPage("page_town", "1024x728+0+0", "0,400 530,700");
    EXPECT_EQ(Run("GetRealnameauthIsShow()"), 0) << "the notice belonged to the stay that ended";
    EXPECT_EQ(Run(keptMails), kept) << "the kept mails came back with the role";
    EXPECT_EQ(client_.Log().find("failed to load map"), std::string::npos) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// Leaving the world as a player does, by the pages' buttons: the world
// settings' 返回角色选择 logs out to the character page, whose 返回 goes on
// to the zone page; the road in again reaches the same town, and the
// settings' 返回选区 leaves for the zone page straight from the world.
TEST_F(AgentRoad, TheSettingsAndTheCharacterPageLeaveTheWorldAndTheRoadLeadsBackIn) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded' actor wait 'loadmap:' 120 rest")) << client_.Log();
    // 设置 on the bar under the chat, then the leave row at its bottom.
    auto settings = [&] {
        client_.Click(188, 750);
        return Until("Win_IsVisible('UI.gameui.settings')");
    };
    ASSERT_TRUE(settings()) << client_.Log();
    std::string why;
    EXPECT_TRUE(client_.MatchesGolden("page_settings_leave", 60, &why, [this] { Drive("rest"); }, "420x404+200+120")) << why;
    client_.Click(260, 502);
    ASSERT_TRUE(client_.WaitForLog("leaving the world: actorsel", 60)) << client_.Log();
    ASSERT_TRUE(WaitForCount("screen shown: actorsel", 2, 60)) << client_.Log();
    EXPECT_EQ(CountLog("leaving the world: zone"), 0);

    // The character page's 返回: to the zone page, the link to the line let go.
    client_.Click(692, 558);
    ASSERT_TRUE(client_.WaitForLog("leaving the world: zone", 60)) << client_.Log();
    ASSERT_TRUE(Drive("connect")) << client_.Log();
    ASSERT_TRUE(WaitForCount("Login Succeeded", 2, 120)) << client_.Log();
    ASSERT_TRUE(Drive("actor")) << client_.Log();
    ASSERT_TRUE(WaitForCount("loadmap: ", 2, 120)) << client_.Log();

    // 返回选区 from the world.
    ASSERT_TRUE(settings()) << client_.Log();
    client_.Click(360, 502);
    ASSERT_TRUE(WaitForCount("leaving the world: zone", 2, 60)) << client_.Log();
    ASSERT_TRUE(Drive("connect")) << client_.Log();
    ASSERT_TRUE(WaitForCount("Login Succeeded", 3, 120)) << client_.Log();
    ASSERT_TRUE(Drive("actor")) << client_.Log();
    ASSERT_TRUE(WaitForCount("loadmap: ", 3, 120)) << client_.Log();
    EXPECT_EQ(CountLog("leaving the world: actorsel"), 1);
    EXPECT_EQ(client_.Log().find("failed to load map"), std::string::npos) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// The road with the desktop's browser out of reach: pages it would open are
// logged, not opened.
class HeadlessAgentRoad : public AgentRoad {
protected:
    HeadlessAgentRoad() { clientEnv_ = "YX_HEADLESS=1 "; }
};

// Recording as a player does it: the character page's 录像 switch, then the
// way into the world is recorded and the world page shows the recording
// mark; its 保存录像 writes the replay under record\ and takes the mark
// away. The replay player opens that file and plays the way into the town.
// On the way, the character page's 安全中心 and 密保卡 open their pages.
TEST_F(HeadlessAgentRoad, TheRecordingSwitchedOnTheCharacterPageIsSavedFromTheWorldAndPlaysBack) {
    RecordFromTheCharacterPage();
    ASSERT_FALSE(HasFatalFailure());
    client_.Click(332, 644);
    EXPECT_TRUE(client_.WaitForLog("OpenUrl (headless, not opened): http://127.0.0.1/safety/", 30)) << client_.Log();
    client_.Click(692, 644);
    EXPECT_TRUE(client_.WaitForLog("OpenUrl (headless, not opened): http://127.0.0.1/safety/card/", 30)) << client_.Log();
    std::string why;
    EXPECT_TRUE(client_.MatchesGolden("page_actorsel_record", 60, &why, [this] { Drive("rest"); }, "520x160+252+504")) << why;

    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120 rest")) << client_.Log();
    ASSERT_TRUE(Until("IsRecording() == 1 and Win_IsVisible('UI.gameui.recording')")) << client_.Log();
    EXPECT_TRUE(client_.MatchesGolden("page_recording_mark", 60, &why, [this] { Drive("rest"); }, "320x40+0+64")) << why;
    // 保存录像.
    client_.Click(155, 84);
    ASSERT_TRUE(Until("IsRecording() == 0 and not Win_IsVisible('UI.gameui.recording')")) << client_.Log();
    fs::path replay;
    for (int i = 0; i < 600 && replay.empty(); ++i) {
        if (fs::exists(client_.folder() / "record"))
            for (const auto& e : fs::recursive_directory_iterator(client_.folder() / "record"))
                if (e.path().extension() == ".wqp") replay = e.path();
        if (replay.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(replay.empty()) << "no replay under record/\n" << client_.Log();
    const std::string bytes = yxtest::ReadFile(replay);
    ASSERT_GT(bytes.size(), 152u);
    EXPECT_EQ(bytes.compare(0, 4, std::string("\x65\0\0\0", 4)), 0) << "version 101";
    EXPECT_EQ(bytes.compare(24, 4, "4001"), 0) << "the account number";
    EXPECT_EQ(0, client_.Close()) << client_.Log();

    // The replay player opens the file and plays the way into the town.
    ClientRun player;
    player.SetProgram("wqplayer");
    const fs::path copy = player.folder() / "my.wqp";
    fs::copy_file(replay, copy);
    player.Start(copy.string(), "XDG_DATA_HOME='" + (player.folder() / "data").string() + "' XDG_RUNTIME_DIR='" +
                                    player.folder().string() + "'");
    ASSERT_TRUE(player.WaitForLog("replay player: " + copy.string() + " loaded (", 60)) << player.Log() << player.Stderr();
    EXPECT_TRUE(player.WaitForLog("loadmap: ", 180)) << player.Log() << player.Stderr();
    player.Close(60);
}

// 放弃录像 ends the recording the character page's 录像 switch started and
// keeps nothing: the mark goes, and no replay is under record\ while the
// client runs or after it has closed.
TEST_F(AgentRoad, TheRecordingDroppedFromTheWorldLeavesNoReplay) {
    RecordFromTheCharacterPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120 rest")) << client_.Log();
    ASSERT_TRUE(Until("IsRecording() == 1 and Win_IsVisible('UI.gameui.recording')")) << client_.Log();
    // 放弃录像.
    client_.Click(249, 84);
    ASSERT_TRUE(Until("IsRecording() == 0 and not Win_IsVisible('UI.gameui.recording')")) << client_.Log();
    auto replays = [this] {
        int n = 0;
        if (fs::exists(client_.folder() / "record"))
            for (const auto& e : fs::recursive_directory_iterator(client_.folder() / "record"))
                if (e.path().extension() == ".wqp") ++n;
        return n;
    };
    EXPECT_EQ(replays(), 0) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
    EXPECT_EQ(replays(), 0);
}

// In the world the server asks for the security card (message 52 type 8):
// the card dialog shows the cells asked for, and its Cancel closes it.
TEST_F(AgentRoad, TheCardDialogShowsTheCellsAndCancels) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    ASSERT_EQ(server_.Control("send 52 type=8 data.cardAsk.pendingType=5 data.cardAsk.rows=3 data.cardAsk.columns=2 "
                              "data.cardAsk.coords=hex:413143334535",
                              false),
              "ok\n");
    auto shown = [this] { return Run("Win_IsVisible('UI.secucard') and 1 or 0") == 1; };
    bool open = false;
    for (int i = 0; i < 600 && !(open = shown()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(open) << client_.Log();
    EXPECT_EQ(Run("UiText('UI.secucard.coords') == 'A1C3E5' and 1 or 0"), 1);
    // The dialog's Cancel (the panel at 352, 280, the button at 176, 126 in it).
    ASSERT_TRUE(yxtest::Shell(client_.DisplayPrefix() + "xdotool mousemove --window " + client_.window() +
                              " 576 420 sleep 0.15 mousedown 1 sleep 0.15 mouseup 1"));
    bool closed = false;
    for (int i = 0; i < 600 && !(closed = !shown()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(closed) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// The zone asks for the code of its picture before it answers the log-in
// (scenario zone-code): the code box shows with the picture, the typed code
// goes back with the picture's own pair, and the road goes on to the
// character page.
class ZoneCodeRoad : public AgentRoad {
protected:
    ZoneCodeRoad() { serverArgs_ = "--scenario zone-code"; }
};

TEST_F(ZoneCodeRoad, TheTypedCodeGoesBackAndTheLogInGoesOn) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone")) << client_.Log();
    auto shown = [this] { return Run("Win_IsVisible('UI.zonecode') and 1 or 0") == 1; };
    bool open = false;
    for (int i = 0; i < 600 && !(open = shown()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(open) << client_.Log();
    // The box with the zone's picture (the panel only: the page's server
    // line below shows a measured speed).
    ExpectPage("page_zonecode", "320x190+352+100");
    ASSERT_TRUE(Drive("zonecode 4721 wait 'Login Succeeded'")) << client_.Log();
    EXPECT_FALSE(shown());
    ASSERT_EQ(server_.Control("wait zone-code", false, 30000), "ok\n");
    EXPECT_EQ(server_.List("failures"), std::vector<std::string>{});
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}


// Every game server refuses the connection (scenario zone-refused): the
// failure box says it tries again in 15 seconds; the player cancels it, and
// no connection is tried again.
class RefusedZoneRoad : public AgentRoad {
protected:
    RefusedZoneRoad() { serverArgs_ = "--scenario zone-refused"; }
    bool FailureBoxShown() {
        return Run("Win_IsVisible('UI.SysMsgbox') and string.find(Win_GetText('UI.SysMsgbox', 76), '连接游戏服务器/C20失败', 1, "
                   "true) and 1 or 0") == 1;
    }
};

TEST_F(RefusedZoneRoad, CancellingTheFailureBoxStopsTheRetries) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone")) << client_.Log();
    // Only failed connects are logged ("vnet_connect: <address> failed").
    ASSERT_TRUE(WaitForCount("vnet_connect: 127.0.0.1:", 1, 120)) << client_.Log();
    bool shown = false;
    for (int i = 0; i < 600 && !(shown = FailureBoxShown()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(shown) << client_.Log();
    const int tried = CountLog("vnet_connect: 127.0.0.1:");
    ASSERT_EQ(tried, 1) << client_.Log();
    // 取消 of the message box.
    client_.Click(572, 433);
    bool gone = false;
    for (int i = 0; i < 100 && !(gone = Run("Win_IsVisible('UI.SysMsgbox') and 1 or 0") == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(gone) << client_.Log();
    // The worker would try again 15 s after its failure; the window watched
    // is longer, and ends early at a second attempt.
    EXPECT_FALSE(WaitForCount("vnet_connect: 127.0.0.1:", tried + 1, 20)) << client_.Log();
    EXPECT_EQ(Run("Win_IsVisible('UI.SysMsgbox') and 1 or 0"), 0) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}
TEST_F(LoginRoad, TitleToTheWorldWithTheTestAccount) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    // The chosen world and line: each world's status, and the line of the
    // choice with its measured network speed.
    ASSERT_TRUE(Drive("pick")) << client_.Log();
    // The line's speed is measured on this computer (under load 127.0.0.1
    // may answer slower than 10 ms), and the line is centred: the whole line
    // is left out of the comparison; LoginPagesTest checks what it says.
    ExpectPage("page_zonesel", "1024x728+0+0", "144,556 880,578");
    ASSERT_TRUE(Drive("connect wait 'Login Succeeded'")) << client_.Log();
    ExpectPage("page_actorsel", "1024x728+0+0", kFirstFigure);
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    // The demo town on the world page. Its water tiles shimmer with the map's
    // clock, so the comparison takes the still ground below them.
    ExpectPage("page_town");
    // Then the player opens the bag and the equipment with the bar's buttons
    // (what run.sh shows): every item draws its own icon, no button lies on
    // another, and nothing the town asked for was missing from the folder
    // (a seam with nothing behind it fails every run, client_support.h).
    ASSERT_TRUE(Drive("panels")) << client_.Log();
    ExpectPage("page_town_bag_equip");
    for (const char* missing : {"can not load", "cannot open the file"})
        for (const std::string& line : client_.LogTexts())
            if (line.find(missing) != std::string::npos) ADD_FAILURE() << line;

    EXPECT_TRUE(client_.LogHasInOrder({"Connect dirserver: tcp://127.0.0.1:", "CmdLogin OK", "Login Succeeded: ",
                                       "loadmap: "}))
        << client_.Log();
    bool town = false;
    for (const std::string& line : client_.LogTexts())
        if (line.rfind("loadmap: ", 0) == 0 && line.find(" ms, mapid: qw0001") != std::string::npos) town = true;
    EXPECT_TRUE(town) << client_.Log();
    EXPECT_EQ(std::string::npos, client_.Log().find("failed to load map")) << client_.Log();
    EXPECT_EQ(std::string::npos, client_.Log().find("se7"));
    // The folder carries its test-account settings.
    EXPECT_EQ(std::string::npos, client_.Log().find("testuin.cfg open error")) << client_.Log();

    // What the server received: the world-list request, the zone log-in
    // (its block carries this machine's key, so only its head is compared)
    // and the choice of the first character; keep-alives come and go with
    // the clock and are left out. Entering the town asks once for the task
    // list; the world's own requests (the player's game variables, the
    // big-avatar setting) come around it.
    std::vector<std::string> echo;
    for (const std::string& line : server_.Echo())
        if (line.find("[CltKeepAlive]") == std::string::npos && line.find("[TimeSync]") == std::string::npos)
            echo.push_back(line);
    ASSERT_GE(echo.size(), 4u) << ::testing::PrintToString(echo);
    int taskLists = 0;
    for (size_t i = 3; i < echo.size(); ++i) {
        if (echo[i] == "[Clt29]: sub=0x0 ") {
            ++taskLists;
            continue;
        }
        EXPECT_TRUE(echo[i].rfind("[Clt28]: sub=0x3 ", 0) == 0 || echo[i].rfind("[Clt90]: sub=0x6 ", 0) == 0) << echo[i];
    }
    EXPECT_EQ(taskLists, 1) << ::testing::PrintToString(echo);
    EXPECT_EQ(echo[0], "[CltWorldListRequest]: version=614  stamp=0 ");
    EXPECT_EQ(echo[1].rfind("[CltZoneLogin]: [LoginBlock]: account=", 0), 0u) << echo[1];
    EXPECT_EQ(echo[2], "[CltCharName]: name=\"青锋\"");

    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// The driver acts on a page only once the client shows it: its log-in,
// started while the title page is still up, types nothing there and waits;
// once the title and the agreement are clicked it logs in on the log-in
// page. (A driver that does not wait has typed into the title page by then.)
TEST_F(LoginRoad, TheDriverActsOnAPageOnlyOnceTheClientShowsIt) {
    bool loggedIn = false;
    std::thread early([&] { loggedIn = Drive("login 4001 se7 wait 'CmdLogin OK' 120"); });
    // Time for a driver that does not wait to act on the title page.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(server_.Echo(), std::vector<std::string>{}) << "nothing logs in from the title page";
    EXPECT_TRUE(Drive("title treaty")) << client_.Log();
    early.join();
    EXPECT_TRUE(loggedIn) << client_.Log();
    // Each page was up before the driver's clicks on it.
    EXPECT_TRUE(client_.LogHasInOrder({"screen shown: titleui", "screen shown: treaty", "screen shown: entry", "CmdLogin OK"}))
        << client_.Log();
    ASSERT_TRUE(Drive("zone actor wait 'loadmap:' 120")) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// The driver's dialog steps wait for their dialog: the lock's password,
// started while the character page is still up, goes into the lock's dialog
// once entering the world has opened it; the refusal's message box is
// answered once it shows. (A driver that does not wait has typed the
// password into the character page by then.)
TEST_F(LoginRoad, TheDriversDialogStepsWaitUntilTheirDialogIsUp) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4002 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    bool verified = false;
    std::thread early([&] { verified = Drive("secu abc124 boxok secu abc123 wait 'secu lock: verified' 120"); });
    // Time for a driver that does not wait to act on the character page.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(client_.Log().find("secu lock: "), std::string::npos) << client_.Log();
    EXPECT_TRUE(Drive("actor")) << client_.Log();
    early.join();
    ASSERT_TRUE(verified) << client_.Log();
    ASSERT_TRUE(Drive("wait 'loadmap:' 120")) << client_.Log();
    EXPECT_TRUE(client_.LogHasInOrder({"window shown: seculock", "secu lock: wrong password", "window shown: SysMsgbox",
                                       "window hidden: SysMsgbox", "secu lock: verified"}))
        << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// A desktop's log-out (SIGTERM) ends a client in the world at once, without
// box 107, through its whole teardown, which saves the account file under
// this log-in's name. SIGINT and SIGHUP do the same: YX_E2E_QUIT_SIGNAL=INT
// or HUP runs the case with that signal instead.
TEST_F(LoginRoad, AQuitSignalInTheWorldEndsThroughTheTeardownAndSaves) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    const char* chosen = std::getenv("YX_E2E_QUIT_SIGNAL");
    const std::string signal = chosen && *chosen ? chosen : "TERM";
    const int number = signal == "INT" ? 2 : signal == "HUP" ? 1 : 15;
    EXPECT_EQ(0, client_.Close(60, signal)) << client_.Log();
    EXPECT_TRUE(client_.LogHasInOrder({"quit signal " + std::to_string(number) + ": the client ends",
                                       "begin gamedata destruction", "GameData destroyed", "begin gamedevice destruction",
                                       "delete inputmgr", "release CLString"}))
        << client_.Log();
    AccountData::Options options;
    options.path = (client_.folder() / "accounts" / "account.dat").string();
    AccountData saved(options);
    EXPECT_EQ(saved.loginName, "4001");
    EXPECT_EQ(saved.treaty, 2);
    bool named = false;
    for (const auto& login : saved.logins) named = named || login->name == "4001";
    EXPECT_TRUE(named) << "no log-in record under the account";
    // The log-in opened its section of the balancing log under the account.
    EXPECT_NE(yxtest::ReadFile(client_.folder() / "skill.log").find("] ID: 4001\n"), std::string::npos);
}

// An account file written by a newer client is not this client's to replace:
// a whole run into the world and out leaves it byte for byte, and says so.
class NewerAccountFile : public LoginRoad {
protected:
    NewerAccountFile() {
        fs::create_directories(client_.folder() / "accounts");
        yxtest::WriteFile(client_.folder() / "accounts" / "account.dat", newer_);
    }
    const std::string newer_ = std::string("\x03\x01\x00\x00", 4) + std::string(100, '\x5A');  // version 259
};

TEST_F(NewerAccountFile, SurvivesAWholeRun) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
    EXPECT_EQ(yxtest::ReadFile(client_.folder() / "accounts" / "account.dat"), newer_);
    EXPECT_NE(client_.Log().find("has a version this client cannot read (version 259); it is kept"), std::string::npos)
        << client_.Log();
    EXPECT_NE(client_.Log().find("account data: not saved, the file found at start is kept"), std::string::npos)
        << client_.Log();
}

// Account 4002 has a property lock of level 2: entering the world opens the
// lock's dialog with its soft keyboard, whose keys show the server's key
// pictures; a wrong password is refused, the right one lets the held enter
// request go, once.
TEST_F(LoginRoad, LockedAccountEntersOnlyAfterThePassword) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4002 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'secu lock: 62 key images'")) << client_.Log();
    // The chosen character's figure beside the list stands (moves on) while
    // the lock asks: its column is left out.
    ExpectPage("page_seculock", "1024x728+0+0", "792,140 888,490");
    ASSERT_TRUE(Drive("secu abc124 wait 'secu lock: wrong password'")) << client_.Log();
    ASSERT_TRUE(Drive("boxok secu abc123 wait 'secu lock: verified'")) << client_.Log();
    int enters = 0;
    for (int i = 0; i < 50 && enters == 0; ++i) {
        for (const std::string& line : server_.Echo()) enters += line.rfind("[CltCharName]", 0) == 0 ? 1 : 0;
        if (enters == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(enters, 1) << ::testing::PrintToString(server_.Echo());
    // The box the key map opened asks as for the server's own question: both
    // passwords come as 23, with the session that key map gave, and the
    // server refused neither for its kind or session.
    int asked = 0;
    for (const std::string& line : server_.Echo()) {
        EXPECT_EQ(line.rfind("[SecuRefused]", 0), std::string::npos) << line;
        if (line.rfind("[CltSecu]", 0) == 0 && line.find("sub=0x17 ") != std::string::npos) ++asked;
    }
    EXPECT_EQ(asked, 2) << ::testing::PrintToString(server_.Echo());
    EXPECT_TRUE(client_.LogHasInOrder({"Login Succeeded: ", "secu lock: 62 key images", "secu lock: wrong password",
                                       "secu lock: verified"}))
        << client_.Log();
    EXPECT_EQ(std::string::npos, client_.Log().find("abc12"));
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// Accounts that are not test accounts sign on through our component and the
// test server's password verifier.
TEST_F(LoginRoad, SignOnWithTheRightPasswordReachesTheCharacterList) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 20001 secret wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    EXPECT_TRUE(client_.LogHasInOrder({"Load SSODLL succeeded", "Init Passkeep SDK Succeed...", "Begin GetGameZone",
                                       "CmdLogin OK", "Login Succeeded: "}))
        << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

TEST_F(LoginRoad, SignOnWithAWrongPasswordShowsTheRefusal) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 20001 guess wait 'sign-on: refused (1)'")) << client_.Log();
    ExpectPage("page_signon_refused");
    EXPECT_EQ(std::string::npos, client_.Log().find("CmdLogin OK"));
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

TEST_F(LoginRoad, SignOnPictureCodeGoesThroughYxAuthReturn) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 20002 secret wait 'verification image 80x28' "
                      "wait 'window shown: verifycode'"))
        << client_.Log();
    // The verifier's picture in the box, above the field for its code.
    std::string why;
    EXPECT_TRUE(client_.MatchesGolden("page_verifycode", 60, &why, [this] { Drive("rest"); }, "320x210+352+240")) << why;
    ASSERT_TRUE(Drive("code X7Q2 wait 'CmdLogin OK'")) << client_.Log();
    EXPECT_TRUE(client_.LogHasInOrder({"sign-on: the verifier asks for the picture's code", "verification image 80x28",
                                       "CmdLogin OK"}))
        << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// The character records of an account file by their chain of names
// ("login/cluster/world/zone/role"), each with its settings block, kept
// mails and block list as bytes; a chain that ends above a character, by
// the names it has, with nothing.
std::map<std::string, std::string> RoleRecords(const fs::path& file) {
    AccountData::Options options;
    // Read as a replay's copy is: nothing is written back.
    options.playback = true;
    const std::string bytes = yxtest::ReadFile(file);
    options.playbackStream.assign(bytes.begin(), bytes.end());
    AccountData saved(options);
    std::map<std::string, std::string> out;
    // A link of the chain below an account without records below it shows
    // as its own key, so a chain of empty names shows wherever it ends. (An
    // account's own record without a cluster holds what the log-in pages
    // keep before an account is named, such as the last advertised version.)
    for (const auto& login : saved.logins) {
        for (const auto& c : login->clusters) {
            if (c->worlds.empty()) out[login->name + "/" + c->name] = "";
            for (const auto& w : c->worlds) {
                if (w->zones.empty()) out[login->name + "/" + c->name + "/" + w->name] = "";
                for (const auto& z : w->zones) {
                    if (z->roles.empty()) out[login->name + "/" + c->name + "/" + w->name + "/" + z->name] = "";
                    for (const auto& r : z->roles) {
                        std::string block(r->settings.begin(), r->settings.end());
                        block += std::to_string(r->mails.size());
                        for (const std::string& name : r->filtered) block += "|" + name;
                        out[login->name + "/" + c->name + "/" + w->name + "/" + z->name + "/" + r->name] = block;
                    }
                }
            }
        }
    }
    return out;
}

std::vector<std::string> Keys(const std::map<std::string, std::string>& records) {
    std::vector<std::string> keys;
    for (const auto& [key, block] : records) keys.push_back(key);
    return keys;
}

// A computer whose client has never run: no account file. (Tests that draw
// the pages in process leave one in the built game folder.)
class FirstAccountFile : public LoginRoad {
protected:
    FirstAccountFile() { fs::remove(client_.folder() / "accounts" / "account.dat"); }
};

// Each character is filed under the cluster, world and zone of the road that
// led to it: the road with the test account keeps 青锋 under 本地测试 and the
// world and line clicked (晨风, 新区), with no chain of empty names; a
// second road that picks 星河's 二区 by its clicks adds that zone's record and
// leaves the first one's as it was.
TEST_F(FirstAccountFile, KeepsEachCharacterUnderTheZoneOfItsRoad) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
    const fs::path file = client_.folder() / "accounts" / "account.dat";
    const std::string first = "4001/本地测试/晨风/新区/青锋", second = "4001/本地测试/星河/二区/青锋";
    const std::map<std::string, std::string> once = RoleRecords(file);
    EXPECT_EQ(Keys(once), std::vector<std::string>{first});

    client_.Start("", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + clientEnv_);
    ASSERT_TRUE(client_.WaitForLog("GameData Init Succeeded", 120)) << client_.Log() << client_.Stderr();
    ASSERT_TRUE(client_.FindWindow()) << "no client window";
    // The other network type (网通), its world 星河 and that world's second line.
    ASSERT_TRUE(Drive("title treaty login 4001 se7 wait 'CmdLogin OK' net 2 world 1 line 2 connect wait 'Login Succeeded'"))
        << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
    const std::map<std::string, std::string> twice = RoleRecords(file);
    EXPECT_EQ(Keys(twice), (std::vector<std::string>{first, second}));
    ASSERT_TRUE(twice.count(first) && once.count(first));
    EXPECT_EQ(twice.at(first), once.at(first)) << "the first zone's record changed";
}

// A directory cluster whose first address refuses connections (the test
// server's svaddr.txt "refusing"), and a second cluster with that address
// only. The log-in tries the refusing address once and then the directory;
// a click on the cluster's row of the zone page tries the directory first;
// a click on the second cluster's row tries its address once, shows box 102
// and logs "connectlost: cmd get game zone", and nothing is tried again until
// the player's next click, on the first cluster's row.
class RefusingDirectoryRoad : public AgentRoad {
protected:
    RefusingDirectoryRoad() { serverArgs_ = "--svaddr refusing"; }
    // The port a server of the test server listens on (ready.txt).
    int Port(const std::string& name) const {
        std::istringstream in(yxtest::ReadFile(client_.folder() / "ready.txt"));
        for (std::string word; in >> word;)
            if (word.rfind(name + "=", 0) == 0) return std::atoi(word.c_str() + name.size() + 1);
        return 0;
    }
    // The addresses tried so far, in order.
    std::vector<std::string> Tried() const {
        std::vector<std::string> tried;
        for (const std::string& line : client_.LogTexts())
            if (line.rfind("Connect dirserver: ", 0) == 0) tried.push_back(line.substr(19));
        return tried;
    }
};

TEST_F(RefusingDirectoryRoad, TheAnsweringAddressGoesFirstAndARefusingClusterSaysSoOnce) {
    const std::string directory = "tcp://127.0.0.1:" + std::to_string(Port("dir"));
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    std::vector<std::string> tried = Tried();
    ASSERT_EQ(tried.size(), 2u) << client_.Log();
    EXPECT_NE(tried[0], directory);
    EXPECT_EQ(tried[1], directory);
    const std::string refusing = tried[0];

    // The chosen row's frame lets the click through to the row.
    ASSERT_TRUE(Drive("cluster 1")) << client_.Log();
    ASSERT_TRUE(WaitForCount("world list: ", 2, 60)) << client_.Log();
    tried = Tried();
    ASSERT_EQ(tried.size(), 3u) << client_.Log();
    EXPECT_EQ(tried[2], directory) << "the address that answered was not tried first";

    // The second cluster has no world list: the page shows no worlds.
    ASSERT_TRUE(Drive("cluster 2")) << client_.Log();
    ASSERT_TRUE(WaitForCount("connectlost: cmd get game zone", 1, 60)) << client_.Log();
    EXPECT_EQ(Run("GetNumServerByType(0) + GetNumServerByType(1)"), 0);
    bool shown = false;
    for (int i = 0; i < 300 && !shown; ++i) {
        shown = Run("Win_IsVisible('UI.SysMsgbox') and string.find(Win_GetText('UI.SysMsgbox', 76), "
                    "'与服务器的连接已断开', 1, true) and 1 or 0") == 1;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shown) << client_.Log();
    // A while for a second round, which must not come.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    tried = Tried();
    ASSERT_EQ(tried.size(), 4u) << client_.Log();
    EXPECT_EQ(tried[3], refusing);
    EXPECT_EQ(CountLog("connectlost: cmd get game zone"), 1);

    // The player's next click: the first cluster's row, whose tries show.
    ASSERT_TRUE(Drive("cluster 1")) << client_.Log();
    ASSERT_TRUE(WaitForCount("world list: ", 3, 60)) << client_.Log();
    tried = Tried();
    ASSERT_GE(tried.size(), 5u) << client_.Log();
    EXPECT_EQ(tried.back(), directory);
    EXPECT_TRUE(client_.LogHasInOrder({"Connect dirserver: " + refusing, "connectlost: cmd get game zone",
                                       "Connect dirserver: " + directory}))
        << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// Under the test clock (a fixed 50 ms a frame from 100,000, far from the
// real clock) the requests after the world entry carry the server's time of
// the demo world (server_time) plus the frames since the character was
// chosen, as the test server receives them.
class TestClockRoad : public AgentRoad {
protected:
    TestClockRoad() { clientEnv_ = "YX_FRAME_STEP_MS=50"; }
};

TEST_F(TestClockRoad, RequestsInTheWorldCarryTheServersTime) {
    constexpr int64_t kServerTime = 1765540800;  // scenarios/demo-world.txt
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
    ASSERT_TRUE(Drive("zone wait 'Login Succeeded'")) << client_.Log();
    const int chosen = Run("GetCurTick()");
    ASSERT_GE(chosen, 100000) << client_.Log();
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    // The map entry asks for the task list (request 29): from there on every
    // request goes out after the server's time came.
    std::vector<int64_t> stamps;
    for (int i = 0; i < 600 && stamps.empty(); ++i) {
        bool entered = false;
        for (const std::string& line : server_.List("stamps")) {
            entered = entered || line.rfind("29 ", 0) == 0;
            if (entered) stamps.push_back(std::atoll(line.c_str() + line.find(' ') + 1));
        }
        if (stamps.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const int now = Run("GetCurTick()");
    ASSERT_FALSE(stamps.empty()) << ::testing::PrintToString(server_.List("stamps"));
    const int64_t elapsed = (now - chosen) / 1000;
    for (const int64_t t : stamps) {
        EXPECT_GE(t, kServerTime - 2) << ::testing::PrintToString(server_.List("stamps"));
        EXPECT_LE(t, kServerTime + elapsed + 2) << ::testing::PrintToString(server_.List("stamps"));
    }
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// Once the character stands in the town, the server shows the townspeople,
// the wolves and the drops of demo-world.txt around it: the player sees the
// NPCs' names, a wolf's bar and another player's drop named in red. The
// crops hold still pictures only (names, a full bar, a lying sword): bodies
// play their stand frames, and the corpse fades out after a few seconds.
TEST_F(DemoTown, TheTownShowsItsPeopleWolvesAndDrops) { TownShowsItsPeopleWolvesAndDrops(); }

// The town answers attacks: a click on the wolf east of the character walks
// up and attacks; each blow is cast and hits (40 of its 120), the third
// fells it, and it is back ten seconds later.
TEST_F(DemoTown, AWolfFallsToThreeBlowsAndComesBack) { WolfFallsToThreeBlowsAndComesBack(); }

TEST_F(DemoTown, ASkillFromTheBarIsCastAndLoggedInSkillLog) { ASkillFromTheBarIsLogged(); }

TEST_F(DemoTown, TheTownAnswersWhatThePlayerDoesInHisFirstMinute) { TownAnswersThePlayer(); }
// The demo's swords, worn pieces, pet, fight team and task hint read true.
TEST_F(DemoTown, TheDemoDataReadsTrue) { TheDemoDataReadsTrue(); }
// The grocer of the welcome mail sells his goods for the character's money.
TEST_F(DemoTown, TheGrocerSellsHisGoods) { TheGrocerSellsHisGoods(); }
// A second player, 路人甲, stands nearby: looked at, invited, traded with
// and sent a flower from the player menu.
TEST_F(DemoTown, TheSecondPlayerIsLookedAtFromThePlayerMenu) { HeIsLookedAt(); }
TEST_F(DemoTown, TheSecondPlayerJoinsTheCharactersTeam) { HeJoinsTheTeam(); }
TEST_F(DemoTown, TheSecondPlayerTradesThreeRoses) { HeTrades(); }
TEST_F(DemoTown, TheSecondPlayerIsSentARoseBack) { HeIsSentARose(); }

TEST_F(DemoTown, TheWelcomeMailIsOpenedAndRead) { TheWelcomeMailIsRead(); }

TEST_F(DemoTown, ThePropertyLockIsSetUpAndLocksAnItem) { TheLockIsSetUp(); }
// Team, family and private lines typed into the chat input come back.
TEST_F(DemoTown, TheTeamFamilyAndFriendLinesComeBack) { TheTeamFamilyAndFriendLinesComeBack(); }
// An item linked into a chat line comes back and shows its tip.
TEST_F(DemoTown, AnItemLinkedInTheChatShowsTheItem) { AnItemLinkedInTheChatShowsTheItem(); }
// Felled wolves give experience and count towards the swordsman's trial.
TEST_F(DemoTown, TheWolvesGiveExperienceAndTheTrialsProgress) { TheWolvesGiveExperienceAndTheTrialsProgress(); }

TEST_F(DemoTown, TheSwordIsWornAndTakenOff) { TheSwordIsWornAndTakenOff(); }

TEST_F(DemoTown, ItemsMoveAndSplitInTheBag) { ItemsMoveAndSplitInTheBag(); }

TEST_F(DemoTown, APotionFromTheBarHeals) { APotionFromTheBarHeals(); }

TEST_F(DemoTown, PointsSpentOnTheCharacterPage) { PointsSpentOnTheCharacterPage(); }

TEST_F(DemoTownLate, TheTownShowsItsPeopleWolvesAndDrops) { TownShowsItsPeopleWolvesAndDrops(); }

TEST_F(DemoTownLate, AWolfFallsToThreeBlowsAndComesBack) { WolfFallsToThreeBlowsAndComesBack(); }

}  // namespace
