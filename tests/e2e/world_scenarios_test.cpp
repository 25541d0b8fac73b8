// The world's server messages as a player meets them: the real client logs
// in to our test server, enters the demo town (qw0001, the world page
// "gameui") and the server then plays each world scenario of
// content/testserver/scenarios. Every send or raw step carries the checks of
// what the client must show for it (a handler of the world page called, a
// log line, a test-agent query, a part of the screen against its golden or
// no longer its golden where something moving is drawn, or changed by the
// group's sends in a still frame; a player's click may come first);
// the scenario's own "expect" lines must be met; and the messages the server
// sent, by (id, sub or code), must be exactly the rows of the in-scope list
// (in-scope.txt beside the scenarios): a row that no scenario reaches fails
// with its name.
//
// With YX_SCENARIO_PROBE=<file> the test instead plays every scenario with a
// stop after each send or raw step and writes what the client showed for it
// (the world page's events by number, the new log lines): the checks a new
// step can assert.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/account_data.h"
#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/gbk.h"
#include "platform/net_socket.h"
#include "tests/e2e/client_support.h"
#include "tests/e2e/server_run.h"
#include "tools/testserver/scenario_fields.h"
#include "tools/testserver/scenario_script.h"

namespace {

namespace fs = std::filesystem;
using yxtest::ClientRun;
using yxtest::ServerRun;

constexpr int kAgentCodecVersion = 614;
// The scenarios in groups that CTest plays side by side, each group with a
// client and a test server of its own; inside a group they are played in
// order: the map entries first (they end back in the town), the actors
// before the changes made to them, the character's pages while the demo pet
// is still in the bag (items gives it away). A group is one suite
// (WorldGroup1 ...), so one CTest case; WorldScenarios.EveryInScope... then
// checks the in-scope list against what all of them sent.
const std::vector<std::vector<const char*>> kGroups = {
    {"world-entry", "actors", "state-changes", "character", "items", "social", "social-lists"},
    {"masters", "hostile", "features", "slots", "items-use", "small-events", "revive"},
    {"teams", "quests", "equip-services", "family", "console", "tooltips"},
    {"marriage", "events", "looks", "famwar", "pets", "status"},
    {"soul-parts", "soul-wear", "mall", "pk-revival", "exchange", "extras"},
    {"arena", "battle", "actions", "rows", "world-pictures", "controls"},
};

fs::path ScenarioDir() { return yxtest::SourceDir() / "content/testserver/scenarios"; }

// The in-scope list: a row a line, "<id>" or "<id> <field>=<n>", then
// optionally "unobserved" (reached, but nothing a player sees shows it yet,
// so no check can assert it) or "unsendable" (its description encodes more
// than a frame carries, so the server cannot send it); '#' starts a comment.
struct Row {
    std::string key;
    std::string marker;
};
std::vector<Row> InScopeRows() {
    std::vector<Row> rows;
    std::istringstream in(yxtest::ReadFile(ScenarioDir() / "in-scope.txt"));
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        Row r;
        r.key = w[0];
        size_t at = 1;
        if (at < w.size() && w[at].find('=') != std::string::npos) r.key += " " + w[at++];
        if (at < w.size()) r.marker = w[at++];
        EXPECT_TRUE(at == w.size() && (r.marker.empty() || r.marker == "unobserved" || r.marker == "unsendable"))
            << "in-scope.txt: " << line;
        rows.push_back(r);
    }
    return rows;
}

// Two picture files show the same pixels (compare answers 0 for the same
// picture, 1 for a different one).
bool SamePicture(const std::string& a, const std::string& b) {
    return yxtest::Shell("compare -metric AE '" + a + "' '" + b + "' null: 2>/dev/null");
}

// The (id, sub or code) a send or raw step sends, as the server notes it.
std::string StepKey(const ScenarioStep& step) {
    if (step.kind == ScenarioStep::Kind::kRaw) {
        char* end = nullptr;
        long id = std::strtol(step.message.c_str(), &end, 10);
        if (*end != '\0') id = ScenarioMessageId(step.message, true);
        return ScenarioSentKey(static_cast<int>(id), step.bytes.data(), static_cast<int>(step.bytes.size()));
    }
    const int id = step.kind == ScenarioStep::Kind::kEntry ? 2 : ScenarioMessageId(step.message, true);
    TypeMeta meta = ServerMessageMeta(id);
    if (!meta) return std::to_string(id);
    std::vector<uint8_t> rec(static_cast<size_t>(meta.RecordSize()), 0);
    std::string why;
    for (const auto& f : step.fields) WriteScenarioField(meta, rec, f, &why);
    return ScenarioSentKey(id, rec.data(), static_cast<int>(rec.size()));
}

// The checks of one send or raw step.
struct StepChecks {
    int line = 0;
    std::string what;  // "send 12 ..." for reports
    std::string key;   // its (id, sub or code)
    std::vector<const ScenarioStep*> checks;
};

// The steps between two marks and their checks.
struct Group {
    std::string mark;  // the mark that ends it ("" for the end of the file)
    std::vector<StepChecks> steps;
};

