// The test server's scenario files: the parser on good and bad lines, every
// shipped scenario loading clean, and a script played against the real
// client (sends, expectations met and missed, marks, holds, a bad line that
// leaves the rest running).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "tests/net/net_fixture.h"
#include "tools/testserver/scenario_fields.h"
#include "tools/testserver/scenario_script.h"

namespace nettest {
namespace {

using Kind = ScenarioStep::Kind;

TEST(ScenarioParse, ReadsSettingsAndStepsInOrder) {
    const Scenario sc = ParseScenario("t", R"(# a comment line
login result 3
login result 0 logSwitch=1   # a comment after a statement
upgrade
zones refuse
page
play
verify frozen
world other-world.txt
answer selectChar off
send zoneChange operation=0 data.wait.seconds=5
entry x=-5 mapName="东门 镇"
raw 33 00ff 10
expect 10 name="青锋" text="一\n二" within 250
expect 3 clockstep 3000
mark in
hold shot
sleep 20
stall
close
zonechange 2 99
check query "sentinel == nil"
check unlike "plain 10x10+0+0"
check click "right 600 280"
check drawn "glow 40x30+500+360"
townspeople
)");
    EXPECT_TRUE(sc.errors.empty()) << sc.errors.front();
    ASSERT_EQ(sc.logins.size(), 2u);
    EXPECT_EQ(sc.Login(0).result, 3);
    EXPECT_EQ(sc.Login(1).fields[0].name, "logSwitch");
    EXPECT_EQ(sc.Login(7).result, 0);  // the last answer repeats
    EXPECT_TRUE(sc.upgrade);
    EXPECT_TRUE(sc.zonesRefuse);
    EXPECT_TRUE(sc.page);
    EXPECT_TRUE(sc.play);
    EXPECT_EQ(sc.verifyStatus, 5);
    EXPECT_EQ(sc.worldFile, "other-world.txt");
    EXPECT_EQ(sc.quietRequests, std::vector<std::string>{"selectChar"});
    const std::vector<Kind> kinds = {Kind::kSend, Kind::kEntry, Kind::kRaw, Kind::kExpect, Kind::kExpect, Kind::kMark,
                                     Kind::kHold, Kind::kSleep, Kind::kStall, Kind::kClose, Kind::kZoneChange, Kind::kCheck,
                                     Kind::kCheck, Kind::kCheck, Kind::kCheck, Kind::kTownspeople};
    ASSERT_EQ(sc.steps.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(sc.steps[i].kind, kinds[i]) << i;
    EXPECT_EQ(sc.steps[0].fields[1].value, "5");
    EXPECT_EQ(sc.steps[1].fields[1].value, "东门 镇");  // quoted: blanks kept
    EXPECT_EQ(sc.steps[2].bytes, (std::vector<uint8_t>{0x00, 0xff, 0x10}));
    EXPECT_EQ(sc.steps[3].fields[1].value, "一\n二");  // a line feed
    EXPECT_EQ(sc.steps[3].ms, 250);
    EXPECT_EQ(sc.steps[4].ms, 10000);  // the default patience
    EXPECT_EQ(sc.steps[3].clockStep, -1);
    EXPECT_EQ(sc.steps[4].clockStep, 3000);
    EXPECT_TRUE(sc.steps[4].fields.empty());
    EXPECT_EQ(sc.steps[10].wait, 2);
    EXPECT_EQ(sc.steps[10].timeout, 99);
    EXPECT_EQ(sc.steps[3].line, 14);
    EXPECT_EQ(sc.steps[11].check, "query");
    EXPECT_EQ(sc.steps[11].what, "sentinel == nil");
    EXPECT_EQ(sc.steps[12].check, "unlike");
    EXPECT_EQ(sc.steps[13].what, "right 600 280");
    EXPECT_EQ(sc.steps[14].check, "drawn");
    EXPECT_EQ(sc.steps[14].what, "glow 40x30+500+360");
    // Nothing but the default: every log-in is accepted.
    EXPECT_EQ(ParseScenario("empty", "").Login(3).result, 0);
}

TEST(ScenarioParse, ClickFormsGiveThePlayersGesture) {
    using Form = ScenarioClick::Form;
    const struct {
        const char* text;
        Form form;
        bool right, ctrl, shift;
        int x, y, x2, y2;
    } good[] = {
        {"left 75 576", Form::kClick, false, false, false, 75, 576, 0, 0},
        {"right 600 280", Form::kClick, true, false, false, 600, 280, 0, 0},
        {"double 10 20", Form::kDouble, false, false, false, 10, 20, 0, 0},
        {"ctrl 10 20", Form::kClick, false, true, false, 10, 20, 0, 0},
        {"ctrl right 10 20", Form::kClick, true, true, false, 10, 20, 0, 0},
        {"shift 5 6", Form::kClick, false, false, true, 5, 6, 0, 0},
        {"shift left 5 6", Form::kClick, false, false, true, 5, 6, 0, 0},
        {"drag 1 2 300 400", Form::kDrag, false, false, false, 1, 2, 300, 400},
        {"hover 988 526", Form::kHover, false, false, false, 988, 526, 0, 0},
        {"type abc123", Form::kType, false, false, false, 0, 0, 0, 0},
        {"key Return", Form::kKey, false, false, false, 0, 0, 0, 0},
        {"key F5", Form::kKey, false, false, false, 0, 0, 0, 0},
        {"key ctrl+V", Form::kKey, false, true, false, 0, 0, 0, 0},
        {"key ctrl+C", Form::kKey, false, true, false, 0, 0, 0, 0},
        {"key shift+Home", Form::kKey, false, false, true, 0, 0, 0, 0},
        {"key ctrl+shift+X", Form::kKey, false, true, true, 0, 0, 0, 0},
        {"key End", Form::kKey, false, false, false, 0, 0, 0, 0},
        {"layout", Form::kLayout, false, false, false, 0, 0, 0, 0},
        {"left 405 380 still", Form::kClick, false, false, false, 405, 380, 0, 0},
        {"double 5 6 still", Form::kDouble, false, false, false, 5, 6, 0, 0},
    };
    for (const auto& g : good) {
        ScenarioClick c;
        std::string why;
        ASSERT_TRUE(ParseScenarioClick(g.text, &c, &why)) << g.text << ": " << why;
        EXPECT_EQ(c.form, g.form) << g.text;
        EXPECT_EQ(c.still, std::string(g.text).find("still") != std::string::npos) << g.text;
        EXPECT_EQ(std::make_tuple(c.right, c.ctrl, c.shift, c.x, c.y, c.x2, c.y2),
                  std::make_tuple(g.right, g.ctrl, g.shift, g.x, g.y, g.x2, g.y2))
            << g.text;
    }
    // A key's name without the held keys.
    for (const auto& [text, key] : std::vector<std::pair<const char*, const char*>>{
             {"key ctrl+V", "V"}, {"key shift+Home", "Home"}, {"key ctrl+shift+X", "X"}, {"key Up", "Up"}}) {
        ScenarioClick c;
        std::string why;
        ASSERT_TRUE(ParseScenarioClick(text, &c, &why)) << text << ": " << why;
        EXPECT_EQ(c.text, key) << text;
    }
    // The typed text is the rest of the line as written, blanks and all.
    for (const char* text : {"abc123", "5000000000", "新族", "two words", " lead"}) {
        ScenarioClick c;
        std::string why;
        ASSERT_TRUE(ParseScenarioClick(std::string("type ") + text, &c, &why)) << text << ": " << why;
        EXPECT_EQ(c.form, Form::kType) << text;
        EXPECT_EQ(c.text, text);
    }
    // Each refused at the parse, with the line, not at the run.
    for (const char* bad : {"middle 1 2", "double 1", "drag 1 2 3", "ctrl double 1 2", "shift drag 1 2 3 4", "left -1 5",
                            "left 1 2 3", "ctrl", "left x 2", "hover 1", "ctrl hover 1 2", "type", "type ", "typed 1 2",
                            "ctrl type a", "layout 1 2", "ctrl layout", "key", "key Enter", "key F13", "key Return Tab", "ctrl key Return",
                            "key V", "key ctrl+v", "key ctrl+", "key alt+V", "key ctrl+ctrl+V", "key ctrl+VV", "key ctrl+V Return",
                            "still", "left 1 still", "drag 1 2 3 4 still", "hover 1 2 still", "ctrl 1 2 still"}) {
        const Scenario sc = ParseScenario("t", std::string("check click \"") + bad + "\"\n");
        ASSERT_EQ(sc.errors.size(), 1u) << bad;
        const std::string& why = sc.errors[0];
        EXPECT_TRUE(why.find("click takes") != std::string::npos || why.find("type takes") != std::string::npos ||
                    why.find("key takes") != std::string::npos)
            << bad << " -> " << why;
        EXPECT_TRUE(sc.steps.empty()) << bad;
    }
}

TEST(ScenarioParse, TypeFormKeepsTheTypedTextWhole) {
    const struct {
        const char* text;
        const char* typed;
    } good[] = {{"type 2", "2"}, {"type abc123", "abc123"}, {"type Shop 1", "Shop 1"}, {"type a#b\\\"c", "a#b\\\"c"}};
    for (const auto& g : good) {
        ScenarioClick c;
        std::string why;
        ASSERT_TRUE(ParseScenarioClick(g.text, &c, &why)) << g.text << ": " << why;
        EXPECT_EQ(c.form, ScenarioClick::Form::kType) << g.text;
        EXPECT_EQ(c.text, g.typed) << g.text;
    }
    // Through a scenario line: the quoted text keeps its blanks and its '#'.
    const Scenario sc = ParseScenario("t", "check click \"type 1 # 2\"\n");
    ASSERT_TRUE(sc.errors.empty()) << ::testing::PrintToString(sc.errors);
    ASSERT_EQ(sc.steps.size(), 1u);
    ScenarioClick c;
    std::string why;
    ASSERT_TRUE(ParseScenarioClick(sc.steps[0].what, &c, &why)) << why;
    EXPECT_EQ(c.text, "1 # 2");
    // Nothing to type, or a held key.
    for (const char* bad : {"type", "ctrl type a", "shift type 1"}) {
        const Scenario s = ParseScenario("t", std::string("check click \"") + bad + "\"\n");
        ASSERT_EQ(s.errors.size(), 1u) << bad;
        EXPECT_TRUE(s.steps.empty()) << bad;
    }
}

TEST(ScenarioParse, BadLinesAreListedAndTheRestStands) {
    const struct {
        const char* line;
        const char* why;
    } bad[] = {
        {"login result x", "bad result"},
        {"check sound 1", "check takes ui, log, once, query, shot, unlike, drawn or click"},
        {"login result 300", "bad result"},
        {"login maybe", "login takes"},
        {"send", "not understood"},
        {"send 10 novalue", "not a field=value"},
        {"raw 33 0g", "bad hex"},
        {"raw 33 abc", "bad hex"},
        {"expect 10 within -1", "bad time"},
        {"expect 3 clockstep soon within 100", "bad clock step"},
        {"expect 3 clockstep -5", "bad clock step"},
        {"mark bad/name", "bad name"},
        {"sleep soon", "bad time"},
        {"world ../../etc/passwd", "bad world file"},
        {"verify maybe", "verify takes"},
        {"zonechange x", "zonechange takes"},
        {"send 10 text=\"unterminated", "unterminated quote"},
        {"dance", "not understood: dance"},
        {"townspeople all", "not understood"},
        {"play hard", "not understood"},
        {"voice dance 6001", "voice peer|call|expect|close|gone"},
        {"voice peer", "voice peer|call|expect|close|gone"},
        {"on chat", "on <request> [field=value...] send <message>"},
        {"on chat send", "on <request> [field=value...] send <message>"},
        {"on send 12 channel=0", "on <request> [field=value...] send <message>"},
        {"on chat kind send 12", "not a field=value: kind"},
        {"on chat send 12 channel", "not a field=value: channel"},
        {"goods 30004 3309", "goods takes <npc id> <item id> <price>"},
        {"goods 30004 3309 -1", "goods takes <npc id> <item id> <price>"},
        {"goods x 3309 10", "goods takes <npc id> <item id> <price>"},
        {"offer 60501 35715", "offer takes <actor id> <item id> <count 1..299>"},
        {"offer 60501 35715 0", "offer takes <actor id> <item id> <count 1..299>"},
        {"offer 60501 35715 300", "offer takes <actor id> <item id> <count 1..299>"},
        {"offer 60501 70000 1", "offer takes <actor id> <item id> <count 1..299>"},
        {"offer -1 35715 3", "offer takes <actor id> <item id> <count 1..299>"},
        {"experience 0 1000", "experience takes <now> <need> <gain>"},
        {"experience 0 0 50", "experience takes <now> <need> <gain>"},
        {"experience -1 1000 50", "experience takes <now> <need> <gain>"},
        {"hunt 401 2001", "hunt takes <task> <monster> <count>"},
        {"hunt 401 2001 0", "hunt takes <task> <monster> <count>"},
        {"hunt 40000 2001 3", "hunt takes <task> <monster> <count>"},
    };
    for (const auto& b : bad) {
        const Scenario sc = ParseScenario("t", std::string("mark before\n") + b.line + "\nmark after\n");
        ASSERT_EQ(sc.errors.size(), 1u) << b.line;
        EXPECT_EQ(sc.errors[0].rfind("line 2: ", 0), 0u) << sc.errors[0];
        EXPECT_NE(sc.errors[0].find(b.why), std::string::npos) << b.line << " -> " << sc.errors[0];
        ASSERT_EQ(sc.steps.size(), 2u) << b.line;
        EXPECT_EQ(sc.steps[1].name, "after");
    }
}

// "on" statements are settings: kept apart from the steps, each with the
// request's fields it waits for and the message's fields it sends.
TEST(ScenarioParse, RepliesAreKeptApartFromTheSteps) {
    const Scenario sc = ParseScenario("t", "mark a\non chat kind=0 send 12 channel=0 data.say.text={data.text.text}\n"
                                           "on dialog send 22 npcId={npc}\nmark b\n");
    EXPECT_TRUE(sc.errors.empty()) << sc.errors.front();
    ASSERT_EQ(sc.steps.size(), 2u);
    ASSERT_EQ(sc.replies.size(), 2u);
    EXPECT_EQ(sc.replies[0].line, 2);
    EXPECT_EQ(sc.replies[0].request, "chat");
    ASSERT_EQ(sc.replies[0].match.size(), 1u);
    EXPECT_EQ(sc.replies[0].match[0].name, "kind");
    EXPECT_EQ(sc.replies[0].message, "12");
    ASSERT_EQ(sc.replies[0].fields.size(), 2u);
    EXPECT_EQ(sc.replies[0].fields[1].value, "{data.text.text}");
    EXPECT_TRUE(sc.replies[1].match.empty());
    EXPECT_EQ(sc.replies[1].fields[0].value, "{npc}");
}

// A townsperson's goods are settings in file order, each with its price.
TEST(ScenarioParse, GoodsAreKeptInTheirShopsOrder) {
    const Scenario sc = ParseScenario("t", "goods 30004 3309 10\nmark a\ngoods 30004 3310 20\ngoods 30002 3001 5\n");
    EXPECT_TRUE(sc.errors.empty()) << sc.errors.front();
    ASSERT_EQ(sc.steps.size(), 1u);
    ASSERT_EQ(sc.goods.size(), 3u);
    EXPECT_EQ(sc.goods[1].npc, 30004);
    EXPECT_EQ(sc.goods[1].itemId, 3310);
    EXPECT_EQ(sc.goods[1].price, 20);
    EXPECT_EQ(sc.goods[2].npc, 30002);
}

// A trading player's offer is a setting: his actor id, the item, its count.
TEST(ScenarioParse, AnOfferIsKeptWithItsPlayer) {
    const Scenario sc = ParseScenario("t", "mark a\noffer 60501 35715 3\n");
    EXPECT_TRUE(sc.errors.empty()) << sc.errors.front();
    ASSERT_EQ(sc.steps.size(), 1u);
    ASSERT_EQ(sc.offers.size(), 1u);
    EXPECT_EQ(sc.offers[0].actor, 60501);
    EXPECT_EQ(sc.offers[0].itemId, 35715);
    EXPECT_EQ(sc.offers[0].count, 3);
}

// The character's experience and the tasks felled monsters count towards
// are settings: the last experience line holds, every hunt is kept.
TEST(ScenarioParse, ExperienceAndHuntsAreSettings) {
    const Scenario sc = ParseScenario("t", "experience 5 90 1\nmark a\nexperience 0 1000 50\nhunt 401 2001 3\nhunt 402 2002 5\n");
    EXPECT_TRUE(sc.errors.empty()) << sc.errors.front();
    ASSERT_EQ(sc.steps.size(), 1u);
    EXPECT_TRUE(sc.experience.set);
    EXPECT_EQ(sc.experience.now, 0);
    EXPECT_EQ(sc.experience.need, 1000);
    EXPECT_EQ(sc.experience.gain, 50);
    ASSERT_EQ(sc.hunts.size(), 2u);
    EXPECT_EQ(sc.hunts[0].task, 401);
    EXPECT_EQ(sc.hunts[0].monster, 2001);
    EXPECT_EQ(sc.hunts[0].count, 3);
    EXPECT_EQ(sc.hunts[1].task, 402);
    EXPECT_FALSE(ParseScenario("t", "mark a\n").experience.set);
}

// The server sends a group's steps up to its mark without waiting for the
// player's clicks: a send, raw or entry step after a click is refused, naming
// its line and the click's, until a mark ends the group.
TEST(ScenarioParse, AStepTheServerSendsMustNotFollowAClickBeforeAMark) {
    const struct {
        const char* text;
        const char* error;  // "" for none
        size_t steps;
    } cases[] = {
        {"send 90 sub=10\ncheck click \"left 1 2\"\nsend 90 sub=11\n",
         "line 3: send after the click of line 2 with no mark between", 2},
        {"send 90 sub=10\ncheck click \"left 1 2\"\ncheck query \"x\"\nraw 44 01\n",
         "line 4: raw after the click of line 2 with no mark between", 3},
        {"check click \"hover 1 2\"\n# a comment\nentry x=5\n", "line 3: entry after the click of line 1", 1},
        {"send 90 sub=10\ncheck click \"left 1 2\"\nmark clicked\nsend 90 sub=11\n", "", 4},
        {"send 90 sub=10\ncheck click \"left 1 2\"\nexpect 90 sub=1\nsleep 5\nforget 90\n", "", 5},
        {"send 90 sub=10\nsend 90 sub=11\ncheck click \"left 1 2\"\n", "", 3},
    };
    for (const auto& c : cases) {
        const Scenario sc = ParseScenario("t", c.text);
        if (*c.error) {
            ASSERT_EQ(sc.errors.size(), 1u) << c.text;
            EXPECT_EQ(sc.errors[0].rfind(c.error, 0), 0u) << sc.errors[0];
            EXPECT_NE(sc.errors[0].find("put a mark before it"), std::string::npos) << sc.errors[0];
        } else {
            EXPECT_TRUE(sc.errors.empty()) << c.text << ::testing::PrintToString(sc.errors);
        }
        EXPECT_EQ(sc.steps.size(), c.steps) << c.text;  // the refused step is left out
    }
}

// The harness's rounds of a group: the checks above each click are asked
// (and held) before the click is made; the final pass asks only those below
// the last click.
TEST(ScenarioParse, TheFinalPassAsksTheChecksBelowTheLastClick) {
    const Scenario sc = ParseScenario("t", R"(send 90 sub=10
check ui OnA
check query "a"
check click "left 1 2"
check query "b"
expect 90 sub=1
check click "left 3 4"
check log "c"
check shot "d 1x1+0+0"
)");
    ASSERT_TRUE(sc.errors.empty()) << sc.errors.front();
    std::vector<const ScenarioStep*> steps;
    for (const ScenarioStep& s : sc.steps) steps.push_back(&s);
    const std::vector<ScenarioCheckRound> rounds = ScenarioCheckRounds(steps);
    const struct {
        const char* click;                // "" for the final pass
        std::vector<std::string> checks;  // their kinds and texts
    } want[] = {
        {"left 1 2", {"ui OnA", "query a"}},
        {"left 3 4", {"query b"}},
        {"", {"log c", "shot d 1x1+0+0"}},
    };
    ASSERT_EQ(rounds.size(), std::size(want));
    for (size_t i = 0; i < rounds.size(); ++i) {
        EXPECT_EQ(rounds[i].click ? rounds[i].click->what : std::string(), want[i].click) << i;
        std::vector<std::string> got;
        for (const ScenarioStep* c : rounds[i].checks) got.push_back(c->check + " " + c->what);
        EXPECT_EQ(got, want[i].checks) << i;
    }
    // A group without clicks is one final pass; one that ends in a click
    // has an empty final pass.
    const std::vector<ScenarioCheckRound> none = ScenarioCheckRounds({steps[1], steps[2]});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].click, nullptr);
    EXPECT_EQ(none[0].checks.size(), 2u);
    const std::vector<ScenarioCheckRound> last = ScenarioCheckRounds({steps[1], steps[3]});
    ASSERT_EQ(last.size(), 2u);
    EXPECT_TRUE(last[1].checks.empty());
}

// Voice statements run beside the steps, on the relay: kept in order with
// their lines and words, never among the zone connection's steps.
TEST(ScenarioParse, VoiceStatementsAreKeptApartFromTheSteps) {
    const Scenario sc = ParseScenario("t", "mark a\nvoice peer 6001 answer 1 tone 500\nvoice close 6001\nmark b\n");
    EXPECT_TRUE(sc.errors.empty());
    ASSERT_EQ(sc.steps.size(), 2u);
    ASSERT_EQ(sc.voice.size(), 2u);
    EXPECT_EQ(sc.voice[0].line, 2);
    EXPECT_EQ(sc.voice[0].words, (std::vector<std::string>{"peer", "6001", "answer", "1", "tone", "500"}));
    EXPECT_EQ(sc.voice[1].line, 3);
    EXPECT_EQ(sc.voice[1].words, (std::vector<std::string>{"close", "6001"}));
}

class ScenarioServerTest : public NetTest {
protected:
    // A scenario folder of the test's own, beside the demo world.
    void WriteScenario(const std::string& name, const std::string& text) {
        const auto folder = dir_.path() / "scenarios";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(yxtest::SourceDir() / "content/testserver/scenarios/demo-world.txt", folder / "demo-world.txt",
                                   std::filesystem::copy_options::overwrite_existing);
        // The file is UTF-8, as the shipped ones; this source's literals are GBK.
        std::ofstream(folder / (name + ".scn")) << platform::GbkToUtf8(text);
        scenarioDir = folder.string();
    }
    // Logs in as 4001 under a scenario, deletes 石头 and chooses 青锋.
    void EnterWorld(const std::string& scenario, std::string* why) {
        StartServer();
        ASSERT_TRUE(server->SetScenario(scenario, why));
        MakeGame();
        ASSERT_NO_FATAL_FAILURE(LogInToCharacterList());
        CmdDeleteChar(2);
        CmdSelectChar(0);
        ASSERT_TRUE(RunUntil([&] { return !mapEntries.empty(); })) << Log();
    }
    std::vector<std::string> Lines(const std::string& reply) {
        std::vector<std::string> out;
        std::istringstream in(reply);
        for (std::string l; std::getline(in, l);)
            if (l != ".") out.push_back(l);
        return out;
    }
};

TEST_F(ScenarioServerTest, EveryShippedScenarioLoadsClean) {
    StartServer();
    int count = 0;
    std::string last;
    for (const auto& e : std::filesystem::directory_iterator(yxtest::SourceDir() / "content/testserver/scenarios")) {
        if (e.path().extension() != ".scn") continue;
        ++count;
        std::string why;
        EXPECT_TRUE(server->SetScenario(e.path().stem().string(), &why)) << e.path();
        EXPECT_EQ(why, "") << e.path();
        last = e.path().stem().string();
    }
    EXPECT_GE(count, 15);
    EXPECT_EQ(server->Failures(), std::vector<std::string>());
    EXPECT_EQ(server->Control("scenario nosuch"), "error no scenario nosuch");
    EXPECT_EQ(server->Control("scenario ../testserver"), "error no scenario ../testserver");
    EXPECT_EQ(server->scenario(), last);  // a refused name keeps the current one
}

TEST_F(ScenarioServerTest, ScriptSendsExpectsAndMarksOnTheZoneConnection) {
    WriteScenario("script", R"(# the character requests, a hold for the test, a text box
expect deleteChar name="石头" within 8000
expect selectChar name="别人" within 8000
mark entered
dance with me
hold shot
send text kind=1 text="脚本 的话"
expect deleteChar within 200
send 10 nosuchfield=1
mark done
)");
    std::string why;
    EnterWorld("script", &why);
    EXPECT_EQ(why, "line 5: not understood: dance");
    ASSERT_TRUE(server->WaitMark("entered", 8000)) << server->ScriptState();
    // Held: nothing after the hold runs until the test lets it go.
    EXPECT_FALSE(server->WaitMark("done", 300));
    EXPECT_EQ(server->ScriptState(), "running 4/7");
    data->ForgetMessageBox();
    EXPECT_EQ(server->Control("release shot"), "ok");
    ASSERT_TRUE(RunUntil([&] { return data->messageBoxCode() == 0; })) << Log();
    EXPECT_EQ(server->Control("wait done 3000"), "ok");
    // The mark is taken before the script counts its last line as run.
    std::string state;
    for (int i = 0; i < 300 && (state = server->Control("state")) != "done 7"; ++i)
        platform::SleepMs(10);
    EXPECT_EQ(state, "done 7");
    EXPECT_EQ(Lines(server->Control("marks")), (std::vector<std::string>{"entered", "done"}));
    EXPECT_EQ(Lines(server->Control("failures")),
              (std::vector<std::string>{"script line 5: not understood: dance", "script line 9: unknown field nosuchfield",
                                        platform::GbkToUtf8("script line 3: expect selectChar: name: got \"青锋\", want \"别人\""),
                                        "script line 8: expect deleteChar: nothing within 200 ms"}));
    // Every message the server sent, by id and, where the record starts with
    // one, its sub-command, code, operation, type or kind.
    // (In order; a directory request repeated under load may add a line.)
    const std::vector<std::string> sent = server->Sent();
    size_t at = 0;
    for (const char* key : {"240 operation=0", "37", "0", "8", "20", "2", "3", "11 kind=0", "10 kind=1"}) {
        while (at < sent.size() && sent[at] != key) ++at;
        EXPECT_LT(at, sent.size()) << key << " in " << ::testing::PrintToString(sent);
        ++at;
    }
}

// "on" answers a request whenever it comes, before and after the steps that
// wait for it, with the request's own values where the reply names them;
// an expect still takes the request. A reply naming what no description
// has is listed and left out.
TEST_F(ScenarioServerTest, RepliesAnswerRequestsWheneverTheyCome) {
    WriteScenario("replies", R"(on deleteChar name="石头" send text kind=1 text="删除了{name}"
on deleteChar name="别人" send text kind=1 text=不该有
on selectChar send text kind=1 text="选了{name}"
on selectChar send text kind=1 text="{player}又选了{name}"
on deleteChar send text kind=1 text={nosuch}
on nosuchrequest send text kind=1
on deleteChar send text nosuchfield=1
expect selectChar name="青锋" within 8000
mark done
)");
    std::string why;
    EnterWorld("replies", &why);
    EXPECT_EQ(why, "line 6: no client request nosuchrequest");
    ASSERT_TRUE(server->WaitMark("done", 8000)) << server->ScriptState();
    // Each matching line answered in file order: the deletion's text with the
    // name it named, both texts of the choice (the client's message boxes), the
// second naming the character the map entry before it entered with.
    auto boxes = [&] {
        std::vector<std::string> texts;
        for (const auto& d : events.dispatched)
            if (d.id == 1125 && d.typed && (d.text1.find("了") != std::string::npos || d.text1 == "不该有"))
                texts.push_back(d.text1);
        return texts;
    };
    ASSERT_TRUE(RunUntil([&] { return boxes().size() >= 3; })) << Log();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"删除了石头", "选了青锋", "青锋又选了青锋"}));
    EXPECT_EQ(Lines(server->Control("failures")),
              (std::vector<std::string>{"replies line 6: no client request nosuchrequest",
                                        "replies line 7: unknown field nosuchfield",
                                        "replies line 5: on deleteChar: the request has no field nosuch"}));
}