class WorldScenarios : public ::testing::Test {
protected:
    // The display library the client draws with (devconfig's driver): 0 the
    // 2D one, 1 OpenGL, 2 the Direct3D-shaped one. The accelerated ones are
    // held to the 2D goldens within one step of 5-bit colour.
    virtual int Driver() const { return 0; }
    // Changes to the game folder before the client starts.
    virtual void PrepareFolder() {}
    // The X screen the client's desktop is.
    virtual std::string Screen() const { return "1920x1080x24"; }
    // More of the client's environment ("NAME=value ").
    virtual std::string ExtraEnv() const { return ""; }
    // Whether this case plays at all (a case that only reads records, or
    // plays only what YX_SCENARIOS chooses, starts no client otherwise).
    virtual bool Plays() const { return true; }
    void SetUp() override {
        if (!Plays()) return;
        PrepareFolder();
        if (Driver() != 0) {
            const fs::path config = client_.folder() / "devconfig.txt";
            yxtest::WriteFile(config, std::regex_replace(yxtest::ReadFile(config), std::regex("driver = [0-9]+"),
                                                         "driver = " + std::to_string(Driver())));
            // One 5-bit step is 8 of 255; ImageMagick's fuzz measures the whole colour.
            client_.SetGoldenFuzz("3.2%");
        }
        ASSERT_TRUE(yxtest::Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null"))
            << "Xvfb and xdotool are needed (scripts/bootstrap.sh installs them)";
        ASSERT_TRUE(fs::exists(client_.folder() / "testserver")) << "the game folder has no test server";
        ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
        listener_ = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
        ASSERT_GE(listener_, 0);
        yxtest::WriteFile(client_.folder() / "atptest.cfg",
                          "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(listener_)) + "\r\n");
        ASSERT_TRUE(server_.Start("--http streams")) << yxtest::ReadFile(client_.folder() / "testserver.txt");
        ASSERT_TRUE(client_.UsePrivateDisplay(Screen())) << "no X server of our own";
        client_.Start("", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + ExtraEnv() + client_.ClockHoldEnv());
        ASSERT_GE(vnet_accept(&agent_, listener_, nullptr, 120000), 0) << client_.Log() << client_.Stderr();
        agent_->codecVersion = kAgentCodecVersion;
        ASSERT_TRUE(client_.WaitForLog("GameData Init Succeeded", 120)) << client_.Log() << client_.Stderr();
        ASSERT_TRUE(client_.FindWindow()) << "no client window";
    }
    void TearDown() override {
        if (!Plays()) return;
        vnet_close(&agent_);
        if (listener_ >= 0) platform::CloseSocket(listener_);
        CodecRelease();
    }
    bool Drive(const std::string& steps) {
        return yxtest::Shell(client_.DisplayPrefix() + "'" + (yxtest::SourceDir() / "scripts/drive_road.sh").string() + "' " +
                             client_.window() + " '" + client_.folder().string() + "' " + steps);
    }
    // A snippet run by the client's test agent: its number (GBK text).
    int Query(const std::string& snippet) { return yxtest::AgentQuery(agent_.get(), client_, snippet); }
    // What covers the screen when a group's checks fail: the world page's
    // shown panels, the widget under the pointer and the one holding the
    // mouse (a panel an earlier scenario left open takes clicks and pictures).
    // What the client logged while a failed group was played (the last 40
    // lines): the whole log of a long run is cut where CI shows it.
    std::string GroupLog(size_t logAt) {
        const std::vector<std::string> texts = client_.LogTexts();
        const size_t from = std::max(logAt, texts.size() > 40 ? texts.size() - 40 : size_t{0});
        std::string out = "\n    logged meanwhile:";
        for (size_t k = std::min(from, texts.size()); k < texts.size(); ++k) out += "\n      " + platform::GbkToUtf8(texts[k]);
        return out;
    }
    std::string ScreenState() {
        const fs::path file = client_.folder() / "screen-state.txt";
        std::error_code ec;
        fs::remove(file, ec);
        // Each part is asked apart: one that fails is named, not the whole lost.
        Query("(function() local function try(f, ...) local ok, v = pcall(f, ...) return ok and tostring(v) or ('? ' .. tostring(v)) end "
              "local shown = try(function() local _, kids = Win_GetChildren('UI.gameui') local t = '' "
              "for _, p in ipairs(kids or {}) do if Win_IsVisible(p) then t = t .. ' ' .. p end end return t end) "
              "local f = io.open('" + file.string() + "', 'w') if not f then return 0 end "
              "f:write('shown: ', shown, '; under the pointer: ', try(Win_GetMouseWgtPath), "
              "'; holding the mouse: ', try(Win_GetCapturePath)) f:close() return 1 end)()");
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return in ? "\n    screen: " + text.str() : "\n    screen: not told";
    }
    // "<name> <WxH+X+Y> [away=<x>,<y>] [moving=<x0>,<y0>,<x1>,<y1>]": that
    // part of the client area matches the golden picture world_<name>
    // (YX_UPDATE_GOLDEN=1 makes it). With away the mouse is moved to that
    // point first, so the UI's own cursor, wherever the player's last click
    // left it, is not in the picture. moving leaves out a box of the region
    // (its corners in the region's own pixels) where a figure breathes, or
    // where the chat shows through a see-through panel: what it holds there
    // depends on when the grab falls, which a loaded machine cannot be
    // relied on to meet.
    bool Shot(const std::string& what, std::string* why) {
        std::istringstream words(what);
        std::string name, crop, word;
        words >> name >> crop;
        if (name.empty() || crop.empty()) {
            *why = "a shot takes a name and a region";
            return false;
        }
        std::string mask = ShotMask(name);
        while (words >> word) {
            int x = 0, y = 0, x1 = 0, y1 = 0;
            if (std::sscanf(word.c_str(), "away=%d,%d", &x, &y) == 2) {
                client_.MouseTo(x, y);
                pointer_ = {x, y};
            } else if (mask.empty() && std::sscanf(word.c_str(), "moving=%d,%d,%d,%d", &x, &y, &x1, &y1) == 4) {
                mask = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x1) + "," + std::to_string(y1);
            } else {
                *why = "a shot's options are away=<x>,<y> and moving=<x0>,<y0>,<x1>,<y1>, not " + word;
                return false;
            }
        }
        return client_.MatchesGolden("world_" + name, 1, why, nullptr, crop, mask);
    }
    // The part of a shot (x0,y0 x1,y1 of the region) left out of the
    // comparison: where this display differs from the 2D goldens by design.
    virtual std::string ShotMask(const std::string&) const { return ""; }
    // "<name> <WxH+X+Y>": that part of the client area is no longer the
    // golden picture world_<name>, which a "shot" made before: something is
    // drawn there (an effect that moves in every frame has no golden of its
    // own). The golden is never written here.
    bool Unlike(const std::string& what, std::string* why) {
        std::istringstream words(what);
        std::string name, crop;
        words >> name >> crop;
        const fs::path golden = yxtest::SourceDir() / "tests/e2e/golden" / ("world_" + name + ".png");
        if (name.empty() || crop.empty() || !fs::exists(golden)) {
            *why = "an unlike takes the name of an existing golden and a region";
            return false;
        }
        const std::string shot = (client_.folder() / ("unlike_" + name + ".png")).string();
        if (!client_.Grab(shot, crop)) {
            *why = "no screenshot";
            return false;
        }
        const bool same = SamePicture(shot, golden.string());
        if (same) *why = "the region is still the golden";
        return !same;
    }
    // A group with "drawn" checks is played on a still frame: the client's
    // clock is held before its sends go out (it goes on after the group's
    // checks), and each drawn region is grabbed then, once two grabs a moment
    // apart are the same. (The character page's groups are not held: a hold
    // there left the world's radio never reporting that it plays.)
    static bool Still(const Group& g) {
        for (const StepChecks& s : g.steps)
            for (const ScenarioStep* c : s.checks)
                if (c->check == "drawn") return true;
        return false;
    }
    static constexpr int kMinTries = 40;
    void PrepareStill(const std::string& scenario, const Group& g, std::vector<std::string>* problems) {
        if (!Still(g)) return;
        if (!client_.HoldClock(true)) {
            problems->push_back(scenario + ": the client's clock did not stand before mark " + g.mark);
            return;
        }
        for (const StepChecks& s : g.steps)
            for (const ScenarioStep* c : s.checks) {
                if (c->check != "drawn") continue;
                std::istringstream words(c->what);
                std::string name, crop;
                words >> name >> crop;
                const std::string before = DrawnFile(name, "before"), again = DrawnFile(name, "again");
                bool still = false;
                for (int i = 0; i < 20 && !still; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    if (!client_.Grab(before, crop)) continue;
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    still = client_.Grab(again, crop) && SamePicture(before, again);
                }
                if (!still) {
                    fs::remove(before);
                    problems->push_back(scenario + " line " + std::to_string(c->line) + ": check drawn " + c->what +
                                        ": the region does not stand still with the clock held");
                }
            }
    }
    std::string DrawnFile(const std::string& name, const std::string& when) {
        return (client_.folder() / ("drawn_" + name + "_" + when + ".png")).string();
    }
    // "<name> <WxH+X+Y>": with the clock held, the group's sends changed that
    // part of the client area: it is no longer what it was before them.
    bool Drawn(const std::string& what, std::string* why) {
        std::istringstream words(what);
        std::string name, crop;
        words >> name >> crop;
        const std::string before = DrawnFile(name, "before"), after = DrawnFile(name, "after");
        if (!fs::exists(before)) {
            *why = "no still grab from before the sends";
            return false;
        }
        if (!client_.Grab(after, crop)) {
            *why = "no screenshot";
            return false;
        }
        const bool same = SamePicture(after, before);
        if (same) *why = "the region is as it was before the sends";
        return !same;
    }
    // The player's mouse or keyboard in the client area (a "check click" text; the
    // scenario's parse has refused any other). One xdotool run a gesture, so
    // the two presses of a double click come well inside its interval and a
    // held key is down for the whole click. The pointer rests on the point
    // (the client has seen it there) before the press, and the client has
    // taken the gesture before the next step: on a loaded machine a click
    // otherwise lands before the box it aims at is up, or is read together
    // with the one before.
    void Click(const std::string& what) {
        ScenarioClick c;
        std::string why;
        if (!ParseScenarioClick(what, &c, &why)) return;
        if (c.form == ScenarioClick::Form::kType) {
            Type(c.text);
            return;
        }
        if (c.form == ScenarioClick::Form::kKey) {
            // After the keys typed before it (X events in order); taken before the next step.
            // A letter goes as its key (lower case: "V" would add Shift).
            std::string key = c.text;
            if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
            key = std::string(c.ctrl ? "ctrl+" : "") + (c.shift ? "shift+" : "") + key;
            yxtest::Shell(client_.DisplayPrefix() + "xdotool key --window " + client_.window() + " " + key);
            WaitInputTaken();
            return;
        }
        if (c.form == ScenarioClick::Form::kLayout) {
            // Another keyboard layout (one whose keys differ) and back. The
            // client's toolkit reads the keymap again when the pointer comes
            // back into the window, so it goes out and in after each change.
            const std::string d = client_.DisplayPrefix();
            const std::string outAndIn = d + "xdotool mousemove 1910 1070 sleep 0.2 mousemove --window " + client_.window() + " 1 1";
            WaitInputTaken();
            yxtest::Shell(d + "setxkbmap -layout fr && " + outAndIn + " && " + d + "setxkbmap -layout us && " + outAndIn);
            pointer_ = {1, 1};
            WaitInputTaken();
            return;
        }
        // A press near the last one and soon after it would be read as its
        // second click.
        if (c.form != ScenarioClick::Form::kHover) KeepApartFromLastClick(c.x, c.y);
        PointerTo(c.x, c.y);
        // A hover only moves the pointer; a shot without an away point keeps it there.
        if (c.form == ScenarioClick::Form::kHover) return;
        const std::string key = c.ctrl ? "Control_L" : c.shift ? "Shift_L" : "";
        const std::string b = c.right ? "3" : "1";
        std::string gesture = key.empty() ? "" : " keydown " + key + " sleep 0.1";
        int restX = c.x, restY = c.y;
        if (c.form == ScenarioClick::Form::kDouble) {
            gesture += " click --repeat 2 --delay 80 1";
        } else if (c.form == ScenarioClick::Form::kDrag) {
            // Through a middle point, so the client sees the motion with the button down.
            gesture += " mousedown 1 sleep 0.1 mousemove --window " + client_.window() + " " + std::to_string((c.x + c.x2) / 2) +
                       " " + std::to_string((c.y + c.y2) / 2) + " sleep 0.1 mousemove --window " + client_.window() + " " +
                       std::to_string(c.x2) + " " + std::to_string(c.y2) + " sleep 0.1 mouseup 1";
            restX = c.x2;
            restY = c.y2;
        } else {
            gesture += " mousedown " + b + " sleep 0.1 mouseup " + b;
        }
        if (!key.empty()) gesture += " sleep 0.1 keyup " + key;
        yxtest::Shell(client_.DisplayPrefix() + "xdotool" + gesture);
        pointer_ = {restX, restY};
        // Left alone, the checks after it show that the client took it.
        if (!c.still) WaitInputTaken();
        lastClick_ = {c.x, c.y};
        lastClickTaken_ = std::chrono::steady_clock::now();
    }
    // The window system reads a press within 2 pixels of the last one and
    // inside its double-click interval (500 ms, counted when the client takes
    // each press) as that one's second click.
    void KeepApartFromLastClick(int x, int y) {
        if (std::abs(x - lastClick_.first) > 2 || std::abs(y - lastClick_.second) > 2) return;
        std::this_thread::sleep_until(lastClickTaken_ + std::chrono::milliseconds(700));
    }
    // Where the client's UI last saw the pointer, as x * 10000 + y.
    int PointerSeen() { return Query("(function() local c = Win_GetCursorInfo() return c.x * 10000 + c.y end)()"); }
    // Moves the pointer there and waits until the client has seen it there
    // (the guard only ends a hung run).
    bool PointerTo(int x, int y) {
        client_.MouseTo(x, y);
        pointer_ = {x, y};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (client_.Running() && std::chrono::steady_clock::now() < until) {
            if (PointerSeen() == x * 10000 + y) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The client has taken every press, release and key sent before: the
    // X server hands the client its input in order, so once the client has
    // seen the pointer a pixel off where it rests (and back), it has taken
    // what came before that move.
    void WaitInputTaken() {
        if (pointer_.first < 0) {
            const int seen = PointerSeen();
            pointer_ = {seen / 10000, seen % 10000};
        }
        const auto [x, y] = pointer_;
        PointerTo(x > 0 ? x - 1 : x + 1, y);
        PointerTo(x, y);
    }
    // Keys into the widget holding the keyboard: ASCII as real key presses
    // (X events, so they arrive after the clicks before them and before the
    // ones after), other text as GBK bytes the way the input method hands
    // them over. Those come through the window's inbox, which is read before
    // the X events, so the input sent before is taken first (each byte then
    // waits until the client has dispatched it).
    void Type(const std::string& text) {
        const bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return ch > 0x1f && ch < 0x7f; });
        if (ascii) {
            std::string quoted;
            for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            yxtest::Shell(client_.DisplayPrefix() + "xdotool type --window " + client_.window() + " --delay 60 '" + quoted + "'");
            WaitInputTaken();
        } else {
            WaitInputTaken();
            client_.TypeBytes(platform::Utf8ToGbk(text));
        }
    }
    int Count(const std::string& handler) { return Query("CovCount[\"" + handler + "\"] or 0"); }
    int LogLines(const std::string& gbk) {
        int n = 0;
        for (const std::string& line : client_.LogTexts()) n += line.find(gbk) != std::string::npos ? 1 : 0;
        return n;
    }
    // Lines that end in the text ("type_11" is not "type_111").
    int LinesEndingIn(const std::string& gbk) {
        int n = 0;
        for (std::string line : client_.LogTexts()) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            n += line.size() >= gbk.size() && line.compare(line.size() - gbk.size(), gbk.size(), gbk) == 0 ? 1 : 0;
        }
        return n;
    }
    // What the checks of a group compare with: the counts before it.
    struct Before {
        std::map<std::string, int> ui, log;
        size_t logAt = 0;  // the client log's length then
    };
    Before Snapshot(const Group& g) {
        Before b;
        b.logAt = client_.LogTexts().size();
        for (const StepChecks& s : g.steps)
            for (const ScenarioStep* c : s.checks) {
                if (c->check == "ui") b.ui[c->what] = Count(c->what);
                if (c->check == "log") b.log[c->what] = LogLines(platform::Utf8ToGbk(c->what));
            }
        return b;
    }
    // The group's checks in order, cut at its clicks (ScenarioCheckRounds):
    // the checks above a click are asked until they all hold, then the player
    // makes the click, and what held then counts as held (a box the click
    // closes was there); the checks below the last click are the final pass.
    // A check above a click that never holds fails the run, naming it and the
    // click, and the clicks after it are not made.
    bool CheckGroup(const std::string& scenario, const Group& g, const Before& before, std::string* why) {
        std::vector<const ScenarioStep*> steps;
        std::map<const ScenarioStep*, const StepChecks*> owner;
        // A ui or log check wants as many new calls or lines as there are
        // such checks up to it in the group.
        std::map<const ScenarioStep*, int> want;
        std::map<std::string, int> seen;
        for (const StepChecks& s : g.steps)
            for (const ScenarioStep* c : s.checks) {
                steps.push_back(c);
                owner[c] = &s;
                if (c->check == "ui" || c->check == "log") want[c] = ++seen[c->check + " " + c->what];
            }
        for (const ScenarioCheckRound& round : ScenarioCheckRounds(steps)) {
            if (!HoldAll(scenario, round.checks, owner, want, before, why)) {
                if (round.click)
                    *why += scenario + ": so the click of line " + std::to_string(round.click->line) + " (" +
                            round.click->what + ") was not made\n";
                return false;
            }
            if (round.click) Click(round.click->what);
        }
        return true;
    }

    // Asks the checks in order until all hold; the first failing one goes to
    // *why with the lines it kept from being asked. A check is asked only
    // once those above it hold: a query may act (say a line, choose a title),
    // and acting before the message it answers is in would act on what is not
    // there yet. A loaded machine draws and answers slowly, so a check gives
    // up only after kMinTries tries and 8 s both (a picture that animates, as
    // an emote does, is caught in its golden frame by one of the tries); the
    // long guard only ends a hung run.
    bool HoldAll(const std::string& scenario, const std::vector<const ScenarioStep*>& checks,
                 const std::map<const ScenarioStep*, const StepChecks*>& owner, const std::map<const ScenarioStep*, int>& want,
                 const Before& before, std::string* why) {
        const auto start = std::chrono::steady_clock::now();
        const auto until = start + std::chrono::seconds(8), guard = start + std::chrono::seconds(180);
        std::string shotWhy;
        for (int tries = 1;; ++tries) {
            std::string failed;
            std::string waiting;  // the lines a failing check kept from being asked
            for (const ScenarioStep* c : checks) {
                if (!failed.empty()) {
                    waiting += " " + std::to_string(c->line);
                    continue;
                }
                bool ok = true;
                if (c->check == "ui") {
                    ok = Count(c->what) - before.ui.at(c->what) >= want.at(c);
                } else if (c->check == "log") {
                    ok = LogLines(platform::Utf8ToGbk(c->what)) - before.log.at(c->what) >= want.at(c);
                } else if (c->check == "once") {
                    ok = LinesEndingIn(platform::Utf8ToGbk(c->what)) == 1;
                } else if (c->check == "query") {
                    ok = Query("((" + platform::Utf8ToGbk(c->what) + ") and 1 or 0)") == 1;
                } else if (c->check == "shot") {
                    ok = Shot(c->what, &shotWhy);
                } else if (c->check == "unlike") {
                    ok = Unlike(c->what, &shotWhy);
                } else if (c->check == "drawn") {
                    ok = Drawn(c->what, &shotWhy);
                }
                if (!ok) {
                    const StepChecks& s = *owner.at(c);
                    failed = scenario + " line " + std::to_string(c->line) + " (for line " + std::to_string(s.line) + " " +
                             s.what + "): check " + c->check + " " + c->what + " failed" +
                             (c->check == "shot" || c->check == "unlike" || c->check == "drawn" ? " (" + shotWhy + ")" : "") +
                             "\n";
                }
            }
            if (failed.empty()) return true;
            const auto now = std::chrono::steady_clock::now();
            if ((tries >= kMinTries && now > until) || now > guard || !client_.Running()) {
                *why += failed;
                if (!waiting.empty()) *why += scenario + ": not asked behind it: lines" + waiting + "\n";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    // Plays every scenario with a stop after each send or raw step and
    // writes what the client showed for it (the world page's handlers it
    // called, its new log lines) to `out`: what a new step's checks may
    // assert.
    void Probe(const std::string& out);
    // Logs in, enters the demo town and counts the world page's handler calls.
    // `page` (a scenario with the "page" setting) is played on the character
    // page on the way.
    void EnterTown(const char* page = nullptr);
    // What playing scenarios found: the failed checks, the rows sent by a
    // step with checks, each step's row by "scenario line N".
    struct Played {
        std::vector<std::string> problems;
        std::set<std::string> checked;
        std::map<std::string, std::string> stepKeys;
    };
    // Plays the scenarios in order, each group's checks after its mark.
    void Play(const std::vector<const char*>& names, Played* played);
    // Plays a group of scenarios from the town and writes its record.
    void PlayGroup(const std::vector<const char*>& names, const fs::path& record);
    // The same in the town already entered, the client left running.
    void PlayAndRecord(const std::vector<const char*>& names, const fs::path& record);
    // Where Play reads the scenario files (the game folder's copy for a
    // scenario a test writes itself).
    fs::path playDir_ = ScenarioDir();

    ClientRun client_;
    // Where the pointer rests after the last gesture (-1: not moved yet), and
    // the last press and when the client had taken it.
    std::pair<int, int> pointer_{-1, -1}, lastClick_{-100, -100};
    std::chrono::steady_clock::time_point lastClickTaken_;
    ServerRun server_{client_.folder()};
    platform::SocketHandle listener_ = -1;
    NetLinkPtr agent_;
};

// The groups of a scenario file: the steps up to each mark with their checks.
std::vector<Group> Groups(const Scenario& sc, std::vector<std::string>* problems) {
    std::vector<Group> groups(1);
    for (const ScenarioStep& step : sc.steps) {
        using Kind = ScenarioStep::Kind;
        if (step.kind == Kind::kSend || step.kind == Kind::kRaw || step.kind == Kind::kEntry) {
            groups.back().steps.push_back(
                StepChecks{step.line, (step.kind == Kind::kRaw ? "raw " : "send ") + step.message, StepKey(step), {}});
        } else if (sc.page && step.kind == Kind::kCheck && groups.back().steps.empty()) {
            // On the character page the checks look at the page as it stands.
            groups.back().steps.push_back(StepChecks{step.line, "the page", "", {&step}});
        } else if (step.kind == Kind::kCheck || step.kind == Kind::kExpect) {
            // An "expect" right after a step asserts the request the client
            // answers it with; the server reports a miss as a failure.
            if (!groups.back().steps.empty()) groups.back().steps.back().checks.push_back(&step);
            else if (step.kind == Kind::kCheck)
                problems->push_back(sc.name + " line " + std::to_string(step.line) + ": a check before any send");
        } else if (step.kind == Kind::kMark) {
            groups.back().mark = step.name;
            groups.emplace_back();
        }
    }
    return groups;
}

void WorldScenarios::Probe(const std::string& out) {
    std::ostringstream report;
    for (const std::vector<const char*>& group : kGroups)
    for (const char* name : group) {
        const std::string text = yxtest::ReadFile(ScenarioDir() / (std::string(name) + ".scn"));
        std::istringstream in(text);
        std::ostringstream probe;
        std::vector<std::string> stepLines;
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string verb;
            words >> verb;
            if (verb == "hold") continue;  // the probe stops after every step instead
            probe << line << "\n";
            if (verb == "send" || verb == "raw" || verb == "entry") {
                stepLines.push_back(line.substr(0, 160));
                probe << "mark p" << n << "\nhold p" << n << "\n";
                ++n;
            }
        }
        yxtest::WriteFile(client_.folder() / "scenarios" / (std::string(name) + "-probe.scn"), probe.str());
        size_t logAt = client_.LogTexts().size();
        int logged = Query("#CovLog");
        server_.Control(std::string("scenario ") + name + "-probe", false);
        for (int i = 0; i < n; ++i) {
            if (server_.Control("wait p" + std::to_string(i) + " 60000", false, 65000) != "ok\n") {
                report << name << ": step " << i << " not reached\n";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            report << name << ": " << stepLines[static_cast<size_t>(i)] << "\n";
            const int now = Query("#CovLog");
            for (int k = logged + 1; k <= now; ++k)
                report << "    ui " << Query("(function() for _, e in ipairs(UIEVENTS) do if e[2] == CovLog[" + std::to_string(k) +
                                             "] then return e[1] end end return -1 end)()")
                       << "\n";
            const std::vector<std::string> texts = client_.LogTexts();
            for (size_t k = logAt; k < texts.size(); ++k) report << "    log " << platform::GbkToUtf8(texts[k]) << "\n";
            logAt = texts.size();
            logged = now;
            server_.Control("release p" + std::to_string(i), false);
        }
        report << name << ": failures " << ::testing::PrintToString(server_.List("failures")) << "\n";
    }
    yxtest::WriteFile(out, report.str());
}

void WorldScenarios::EnterTown(const char* page) {
    ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK' zone "
                      "wait 'Login Succeeded'"))
        << client_.Log();
    if (page) {
        Played played;
        Play({page}, &played);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(played.problems.empty()) << ::testing::PrintToString(played.problems) << client_.Log();
        ASSERT_EQ(server_.Control("stopatmarks off", false), "ok\n");
    }
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120")) << client_.Log();
    bool town = false;
    for (const std::string& line : client_.LogTexts())
        if (line.rfind("loadmap: ", 0) == 0 && line.find(" ms, mapid: qw0001") != std::string::npos) town = true;
    ASSERT_TRUE(town) << client_.Log();
    // In the world (state 14) on the world page.
    ASSERT_EQ(Query("IsSystemMenuEnable() and 1 or 0"), 1) << client_.Log();
    ASSERT_EQ(Query("(UI.children.gameui ~= nil and GameUiLast ~= nil) and 1 or 0"), 1);
    // Each handler of the world page counts its calls: the page keeps each
    // call's arguments in GameUiLast, which now counts what it is given and
    // notes each "<handler>=<first argument>" met (CovSeen), for a step whose
    // event a later one of the same handler may follow at once.
    ASSERT_EQ(Query("(function() local kept = {} CovCount = {} CovSeen = {} "
                    "GameUiLast = setmetatable({}, {__index = kept, __newindex = function(_, k, v) "
                    "CovCount[k] = (CovCount[k] or 0) + 1 CovLog[#CovLog + 1] = k kept[k] = v "
                    "if type(v) == 'table' then CovSeen[k .. '=' .. tostring(v[1])] = true end end}) "
                    "CovLog = {} sentinel = nil return 1 end)()"),
              1);
}

void WorldScenarios::Play(const std::vector<const char*>& names, Played* played) {
    std::vector<std::string>& problems = played->problems;
    std::set<std::string>& checked = played->checked;
    std::map<std::string, std::string>& stepKeys = played->stepKeys;
    // The server stops at every mark until the test has checked what came before.
    ASSERT_EQ(server_.Control("stopatmarks on", false), "ok\n");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Scenario sc = ParseScenario(name, yxtest::ReadFile(playDir_ / (std::string(name) + ".scn")));
        ASSERT_TRUE(sc.errors.empty()) << ::testing::PrintToString(sc.errors);
        const std::vector<Group> groups = Groups(sc, &problems);
        for (const Group& g : groups)
            for (const StepChecks& st : g.steps) {
                stepKeys[std::string(name) + " line " + std::to_string(st.line)] = st.key;
                // A click alone asserts nothing.
                if (std::any_of(st.checks.begin(), st.checks.end(), [](const ScenarioStep* c) { return c->check != "click"; }))
                    checked.insert(st.key);
            }
        const size_t logAt = client_.LogTexts().size();
        Before before = Snapshot(groups.front());
        PrepareStill(name, groups.front(), &problems);
        ASSERT_EQ(server_.Control(std::string("scenario ") + name, false), "ok\n") << name;
        for (size_t i = 0; i < groups.size(); ++i) {
            const Group& g = groups[i];
            if (!g.mark.empty())
                ASSERT_EQ(server_.Control("wait " + g.mark + " 60000", false, 65000), "ok\n")
                    << name << ": mark " << g.mark << "\n" << ::testing::PrintToString(server_.List("failures")) << "server " << server_.Control("state", false)
                    << "client " << (client_.Running() ? "running" : "gone") << "\n" << client_.Stderr();
            else
                for (int t = 0; t < 600 && server_.Control("state", false).rfind("done", 0) != 0; ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string why;
            if (!CheckGroup(name, g, before, &why)) problems.push_back(why + ScreenState() + GroupLog(before.logAt));
            if (Still(g) && !client_.HoldClock(false))
                problems.push_back(std::string(name) + ": the client's clock did not go on after mark " + g.mark);
            if (i + 1 < groups.size()) {
                before = Snapshot(groups[i + 1]);
                PrepareStill(name, groups[i + 1], &problems);
            }
            if (!g.mark.empty()) {
                EXPECT_EQ(server_.Control("release " + g.mark, false), "ok\n");
            }
        }
        ASSERT_TRUE(client_.Running()) << name << "\n" << client_.Log() << client_.Stderr();
        // What the scenario made the client meet that has nothing behind it.
        const std::vector<std::string> texts = client_.LogTexts();
        const std::vector<std::string> added(texts.begin() + static_cast<std::ptrdiff_t>(std::min(logAt, texts.size())), texts.end());
        for (const std::string& seam : yxtest::UndeclaredSeams(added, yxtest::UndeclaredSection()))
            problems.push_back(std::string(name) + ": " + seam);
    }
}

// Where each group writes what it sent and checked, for the in-scope check.
fs::path GroupRecord(size_t group) { return fs::current_path() / "world-groups" / ("group" + std::to_string(group + 1) + ".txt"); }

// The scenarios named in YX_SCENARIOS=<name>[,<name>...], played alone while
// working on them (their checks and expectations, not the in-scope list).
std::vector<std::string> ChosenScenarios() {
    std::vector<std::string> names;
    if (const char* only = std::getenv("YX_SCENARIOS")) {
        std::istringstream in(only);
        for (std::string n; std::getline(in, n, ',');)
            if (!n.empty()) names.push_back(n);
    }
    return names;
}

// One group: the town entered, its scenarios played with all their checks,
// every failure the server noted accounted for, then the rows it sent and
// the rows a step with a check sent written to its record.
void WorldScenarios::PlayGroup(const std::vector<const char*>& names, const fs::path& record) {
    std::error_code ec;
    fs::remove(record, ec);
    EnterTown("character-page");
    ASSERT_FALSE(HasFatalFailure());
    PlayAndRecord(names, record);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

void WorldScenarios::PlayAndRecord(const std::vector<const char*>& names, const fs::path& record) {
    std::error_code ec;
    const size_t sentBefore = server_.List("sent").size();
    Played played;
    Play(names, &played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(played.problems.empty()) << ::testing::PrintToString(played.problems) << client_.Log();
    // Nothing the server sent ran as script, and the client still plays.
    EXPECT_EQ(Query("sentinel == nil and 1 or 0"), 1);
    EXPECT_EQ(Query("IsSystemMenuEnable() and 1 or 0"), 1);
    // Every scenario line was understood and every "expect" met; only the
    // rows too large for a frame fail to go out.
    std::set<std::string> unsendable;  // message ids
    for (const Row& r : InScopeRows())
        if (r.marker == "unsendable") unsendable.insert(r.key.substr(0, r.key.find(' ')));
    for (const std::string& f : server_.List("failures")) {
        const size_t cut = f.find(": send failed");
        const auto step = cut == std::string::npos ? played.stepKeys.end() : played.stepKeys.find(f.substr(0, cut));
        EXPECT_TRUE(step != played.stepKeys.end() && unsendable.count(step->second.substr(0, step->second.find(' ')))) << f;
    }
    // Every picture the scenarios made the client load is in the demo content.
    // So is every sound effect and tune they made it play.
    std::vector<std::string> missing;
    std::istringstream log(client_.Log());
    for (std::string line; std::getline(log, line);)
        if (line.find("cannot open the file") != std::string::npos || line.find("can not load") != std::string::npos)
            missing.push_back(line);
    EXPECT_TRUE(missing.empty()) << "files the client could not open: " << ::testing::PrintToString(missing);

    const std::vector<std::string> sent = server_.List("sent");
    std::ostringstream lines;
    for (size_t i = std::min(sentBefore, sent.size()); i < sent.size(); ++i) lines << "sent " << sent[i] << "\n";
    for (const std::string& key : played.checked) lines << "checked " << key << "\n";
    fs::create_directories(record.parent_path(), ec);
    yxtest::WriteFile(record, lines.str());
}

// A suite a group, so CTest runs them side by side.
// (While YX_SCENARIOS chooses scenarios, WorldChosen plays them instead.)
#define YX_WORLD_GROUP(n)                                                              \
    class WorldGroup##n : public WorldScenarios {                                      \
    protected:                                                                         \
        bool Plays() const override { return ChosenScenarios().empty(); }              \
    };                                                                                 \
    TEST_F(WorldGroup##n, PlaysItsScenariosWithWhatThePlayerSees) {                    \
        if (Plays()) PlayGroup(kGroups[n - 1], GroupRecord(n - 1));                    \
    }
YX_WORLD_GROUP(1)
YX_WORLD_GROUP(2)
YX_WORLD_GROUP(3)
YX_WORLD_GROUP(4)
YX_WORLD_GROUP(5)
YX_WORLD_GROUP(6)
#undef YX_WORLD_GROUP

TEST(WorldGroups, AreOneSuiteEachAndPlayEveryScenarioOnce) {
    // A scenario file no group plays, or one played twice, would slip past
    // the in-scope check below or change what a group starts from.
    std::set<std::string> files, played;
    for (const auto& entry : fs::directory_iterator(ScenarioDir()))
        if (entry.path().extension() == ".scn") files.insert(entry.path().stem().string());
    for (const std::vector<const char*>& group : kGroups)
        for (const char* name : group) {
            EXPECT_TRUE(files.count(name)) << name << ".scn is missing";
            EXPECT_TRUE(played.insert(name).second) << name << " is in two groups";
        }
    // The suites above are the groups, one each.
    EXPECT_EQ(kGroups.size(), 6u);
}

// A group whose step's check never holds, or whose "expect" the client never
// meets, fails its case: the group's failures are never taken for a pass or a
// skip. (Its scenario is written here, into the game folder the server reads.)
class WorldGroupThatFails : public WorldScenarios {};
TEST_F(WorldGroupThatFails, AFailedCheckOrAnUnmetExpectFailsTheGroup) {
    playDir_ = client_.folder() / "scenarios";
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"failing-check",
         "send 2 actorId=20001 mapId=1 mapName=东门镇 mapFile=qw0001 x=1280 y=960 mapFlag=1 mapChangeOnly=1\n"
         "check query \"GetMapID() == 99\"\nmark failing-check-done\n"},
        {"failing-expect",
         "send 2 actorId=20001 mapId=1 mapName=东门镇 mapFile=qw0001 x=1280 y=960 mapFlag=1 mapChangeOnly=1\n"
         "check query \"GetMapID() == 1\"\nexpect 90 sub=4 within 500\nmark failing-expect-done\n"},
    };
    EnterTown(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yxtest::WriteFile(playDir_ / (std::string(c.name) + ".scn"), c.text);
        const fs::path record = client_.folder() / (std::string(c.name) + ".txt");
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                                &failures);
            PlayAndRecord({c.name}, record);
        }
        int failed = 0;
        for (int i = 0; i < failures.size(); ++i) failed += failures.GetTestPartResult(i).failed() ? 1 : 0;
        EXPECT_GT(failed, 0) << "the group passed";
    }
}