// "forget" drops what the client sent that no expect took: the delete
// request the character page sends before the choice is gone for a later
// expect, which then meets nothing.
TEST_F(ScenarioServerTest, ForgetDropsTheRequestsNoExpectTook) {
    WriteScenario("forget", R"(expect selectChar within 8000
forget deleteChar
expect deleteChar within 200
forget nosuchrequest
mark done
)");
    std::string why;
    EnterWorld("forget", &why);
    EXPECT_EQ(why, "line 4: no client request nosuchrequest");
    ASSERT_TRUE(server->WaitMark("done", 8000)) << server->ScriptState();
    EXPECT_EQ(Lines(server->Control("failures")),
              (std::vector<std::string>{"forget line 4: no client request nosuchrequest",
                                        "forget line 3: expect deleteChar: nothing within 200 ms"}));
}

TEST_F(ScenarioServerTest, SentMessagesNameTheirSubOrCode) {
    StartServer();
    std::vector<uint8_t> rec(static_cast<size_t>(ServerMessageMeta(33).RecordSize()), 0);
    rec[0] = 1;
    EXPECT_EQ(ScenarioSentKey(33, rec.data(), static_cast<int>(rec.size())), "33 operation=1");
    EXPECT_EQ(ScenarioSentKey(2, rec.data(), 0), "2");
    EXPECT_EQ(ScenarioMessageId("zoneChange", true), 33);
    EXPECT_EQ(ScenarioMessageId("selectChar", false), 10);
    EXPECT_EQ(ScenarioMessageId("nosuch", true), -1);
    EXPECT_EQ(ScenarioMessageId("65535", true), -1);
}