// YX_SCENARIOS=<name>[,<name>...] plays only those scenarios, in one client
// (while working on them): their checks and expectations, not the in-scope
// list. With YX_SCENARIO_PROBE=<file> as well it probes every scenario.
class WorldChosen : public WorldScenarios {
protected:
    bool Plays() const override { return !ChosenScenarios().empty(); }
};
TEST_F(WorldChosen, PlaysTheScenariosYxScenariosNames) {
    if (!Plays()) return;
    EnterTown("character-page");
    ASSERT_FALSE(HasFatalFailure());
    if (const char* probe = std::getenv("YX_SCENARIO_PROBE")) {
        Probe(probe);
        return;
    }
    Played played;
    const std::vector<std::string> chosen = ChosenScenarios();
    std::vector<const char*> ptrs;
    for (const std::string& n : chosen) ptrs.push_back(n.c_str());
    Play(ptrs, &played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(played.problems.empty()) << ::testing::PrintToString(played.problems) << client_.Log();
    EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures")) << client_.Log();
}

// The rows the groups sent, together, are exactly the in-scope list, and each
// row but the unobserved ones is sent by a step whose checks held. CTest runs
// the groups first (they set up this case's fixture); a group whose record is
// missing did not play to its end.
TEST(WorldInScope, EveryRowIsPlayedWithWhatThePlayerSees) {
    if (!ChosenScenarios().empty()) return;  // only some scenarios were played
    std::set<std::string> reached, checked;
    for (size_t g = 0; g < kGroups.size(); ++g) {
        ASSERT_TRUE(fs::exists(GroupRecord(g))) << "group " << g + 1 << " did not play to its end (" << GroupRecord(g) << ")";
        std::istringstream in(yxtest::ReadFile(GroupRecord(g)));
        for (std::string line; std::getline(in, line);) {
            const size_t cut = line.find(' ');
            if (line.compare(0, cut, "sent") == 0) reached.insert(line.substr(cut + 1));
            else if (line.compare(0, cut, "checked") == 0) checked.insert(line.substr(cut + 1));
        }
    }
    const std::vector<Row> rows = InScopeRows();
    ASSERT_FALSE(rows.empty()) << "in-scope.txt is missing";
    std::map<std::string, std::string> marker;
    for (const Row& r : rows) marker[r.key] = r.marker;
    std::vector<std::string> unreached, unlisted, unchecked, stale;
    for (const Row& r : rows) {
        if (r.marker != "unsendable" && !reached.count(r.key)) unreached.push_back(r.key);
        if (r.marker.empty() && !checked.count(r.key)) unchecked.push_back(r.key);
        if (!r.marker.empty() && checked.count(r.key)) stale.push_back(r.key + " " + r.marker);
    }
    for (const std::string& r : reached)
        if (!marker.count(r)) unlisted.push_back(r);
    EXPECT_TRUE(unreached.empty()) << "rows no scenario reaches: " << ::testing::PrintToString(unreached);
    EXPECT_TRUE(unlisted.empty()) << "rows sent that the in-scope list lacks: " << ::testing::PrintToString(unlisted);
    EXPECT_TRUE(unchecked.empty()) << "rows no step with a check sends: " << ::testing::PrintToString(unchecked);
    EXPECT_TRUE(stale.empty()) << "rows checked now, still marked: " << ::testing::PrintToString(stale);
}

// The client drawing through the OpenGL and the Direct3D-shaped libraries
// logs in, enters the town and plays the map-entry and actors scenarios, the
// bag and equipment, the tooltips and the soul dialogs with all their checks
// (their pictures within a step of 5-bit colour of the 2D goldens, which a
// wrong blend exceeds; masked only where the libraries differ by design),
// then closes cleanly.
class AcceleratedWorld : public WorldScenarios, public ::testing::WithParamInterface<int> {
protected:
    int Driver() const override { return GetParam(); }
    // The info panel's item name is pixel-font text of size 14, which the
    // Direct3D-shaped library advances by its size (the others by 12). The
    // same library puts one pixel of the narrowed 装备 button's scaled edge
    // on the bar's second page apart from the 2D golden.
    std::string ShotMask(const std::string& name) const override {
        if (Driver() != 2) return "";
        if (name == "tooltips_infotip") return "12,32 308,50";
        if (name == "slots_bar_page2") return "484,2 492,8";
        return "";
    }
};

TEST_P(AcceleratedWorld, TheMapEntriesPlayAsOnTheTwoDimensionalDisplay) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(client_.Log().find("no3d"), std::string::npos) << client_.Log();
    Played played;
    // The dark map's darkness is a field of shaded squares, which only the
    // OpenGL library fills (the 2D display leaves it off, the Direct3D-shaped
    // one outlines shaded polygons).
    std::vector<const char*> scenarios = {"world-entry", "actors"};
    if (Driver() == 1) scenarios.push_back("dark-map");
    // The bag and the equipment, the tooltips and a feature's dialogs.
    for (const char* more : {"slots", "tooltips", "soul-parts"}) scenarios.push_back(more);
    Play(scenarios, &played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(played.problems.empty()) << ::testing::PrintToString(played.problems) << client_.Log();
    EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
    EXPECT_EQ(Query("IsSystemMenuEnable() and 1 or 0"), 1);
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// The settings page on a 1440 x 900 desktop: the widest screen type is
// refused; another asks for the restart with its confirm button held back
// for 10 seconds, and confirming stores the type and ends the client for the
// updater to start it again. (Confirming ends the client, so this runs
// apart from the scenarios that share one.)
class ConsoleRestart : public WorldScenarios {
protected:
    std::string Screen() const override { return "1440x900x24"; }
    // Asks until the snippet holds (its literals are GBK already).
    bool Until(const std::string& query, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            if (Query("((" + query + ") and 1 or 0)") == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }
};

TEST_F(ConsoleRestart, TheSettingsPageStoresTheScreenTypeAndTheClientEnds) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Query("GetScreenType()"), 1);
    ASSERT_EQ(Query("(function() SetScreenType(3) return 1 end)()"), 1);
    EXPECT_TRUE(Until("Win_IsVisible('UI.SysMsgbox') and "
                      "string.find(Win_GetText('UI.SysMsgbox', 76), '您的电脑不支持该分辨率', 1, true) ~= nil",
                      30))
        << client_.Log();
    EXPECT_EQ(Query("GetIsInSetScreentype()"), 0);
    ASSERT_EQ(Query("(function() MsgBoxReturn(1) Win_ShowWidget('UI.SysMsgbox', false) return 1 end)()"), 1);
    EXPECT_EQ(Query("IsSystemMenuEnable() and 1 or 0"), 1);  // refusing the type ended nothing

    ASSERT_EQ(Query("(function() SetScreenType(2) return 1 end)()"), 1);
    EXPECT_TRUE(Until("GetIsInSetScreentype() == 1 and Win_IsVisible('UI.SysMsgbox') and "
                      "string.find(Win_GetText('UI.SysMsgbox', 76), '分辨率设置已生效', 1, true) ~= nil and "
                      "not Win_IsVisible('UI.SysMsgbox.affirmbtn')",
                      30))
        << client_.Log();
    EXPECT_TRUE(Until("Win_IsVisible('UI.SysMsgbox.affirmbtn')", 60)) << "the confirm button did not come back";
    ASSERT_EQ(Query("(function() MsgBoxReturn(1) return 1 end)()"), 1);
    EXPECT_EQ(client_.Wait(60), 1) << client_.Log() << client_.Stderr();  // the game loop's restart result
    EXPECT_TRUE(std::regex_search(yxtest::ReadFile(client_.folder() / "devconfig.txt"), std::regex("screentype = 2\\b")))
        << yxtest::ReadFile(client_.folder() / "devconfig.txt");
    // The restart hands over to the updater, which the demo folder lacks.
    EXPECT_NE(client_.Log().find("cannot start Updrift.exe /u pass"), std::string::npos) << client_.Log();
}

// The GM tool (yxgmtool) beside a client in the town, through a block of
// this run's own: the players near the character come nearest first (the
// one far off left out), and a "//" command reaches the server as a chat
// line with no target.
class GmToolWorld : public WorldScenarios {
protected:
    std::string ExtraEnv() const override { return "YX_GMSHARE=" + block_ + " "; }
    // The tool's output (GBK names), its exit code in *rc.
    std::string Tool(const std::string& args, int* rc) {
        const fs::path out = client_.folder() / "gmtool.txt";
        const int r = std::system(("'" + (yxtest::BuildDir() / "tools" / "yxgmtool").string() + "' --name " + block_ +
                                   " " + args + " >'" + out.string() + "' 2>&1")
                                      .c_str());
        *rc = WIFEXITED(r) ? WEXITSTATUS(r) : -1;
        return yxtest::ReadFile(out);
    }
    std::string block_ = "GMShareWorld" + std::to_string(::getpid());
};

TEST_F(GmToolWorld, TheToolListsThePlayersNearAndItsCommandLeavesAsChat) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(server_.Control("stopatmarks on", false), "ok\n");
    ASSERT_EQ(server_.Control("scenario gm-tool", false), "ok\n");
    ASSERT_EQ(server_.Control("wait shown 60000", false, 65000), "ok\n") << server_.Control("state", false);
    // The names as the tool prints them (GBK, as this source's literals are).
    const std::string want = "done=1\ncount=2\n近客甲\n近客乙\n";
    std::string listed;
    int rc = -1;
    // The client shows the passers-by once their messages are handled.
    for (int i = 0; i < 300 && listed != want && client_.Running(); ++i) {
        listed = Tool("1", &rc);
        if (listed != want) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(listed, want) << platform::GbkToUtf8(listed);
    ASSERT_EQ(server_.Control("release shown", false), "ok\n");
    EXPECT_EQ(Tool("0 //help", &rc), "done=1\ntext=//help\n");
    ASSERT_EQ(server_.Control("wait commanded 60000", false, 65000), "ok\n")
        << ::testing::PrintToString(server_.List("failures"));
    EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
    EXPECT_EQ(server_.Control("release commanded", false), "ok\n");
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// A river battle runs (message 1113 sub 3) when the player closes the window
// and confirms box 107 by its button: leaving the world ends the battle's
// flag. Before it a keyboard layout change reaches the focused chat input. The effect mode he chose in the settings panel before is in the
// account file the teardown saves. (Confirming ends the client, so this runs
// apart; it shares the restart case's patient query.)
class QuitInRiverBattle : public ConsoleRestart {
protected:
    std::string Screen() const override { return "1920x1080x24"; }
};

TEST_F(QuitInRiverBattle, LeavingEndsTheBattleFlagAndTheAccountKeepsTheEffectMode) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    // "设置" under the chat input, then "关闭特效" (effect mode 2).
    Click("left 188 750");
    ASSERT_TRUE(Until("Win_IsVisible('UI.gameui.settings')", 30)) << client_.Log();
    Click("left 460 370");
    ASSERT_TRUE(Until("GetGameVar('perform') == 2", 30)) << client_.Log();
    // The chat input (at 4,642, 168x24) takes the focus and the keyboard
    // layout changes: the input method is asked about it, and the text input
    // the focused field holds is on. (The pointer leaves the window for it,
    // which the shared run's later hovers would not survive.)
    Click("left 80 654");
    Click("layout");
    EXPECT_TRUE(client_.WaitForLog("Toggle IME: text input", 60)) << client_.Log();
    EXPECT_EQ(server_.Control("send 1113 sub=3 data=hex:01000000020000000000", false), "ok\n");
    ASSERT_TRUE(client_.WaitForLog("ShanheBattle: battle on", 60)) << client_.Log();
    ASSERT_TRUE(client_.CloseButton());
    ASSERT_TRUE(Until("Win_IsVisible('UI.SysMsgbox')", 30)) << client_.Log();
    Click("left 452 433");
    EXPECT_EQ(0, client_.Wait(60)) << client_.Log() << client_.Stderr();
    const std::string log = client_.Log();
    EXPECT_NE(log.find("ShanheBattle: battle off"), std::string::npos) << log;
    EXPECT_EQ(log.find("SetInBattle not available"), std::string::npos) << log;
    AccountData::Options options;
    options.path = (client_.folder() / "accounts" / "account.dat").string();
    AccountData saved(options);
    EXPECT_EQ(saved.perform, 2);
}

// Effect mode 3 on frames of a known length: a test clock of 55 ms a frame
// measures 18 frames a second, whose effect capacity is 10. A monster that
// comes with its effect puts the throttle's line into the chat with that
// capacity (a rate fixed at 30 would give 60). (The test clock runs apart
// from the scenarios, whose waits are real time.)
class EffectLoadWorld : public ConsoleRestart {
protected:
    std::string Screen() const override { return "1920x1080x24"; }
    std::string ExtraEnv() const override { return "YX_FRAME_STEP_MS=55 "; }
};

TEST_F(EffectLoadWorld, TheLoadLineGivesTheCapacityOfTheMeasuredRate) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    // "设置" under the chat input, then "显示负载" (effect mode 3).
    Click("left 188 750");
    ASSERT_TRUE(Until("Win_IsVisible('UI.gameui.settings')", 30)) << client_.Log();
    Click("left 560 370");
    ASSERT_TRUE(Until("GetGameVar('perform') == 3", 30)) << client_.Log();
    EXPECT_EQ(server_.Control("send 4 actorId=40101 x=1380 y=960 kind=2 data.monster.templateId=2001 "
                              "data.monster.level=5 data.monster.lifePercent=60 data.monster.appearEffect=2",
                              false),
              "ok\n");
    EXPECT_TRUE(Until("GameUiLast.OnChatLine ~= nil and "
                      "tonumber(string.match(GameUiLast.OnChatLine[3] or '', '当前容量:(%d+)')) == 10",
                      60))
        << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

// A scenario played on the character page of 星河 (the second network
// type's first world, which testserver.cfg marks merged), in a client of its
// own: out of the world the client leaves after two minutes.
class CharacterPageScenario : public WorldScenarios {
protected:
    void PlayOnTheCharacterPage(const char* scenario) {
        ASSERT_TRUE(Drive("wait 'GameData Init Succeeded' title treaty login 4001 se7 wait 'CmdLogin OK'")) << client_.Log();
        // 网通, its first world and that world's first line, then 连接.
        Click("left 414 251");
        Click("left 256 315");
        Click("left 648 315");
        ASSERT_TRUE(Drive("connect wait 'Login Succeeded'")) << client_.Log();
        Played played;
        Play({scenario}, &played);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(played.problems.empty()) << ::testing::PrintToString(played.problems) << client_.Log();
        EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
        EXPECT_EQ(0, client_.Close()) << client_.Log();
    }
};

// A merged world keeps old characters: on the character page the player
// lists them, fetches one back and renames one (scenario old-chars).
class MergedWorldPage : public CharacterPageScenario {};

TEST_F(MergedWorldPage, TheOldCharactersAreListedFetchedAndRenamed) { PlayOnTheCharacterPage("old-chars"); }

// The create panel's face: the player steps the hair and the head, sees the
// face they make, and the request carries both (scenario create-face; apart
// from the old characters, whose steps already use much of the two minutes
// on a loaded machine).
class NewCharacterPage : public CharacterPageScenario {};

TEST_F(NewCharacterPage, TheCreatePanelSendsTheHairAndTheHeadChosen) { PlayOnTheCharacterPage("create-face"); }

// The account owes (scenario owe-leave): a way of paying opens its page and
// stays, 返回角色选择 logs out of the world unpaid with the flag that keeps
// the character page; entered again, 充值 opens the account's pay page and
// logs out the same way, and the page shows. The run is headless for the desktop's browser: pay
// pages are logged, not opened. (Leaving the world, this runs apart from the
// scenarios that share one.)
class OweLeaveWorld : public ConsoleRestart {
protected:
    std::string Screen() const override { return "1920x1080x24"; }
    std::string ExtraEnv() const override { return "YX_HEADLESS=1 "; }
};

TEST_F(OweLeaveWorld, TheArrearsChoiceToLeaveGoesBackToTheCharacterPage) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    Played played;
    Play({"owe-leave"}, &played);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(played.problems.empty()) << ::testing::PrintToString(played.problems) << client_.Log();
    EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
    EXPECT_TRUE(Until("Win_GetCurScreen() == 'actorsel' and Win_IsVisible('UI.actorsel.panel')", 60)) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

INSTANTIATE_TEST_SUITE_P(Drivers, AcceleratedWorld, ::testing::Values(1, 2),
                         [](const auto& p) { return p.param == 1 ? std::string("Osprix") : std::string("Merlix"); });

// OpenGL that cannot start (eight TrueType fonts: the library takes at most
// seven) leaves the window to the 2D library with the pixel fonts; the log
// has the client table's "no3d" text, and once in the world the player reads
// the notice in the chat.
class DisplayFallbackWorld : public WorldScenarios {
protected:
    int Driver() const override { return 1; }
    void PrepareFolder() override {
        const fs::path config = client_.folder() / "devconfig.txt";
        yxtest::WriteFile(config, std::regex_replace(yxtest::ReadFile(config), std::regex("fonttype = [0-9]+"), "fonttype = 0"));
        std::string fonts = "fontlist = {\n";
        for (int i = 0; i < 8; ++i)
            fonts += "\t{ font_path = \"./resbin/\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12, "
                     "font_size_h = 12, render_type = 0 },\n";
        yxtest::WriteFile(client_.folder() / "resbin" / "fontlist.cfg", fonts + "}\n");
    }
};

TEST_F(DisplayFallbackWorld, ThePlayerIsToldOnceInTheWorld) {
    EnterTown();
    ASSERT_FALSE(HasFatalFailure());
    // The client string table's "no3d" text, in the log's GBK.
    EXPECT_NE(client_.Log().find("no3d: \xC4\xFA\xB5\xC4\xBB\xFA\xC6\xF7"), std::string::npos) << client_.Log();
    const std::string shown = "(function() local n = Win_GetValue('UI.gameui.chat.lines', 32) local seen = 0 "
                              "for i = 0, n - 1 do if string.find(Win_GetText('UI.gameui.chat.lines', 405, i) or '', "
                              "'未能启动硬件加速,系统已自动启动软件模式', 1, true) then seen = seen + 1 end end return seen end)()";
    int seen = 0;
    for (int i = 0; i < 100 && seen == 0 && client_.Running(); ++i) {
        seen = Query(shown);
        if (seen == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(seen, 1) << client_.Log();
    EXPECT_EQ(0, client_.Close()) << client_.Log();
}

}  // namespace