int AddressOffset(TypeMeta meta) {
    FieldSpot spot;
    return FindFieldSpot(meta, "data.move.address", &spot) ? spot.offset : 0;
}

TEST_F(ScenarioServerTest, FieldsWriteAndCompareThroughTheDescriptions) {
    StartServer();
    TypeMeta meta = ServerMessageMeta(33);
    std::vector<uint8_t> rec(static_cast<size_t>(meta.RecordSize()), 0);
    std::string why;
    ASSERT_TRUE(WriteScenarioField(meta, rec, {"data.wait.seconds", "-2"}, &why)) << why;
    EXPECT_TRUE(MatchScenarioField(meta, rec.data(), static_cast<int>(rec.size()), {"data.wait.seconds", "-2"}, &why)) << why;
    EXPECT_FALSE(MatchScenarioField(meta, rec.data(), static_cast<int>(rec.size()), {"data.wait.seconds", "3"}, &why));
    EXPECT_EQ(why, "data.wait.seconds: got -2, want 3");
    ASSERT_TRUE(WriteScenarioField(meta, rec, {"data.move.address", "127.0.0.1:9"}, &why)) << why;
    EXPECT_TRUE(MatchScenarioField(meta, rec.data(), static_cast<int>(rec.size()), {"data.move.address", "127.0.0.1:9"}, &why));
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.nothing", "1"}, &why));
    EXPECT_EQ(why, "unknown field data.nothing");
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"operation", "x"}, &why));
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.move.address", "hex:" + std::string(200, '0')}, &why));
    // "{clock+N}" in bytes: the client's clock plus N, four bytes little-endian.
    SetScenarioClockSeconds(0x01020304);
    ASSERT_TRUE(WriteScenarioField(meta, rec, {"data.move.address", "hex:aa{clock+16}{clock-4}{clock}bb"}, &why)) << why;
    EXPECT_EQ(std::vector<uint8_t>(rec.begin() + AddressOffset(meta), rec.begin() + AddressOffset(meta) + 14),
              (std::vector<uint8_t>{0xaa, 0x14, 0x03, 0x02, 0x01, 0x00, 0x03, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0xbb}));
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.move.address", "hex:{clock+x}"}, &why));
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.move.address", "hex:{clock+1"}, &why));
    SetScenarioClockSeconds(0);
    // A file's bytes and its length (files under the folder only).
    const std::string file = "scenario_field_file.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write("GIF\0x", 5);
    }
    ASSERT_TRUE(WriteScenarioField(meta, rec, {"data.move.address", "file:" + file}, &why)) << why;
    EXPECT_EQ(std::vector<uint8_t>(rec.begin() + AddressOffset(meta), rec.begin() + AddressOffset(meta) + 5),
              (std::vector<uint8_t>{'G', 'I', 'F', 0, 'x'}));
    ASSERT_TRUE(WriteScenarioField(meta, rec, {"data.wait.seconds", "filesize:" + file}, &why)) << why;
    EXPECT_TRUE(MatchScenarioField(meta, rec.data(), static_cast<int>(rec.size()), {"data.wait.seconds", "5"}, &why)) << why;
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string(4096, 'x');
    }
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.move.address", "file:" + file}, &why));
    EXPECT_EQ(why, file + " does not fit data.move.address");
    std::filesystem::remove(file);
    for (const char* path : {"file:scenario_field_file.bin", "file:/etc/hostname", "file:../x", "filesize:", "file:"}) {
        EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.move.address", path}, &why)) << path;
        EXPECT_NE(why.find("no file"), std::string::npos) << path;
    }
    // The script's check before the send reads no file but still refuses a
    // path out of the folder.
    EXPECT_TRUE(WriteScenarioField(meta, rec, {"data.move.address", "file:scenario_field_file.bin"}, &why, false));
    EXPECT_FALSE(WriteScenarioField(meta, rec, {"data.move.address", "file:../x"}, &why, false));
    // Array elements by index and as lists, kept inside the record.
    TypeMeta entry = ServerMessageMeta(2);
    std::vector<uint8_t> map(static_cast<size_t>(entry.RecordSize()), 0);
    FieldSpot spot;
    ASSERT_TRUE(FindFieldSpot(entry, "bannedItems[1]", &spot));
    EXPECT_EQ(spot.unit, 4);
    EXPECT_FALSE(FindFieldSpot(entry, "bannedItems[99999]", &spot));
    ASSERT_TRUE(WriteScenarioField(entry, map, {"bannedItems", "7,8"}, &why)) << why;
    EXPECT_TRUE(MatchScenarioField(entry, map.data(), static_cast<int>(map.size()), {"bannedItems[1]", "8"}, &why)) << why;
}

}  // namespace
}  // namespace nettest
