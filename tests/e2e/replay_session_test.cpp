// A recorded session played back by the real replay player reproduces it.
// The live client runs under the test clock (every frame the same length)
// with the test agent linked to us; our test server plays the world-entry,
// actors and social scenarios, each ended by a quiet moment and an F10 the
// agent presses, which takes a picture of the display. StopRecord(1) writes
// the replay. Halfway, after the world entry, the server gives the session a
// new key (message 37), so the playback must decipher the rest under it.
// wqplayer plays it under the same clock: the messages it
// dispatches (id and CRC of the decoded record), the input it takes and the
// pictures at every F10 must equal the live ones. In the same player process
// the panel's play starts the replay again, stop ends it early and play
// starts it over once more, again equal to the live session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_reader.h"
#include "core/md5.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/net_socket.h"
#include "tests/e2e/client_support.h"
#include "tests/e2e/server_run.h"

namespace {

using yxtest::ClientRun;
using yxtest::ServerRun;
namespace fs = std::filesystem;

constexpr int kScriptMessage = 103;
constexpr int kInputMessage = 102;
constexpr int kAgentCodecVersion = 614;
constexpr int kKeyReleased = 1;
constexpr int kF10 = 121;
// The test clock's frame: it divides the recordings' 3000 ms start.
const char* const kClockEnv = "YX_FRAME_STEP_MS=50";
// The scenario's parts: each ends at a mark where the server holds until
// the test has taken its picture.
const char* const kParts[] = {"world-entry.scn", "actors.scn", "social.scn"};
// The part after which the session is rekeyed, and the new key.
constexpr int kRekeyAfterPart = 0;
const char* const kRekeyStep = "rekey hex:00112233445566778899aabbccddeeff\n";
constexpr int kRekeyMessage = 37;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The three scenarios as one, made from the game folder's scenario files.
std::string ComposeScenario(const fs::path& scenarios) {
    std::string out = "expect selectChar within 60000\n";
    int part = 0;
    for (const char* name : kParts) {
        std::istringstream in(yxtest::ReadFile(scenarios / name));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("send ", 0) == 0 || line.rfind("mark ", 0) == 0) out += line + "\n";
        out += "mark part" + std::to_string(part) + "\nhold part" + std::to_string(part) + "\n";
        if (part == kRekeyAfterPart) out += kRekeyStep;
        ++part;
    }
    return out;
}

// The lines of one session ("begin <n>" up to the next) of a trace file, split
// into what is compared: dispatched messages, input taken, and both with ticks.
struct Session {
    std::vector<std::string> net, input, timed;
};

std::vector<Session> ReadTrace(const fs::path& file) {
    std::vector<Session> sessions;
    std::istringstream in(fs::exists(file) ? yxtest::ReadFile(file) : std::string());
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, tick, rest;
        words >> kind >> tick;
        std::getline(words, rest);
        if (kind == "begin") {
            sessions.emplace_back();
            continue;
        }
        if (sessions.empty()) continue;
        if (kind == "net") sessions.back().net.push_back(rest);
        if (kind == "in") sessions.back().input.push_back(rest);
        sessions.back().timed.push_back(line);
    }
    return sessions;
}

// Pixels that differ between two pictures; -1 when they cannot be compared.
// Two parts of the world page are left out of the comparison: the recording
// mark (its 录像中 with 保存录像 and 放弃录像, at 4,70, 300x28), which shows
// while the live session records, never in a playback; and the lines under
// the small map below the map's name (at 864,214, 156x34), which name the
// world and line of the server list the live log-in read and the link's
// latency, neither of which a playback has. The mail button (at 50,672) is
// left out too: a play started again in the same player process begins
// with the world page as the play before left it, and the button still says
// 新邮件 from that play's mail.
long DifferentPixels(const fs::path& a, const fs::path& b) {
    if (!fs::exists(a) || !fs::exists(b)) return -1;
    const fs::path out = a.string() + ".ae";
    const std::string cover =
        " -fill black -draw 'rectangle 4,70 303,97' -draw 'rectangle 864,214 1019,247' -draw 'rectangle 50,672 112,696' ";
    yxtest::Shell("convert '" + a.string() + "'" + cover + "'" + a.string() + ".cut.png' && convert '" + b.string() + "'" +
                  cover + "'" + b.string() + ".cut.png' && compare -metric AE '" + a.string() + ".cut.png' '" + b.string() +
                  ".cut.png' null: 2>'" + out.string() + "'");
    const std::string text = yxtest::ReadFile(out);
    return text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ? -1 : std::atol(text.c_str());
}

int CountLog(const ClientRun& run, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : run.LogTexts()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        Sleep(100);
    }
    return done();
}

class ReplaySession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yxtest::Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                                  "command -v compare >/dev/null"))
            << "Xvfb, xdotool and ImageMagick are needed (scripts/bootstrap.sh installs them)";
        ASSERT_TRUE(fs::exists(live_.folder() / "testserver")) << "the game folder has no test server";
        ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
        listener_ = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
        ASSERT_GE(listener_, 0);
    }
    void TearDown() override {
        if (controller_) vnet_close(&controller_);
        if (listener_ >= 0) platform::CloseSocket(listener_);
        CodecRelease();
    }

    // One snippet through the agent; its numeric answer (-1000 when none came).
    int32_t Agent(const std::string& snippet) {
        std::vector<uint8_t> script(4 + 8192, 0);
        std::memcpy(script.data() + 4, snippet.data(), snippet.size());
        if (SendServerMessage(controller_.get(), kScriptMessage, script.data(), static_cast<int>(script.size()), 5000,
                              0, 0) <= 0)
            return -1000;
        std::vector<uint8_t> area(kReceiveAreaSize);
        int r = 0;
        for (int i = 0; i < 600 && r == 0 && live_.Running(); ++i)
            r = RecvClientMessage(controller_.get(), area.data(), kReceiveAreaSize, 100, false);
        return r > 16 ? bytes::LoadLeI32(area.data() + 16) : -1000;
    }
    // Waits until the live client's game clock (the test clock: a fixed step
    // a frame) has gone ms past where it is now.
    bool WaitGameMs(int ms) {
        const int32_t from = Agent("GetCurTick()");
        if (from == -1000) return false;
        return WaitFor([&] {
            const int32_t now = Agent("GetCurTick()");
            return now != -1000 && now - from >= ms;
        }, 60);
    }
    bool PressF10() {
        uint8_t body[12];
        bytes::StoreLe32(body, kKeyReleased);
        bytes::StoreLe32(body + 4, kF10);
        bytes::StoreLe32(body + 8, 0);
        return SendServerMessage(controller_.get(), kInputMessage, body, sizeof body, 5000, 0, 0) > 0;
    }
    bool Drive(const std::string& steps) {
        return yxtest::Shell(live_.DisplayPrefix() + "'" + (yxtest::SourceDir() / "scripts/drive_road.sh").string() +
                             "' " + live_.window() + " '" + live_.folder().string() + "' " + steps);
    }
    // Starts the live client linked to us (its test agent), logs in with the
    // account and turns the recording option on: entering the world starts
    // the recording.
    void StartLive(const std::string& env, const std::string& account) {
        yxtest::WriteFile(live_.folder() / "atptest.cfg",
                          "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(listener_)) + "\r\n");
        ASSERT_TRUE(live_.UsePrivateDisplay());
        live_.Start("", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + env);
        ASSERT_GE(vnet_accept(&controller_, listener_, nullptr, 120000), 0) << live_.Log() << live_.Stderr();
        controller_->codecVersion = kAgentCodecVersion;
        ASSERT_TRUE(live_.WaitForLog("GameData Init Succeeded", 120)) << live_.Log() << live_.Stderr();
        ASSERT_TRUE(live_.FindWindow());
        ASSERT_TRUE(Drive("title treaty login " + account + " se7 wait 'CmdLogin OK' zone wait 'Login Succeeded'")) << live_.Log();
        ASSERT_EQ(Agent("SetRecordCheck(1) or GetRecordCheck()"), 1) << live_.Log();
    }
    // The replay files the live client has written.
    std::vector<fs::path> Replays() const {
        std::vector<fs::path> replays;
        if (fs::exists(live_.folder() / "record"))
            for (const auto& e : fs::recursive_directory_iterator(live_.folder() / "record"))
                if (e.path().extension() == ".wqp") replays.push_back(e.path());
        return replays;
    }
    // A click on the player's panel (at 100, 100 on its display) by a button's
    // place in the panel.
    bool Panel(const ClientRun& player, int x, int y) {
        return yxtest::Shell(player.DisplayPrefix() + "xdotool mousemove " + std::to_string(100 + x + 11) + " " +
                             std::to_string(100 + y + 10) + " click 1");
    }

public:
    // A failed run leaves its traces, pictures, replay and logs in the test's
    // folder for a look.
    void KeepOnFailure(const fs::path& work, const ClientRun& player) {
        if (!HasFailure()) return;
        const fs::path keep = fs::current_path() / "replay_session_failure";
        fs::remove_all(keep);
        fs::create_directories(keep);
        fs::copy(work, keep, fs::copy_options::recursive);
        if (fs::exists(live_.folder() / "record")) fs::copy(live_.folder() / "record", keep / "record", fs::copy_options::recursive);
        yxtest::WriteFile(keep / "live.log", live_.Log());
        yxtest::WriteFile(keep / "player.log", player.Log());
        yxtest::WriteFile(keep / "player.stderr", player.Stderr());
    }

    ClientRun live_;
    ServerRun server_{live_.folder()};
    platform::SocketHandle listener_ = -1;
    NetLinkPtr controller_;
};

TEST_F(ReplaySession, ThePlayerReproducesTheRecordedSessionAndPlaysItAgain) {
    const fs::path work = live_.folder() / "replay-test";
    fs::create_directories(work / "live-shots");
    fs::create_directories(work / "play-shots");
    yxtest::WriteFile(live_.folder() / "scenarios/replay.scn", ComposeScenario(live_.folder() / "scenarios"));
    ASSERT_TRUE(server_.Start()) << yxtest::ReadFile(live_.folder() / "testserver.txt");
    ASSERT_EQ(server_.Control("scenario replay", false), "ok\n");

    // ---- the live session ----
    const std::string traceEnv = std::string(kClockEnv) + " YX_SESSION_TRACE='" + (work / "live.trace").string() +
                                 "' YX_MARKER_SHOTS='" + (work / "live-shots").string() + "'";
    ASSERT_NO_FATAL_FAILURE(StartLive(traceEnv, "4001"));
    // Entering the world starts the recording; the pointer then rests where
    // it covers no widget, so the pictures do not depend on where it was.
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120 rest")) << live_.Log();
    ASSERT_EQ(Agent("IsRecording()"), 1) << live_.Log();
    const size_t parts = sizeof kParts / sizeof kParts[0];
    for (size_t part = 0; part < parts; ++part) {
        const std::string mark = "part" + std::to_string(part);
        ASSERT_EQ(server_.Control("wait " + mark + " 60000", false, 65000), "ok\n") << live_.Log();
        // A quiet moment: what the messages started has come to rest.
        Sleep(1500);
        ASSERT_TRUE(PressF10());
        const fs::path shot = work / "live-shots" / ("1-" + std::to_string(part) + ".bmp");
        ASSERT_TRUE(WaitFor([&] { return fs::exists(shot); }, 30)) << mark << "\n" << live_.Log();
        ASSERT_EQ(server_.Control("release " + mark, false), "ok\n");
    }
    Sleep(500);
    Agent("StopRecord(1)");
    const std::vector<fs::path> replays = Replays();
    ASSERT_EQ(replays.size(), 1u) << live_.Log();
    EXPECT_EQ(live_.Close(), 0) << live_.Log();
    const std::vector<Session> live = ReadTrace(work / "live.trace");
    ASSERT_EQ(live.size(), 1u);
    ASSERT_FALSE(live[0].net.empty());
    // The rekey reached the client halfway: messages came before and after it.
    const auto rekeyed = std::find_if(live[0].net.begin(), live[0].net.end(), [](const std::string& rest) {
        return rest.rfind(" " + std::to_string(kRekeyMessage) + " ", 0) == 0;
    });
    ASSERT_NE(rekeyed, live[0].net.end()) << live_.Log();
    EXPECT_NE(rekeyed, live[0].net.begin());
    EXPECT_NE(rekeyed + 1, live[0].net.end());
    EXPECT_EQ(live_.Log().find("does not decipher"), std::string::npos) << live_.Log();

    // ---- the replay player, the same clock ----
    ClientRun player;
    struct Keep {
        ReplaySession* test;
        const fs::path& work;
        const ClientRun& player;
        ~Keep() { test->KeepOnFailure(work, player); }
    } keep{this, work, player};
    player.SetProgram("wqplayer");
    ASSERT_TRUE(player.UsePrivateDisplay());
    const std::string playEnv = std::string(kClockEnv) + " YX_SESSION_TRACE='" + (work / "play.trace").string() +
                                "' YX_MARKER_SHOTS='" + (work / "play-shots").string() + "' XDG_DATA_HOME='" +
                                (player.folder() / "data").string() + "' XDG_RUNTIME_DIR='" +
                                player.folder().string() + "'";
    player.Start("'" + replays[0].string() + "'", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + playEnv);
    ASSERT_TRUE(WaitFor([&] { return CountLog(player, "delete filemgr") >= 1 || !player.Running(); }, 300))
        << player.Log() << player.Stderr();
    ASSERT_TRUE(player.Running()) << player.Log() << player.Stderr();

    // A playback equals the live session: the same messages, the same input,
    // at the same ticks, and the same pictures at every F10.
    auto expectSameAsLive = [&](const Session& played, int session) {
        EXPECT_EQ(played.net, live[0].net) << "playback " << session;
        EXPECT_EQ(played.input, live[0].input) << "playback " << session;
        EXPECT_EQ(played.timed, live[0].timed) << "playback " << session;
        for (size_t part = 0; part < parts; ++part) {
            const std::string name = std::to_string(part) + ".bmp";
            EXPECT_EQ(DifferentPixels(work / "live-shots" / ("1-" + name),
                                      work / "play-shots" / (std::to_string(session) + "-" + name)),
                      0)
                << "playback " << session << ", picture at F10 number " << part;
        }
    };
    std::vector<Session> played = ReadTrace(work / "play.trace");
    ASSERT_EQ(played.size(), 1u) << player.Log();
    expectSameAsLive(played[0], 1);
    EXPECT_EQ(player.Log().find("does not decipher"), std::string::npos) << player.Log();

    // Play again after the end: it starts over. Stop ends it at its first
    // picture, and play starts it over once more, to the end.
    constexpr int kPlayX = 246, kStopX = 223, kButtonsY = 43;
    ASSERT_TRUE(Panel(player, kPlayX, kButtonsY));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(work / "play-shots" / "2-0.bmp"); }, 120)) << player.Log();
    ASSERT_TRUE(Panel(player, kStopX, kButtonsY));
    ASSERT_TRUE(WaitFor([&] { return CountLog(player, "delete filemgr") >= 2; }, 120)) << player.Log();
    ASSERT_TRUE(Panel(player, kPlayX, kButtonsY));
    ASSERT_TRUE(WaitFor([&] { return CountLog(player, "delete filemgr") >= 3 || !player.Running(); }, 300))
        << player.Log();
    played = ReadTrace(work / "play.trace");
    ASSERT_EQ(played.size(), 3u) << player.Log();
    // The stopped one played the start of the session and not all of it.
    EXPECT_LT(played[1].timed.size(), live[0].timed.size());
    EXPECT_TRUE(std::equal(played[1].timed.begin(), played[1].timed.end(), live[0].timed.begin()));
    EXPECT_FALSE(fs::exists(work / "play-shots" / ("2-" + std::to_string(parts - 1) + ".bmp")));
    expectSameAsLive(played[2], 3);
    EXPECT_EQ(player.Close(60), 1) << player.Log();
}

// A lock prompt opened and cancelled while recording: the key strokes after
// it are recorded again, so the replay takes the same input and reaches the
// same picture at the F10 pressed after the cancel. (The replay never opens
// the prompt; once the cancelled one has gone the pictures agree.)
TEST_F(ReplaySession, ACancelledLockPromptReplaysToTheSameEnd) {
    const fs::path work = live_.folder() / "replay-lock";
    fs::create_directories(work / "live-shots");
    fs::create_directories(work / "play-shots");
    yxtest::WriteFile(live_.folder() / "scenarios/replay-lock.scn",
                      "expect selectChar within 60000\nmark entered\nhold entered\n"
                      "send 28 operation=7 data.result.arg=2\nmark prompt\nhold prompt\n");
    ASSERT_TRUE(server_.Start()) << yxtest::ReadFile(live_.folder() / "testserver.txt");
    ASSERT_EQ(server_.Control("scenario replay-lock", false), "ok\n");
    const std::string traceEnv = std::string(kClockEnv) + " YX_SESSION_TRACE='" + (work / "live.trace").string() +
                                 "' YX_MARKER_SHOTS='" + (work / "live-shots").string() + "'";
    ASSERT_NO_FATAL_FAILURE(StartLive(traceEnv, "4001"));
    ASSERT_TRUE(Drive("actor wait 'loadmap:' 120 rest")) << live_.Log();
    ASSERT_EQ(Agent("IsRecording()"), 1) << live_.Log();
    ASSERT_EQ(server_.Control("wait entered 60000", false, 65000), "ok\n") << live_.Log();
    ASSERT_TRUE(WaitGameMs(1000)) << live_.Log();
    ASSERT_EQ(server_.Control("release entered", false), "ok\n");
    ASSERT_EQ(server_.Control("wait prompt 60000", false, 65000), "ok\n") << live_.Log();
    ASSERT_TRUE(WaitFor([&] { return Agent("Win_IsVisible('UI.seculock') and 1 or 0") == 1; }, 60)) << live_.Log();
    // The player cancels the prompt (what its Cancel button does).
    ASSERT_EQ(Agent("(function() VerifySecuLock(0, 0, 'UI.seculock.pwd') Win_ShowWidget('UI.seculock', false) return 1 end)()"), 1) << live_.Log();
    // The dialog's fade has ended and the world come to rest.
    ASSERT_TRUE(WaitGameMs(1500)) << live_.Log();
    ASSERT_TRUE(PressF10());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(work / "live-shots" / "1-0.bmp"); }, 30)) << live_.Log();
    ASSERT_EQ(server_.Control("release prompt", false), "ok\n");
    ASSERT_TRUE(WaitGameMs(500)) << live_.Log();
    Agent("StopRecord(1)");
    const std::vector<fs::path> replays = Replays();
    ASSERT_EQ(replays.size(), 1u) << live_.Log();
    EXPECT_EQ(live_.Close(), 0) << live_.Log();
    const std::vector<Session> live = ReadTrace(work / "live.trace");
    ASSERT_EQ(live.size(), 1u);

    ClientRun player;
    struct Keep {
        ReplaySession* test;
        const fs::path& work;
        const ClientRun& player;
        ~Keep() { test->KeepOnFailure(work, player); }
    } keep{this, work, player};
    player.SetProgram("wqplayer");
    ASSERT_TRUE(player.UsePrivateDisplay());
    const std::string playEnv = std::string(kClockEnv) + " YX_SESSION_TRACE='" + (work / "play.trace").string() +
                                "' YX_MARKER_SHOTS='" + (work / "play-shots").string() + "' XDG_DATA_HOME='" +
                                (player.folder() / "data").string() + "' XDG_RUNTIME_DIR='" +
                                player.folder().string() + "'";
    player.Start("'" + replays[0].string() + "'", "SDL_VIDEODRIVER=x11 TZ=UTC0 " + playEnv);
    ASSERT_TRUE(WaitFor([&] { return CountLog(player, "delete filemgr") >= 1 || !player.Running(); }, 300))
        << player.Log() << player.Stderr();
    const std::vector<Session> played = ReadTrace(work / "play.trace");
    ASSERT_EQ(played.size(), 1u) << player.Log();
    // The F10 after the cancel was recorded: the replay takes the same input
    // and the same traffic, and shoots the same picture.
    EXPECT_EQ(played[0].net, live[0].net);
    EXPECT_EQ(played[0].input, live[0].input);
    EXPECT_EQ(DifferentPixels(work / "live-shots" / "1-0.bmp", work / "play-shots" / "1-0.bmp"), 0);
    player.Close(60);
}

// The input events of a replay file (".wqp"): kind, data0 for each.
std::vector<std::pair<int32_t, uint32_t>> ReplayInput(const fs::path& file) {
    std::vector<std::pair<int32_t, uint32_t>> input;
    const std::string bytes = yxtest::ReadFile(file);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    auto u32 = [&](size_t at) { return at + 4 <= bytes.size() ? bytes::LoadLe32(b + at) : 0xFFFFFFFFu; };
    // As the client writes it: a 152-byte header with the compressed
    // account's length at 12 and the event count at 20, then the account,
    // then the events (the cursor trailer after them is not read here).
    size_t at = 152 + size_t(u32(12));
    const uint32_t count = u32(20);
    for (uint32_t i = 0; i < count && at + 12 <= bytes.size(); ++i) {
        const uint32_t type = u32(at);
        at += 12;
        if (type == 0) {
            input.emplace_back(static_cast<int32_t>(u32(at)), u32(at + 4));
            at += 12;
        } else if (type == 1) {
            at += 12 + size_t(u32(at)) + u32(at + 4);
        } else if (type == 2) {
            at += 24;
        } else if (type == 3) {
            at += 255;
        }
    }
    return input;
}

// A byte string as cs.log writes an array of unsigned bytes.
std::string AsDumped(const std::string& bytes) {
    std::string out;
    char one[16];
    for (unsigned char c : bytes) {
        if (c >= 33 && c <= 126) std::snprintf(one, sizeof one, "%x[%c] ", c, c);
        else std::snprintf(one, sizeof one, "%x ", c);
        out += one;
    }
    return out;
}

// A password as the lock and the foster dialog send it: a-z 0-25, A-Z 26-51, 0-9 52-61.
std::string Mapped(const std::string& text) {
    std::string out;
    for (char c : text)
        out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' + 26 : c - '0' + 52);
    return out;
}

// With the server's log switch on, a player of a locked account types the
// lock's password on the way in, and then, while the session is recorded,
// the family stash password, the foster password, a mountain team's
// password, the second password and the security card's code, each with
// real key presses into its dialog's box. cs.log names each of those
// requests and withholds its fields, as it does the new session key the
// server sends; none of the secrets shows there in any form, and the
// recording holds the player's clicks but no key typed.
TEST_F(ReplaySession, TypedSecretsReachNeitherTheTrafficLogNorTheRecording) {
    ASSERT_TRUE(server_.Start()) << yxtest::ReadFile(live_.folder() / "testserver.txt");
    ASSERT_EQ(server_.Control("scenario secrets", false), "ok\n");
    ASSERT_NO_FATAL_FAILURE(StartLive("", "4002"));
    ASSERT_TRUE(Drive("actor wait 'secu lock: 62 key images'")) << live_.Log();
    const std::string lock = "abc123";
    ASSERT_TRUE(Drive("secu " + lock + " wait 'secu lock: verified' wait 'loadmap:' 120 rest")) << live_.Log();
    ASSERT_EQ(Agent("IsRecording()"), 1) << live_.Log();
    ASSERT_EQ(server_.Control("wait entered 60000", false, 65000), "ok\n") << live_.Log();
    ASSERT_EQ(server_.Control("release entered", false), "ok\n");

    // The middle of a widget, through the agent: x * 10000 + y.
    auto clickOn = [&](const std::string& path) {
        const int32_t at = Agent("(function() local r = Win_GetRect('" + path +
                                 "') return math.floor(r.x + r.w / 2) * 10000 + math.floor(r.y + r.h / 2) end)()");
        if (at <= 0) return false;
        live_.Click(at / 10000, at % 10000);
        return true;
    };
    // The player clicks into the box and types; every key has arrived once
    // the box shows a star for each character.
    auto typeInto = [&](const std::string& path, const std::string& text) {
        if (!clickOn(path)) return false;
        if (!WaitFor([&] { return Agent("Win_IsFocused('" + path + "') and 1 or 0") == 1; }, 30)) return false;
        if (!yxtest::Shell(live_.DisplayPrefix() + "xdotool type --window " + live_.window() + " --delay 60 '" + text + "'"))
            return false;
        return WaitFor([&] { return Agent("string.len(Win_GetText('" + path + "'))") == static_cast<int32_t>(text.size()); }, 30);
    };
    auto arrived = [&](const std::string& mark) { return server_.Control("wait " + mark + " 60000", false, 65000) == "ok\n"; };
    auto show = [&](const std::string& path, bool on) {
        return Agent("(function() Win_ShowWidget('" + path + "', " + (on ? "true" : "false") + ") Win_BringToTop('" + path +
                     "') return 1 end)()") == 1;
    };

    // Each dialog: its boxes (the same secret in each), the button that
    // sends it and the server's mark once the request is in.
    const std::string stash = "Fm7qLx", foster = "hw4Tg8", mountain = "pq2Zr7", second = "Sd9kWn", card = "48213957";
    struct Dialog {
        std::string panel;
        std::vector<std::string> boxes;
        std::string send, mark, secret;
    };
    const Dialog dialogs[] = {
        {"UI.gameui.famstashpwd", {"pwd1", "pwd2"}, "ok", "stash", stash},
        {"UI.gameui.foster", {"pwd"}, "unlock", "foster", foster},
        {"UI.gameui.mtlist", {"pwd", "pwd2"}, "create", "mountain", mountain},
        {"UI.gameui.pwd", {"a"}, "verify", "second", second},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.panel);
        ASSERT_TRUE(show(d.panel, true));
        for (const std::string& box : d.boxes) ASSERT_TRUE(typeInto(d.panel + "." + box, d.secret)) << live_.Log();
        ASSERT_TRUE(clickOn(d.panel + "." + d.send));
        ASSERT_TRUE(arrived(d.mark)) << ::testing::PrintToString(server_.List("failures")) << live_.Log();
        ASSERT_TRUE(show(d.panel, false));
    }
    ASSERT_TRUE(WaitFor([&] { return Agent("Win_IsVisible('UI.secucard') and 1 or 0") == 1; }, 60)) << live_.Log();
    ASSERT_TRUE(typeInto("UI.secucard.answer", card)) << live_.Log();
    ASSERT_TRUE(clickOn("UI.secucard.ok"));
    ASSERT_TRUE(arrived("card")) << ::testing::PrintToString(server_.List("failures")) << live_.Log();
    // The gift codes come last; the client has logged their message.
    ASSERT_TRUE(arrived("gifts")) << ::testing::PrintToString(server_.List("failures"));
    ASSERT_TRUE(WaitFor([&] { return yxtest::ReadFile(live_.folder() / "cs.log").find("[SVRMSG 57]") != std::string::npos; }, 60));
    EXPECT_TRUE(server_.List("failures").empty()) << ::testing::PrintToString(server_.List("failures"));
    Agent("StopRecord(1)");
    const std::vector<fs::path> replays = Replays();
    ASSERT_EQ(replays.size(), 1u) << live_.Log();
    EXPECT_EQ(live_.Close(), 0) << live_.Log();

    // cs.log names each secret request and the new key, and withholds their fields.
    const std::string cs = yxtest::ReadFile(live_.folder() / "cs.log");
    for (const char* named : {"[CLTMSG 52]: sub 23, fields withheld", "[CLTMSG 45]: sub 30, fields withheld",
                              "[CLTMSG 90]: sub 12, fields withheld", "[CLTMSG 90]: sub 14, fields withheld",
                              "[CLTMSG 61]: sub -1, fields withheld", "[CLTMSG 52]: sub 11, fields withheld",
                              "[SVRMSG 37]: fields withheld", "[SVRMSG 57]: fields withheld"})
        EXPECT_NE(cs.find(named), std::string::npos) << named << "\n" << cs;
    // No secret in any form a request carries it: as typed, mapped, as its
    // digest, as the fields the dump writes.
    uint8_t digest[16];
    Md5Buffer(digest, stash.data(), stash.size());
    // The new key's seed, as secrets.scn's rekey step sends it.
    const std::string rekey = "5e7c0a91d24b38f6e0175ac39b82d44f";
    ASSERT_NE(yxtest::ReadFile(live_.folder() / "scenarios/secrets.scn").find("rekey hex:" + rekey), std::string::npos);
    std::string key;
    for (size_t i = 0; i < rekey.size(); i += 2) key += static_cast<char>(std::stoi(rekey.substr(i, 2), nullptr, 16));
    const std::vector<std::string> secrets = {lock, Mapped(lock), stash, std::string(reinterpret_cast<char*>(digest), 16), foster,
                                              Mapped(foster), mountain, second, card, key,
                                              // secrets.scn's gift code
                                              "Gk7Rp2Vx"};
    for (const std::string& secret : secrets) {
        EXPECT_EQ(cs.find(secret), std::string::npos) << AsDumped(secret);
        EXPECT_EQ(cs.find(AsDumped(secret)), std::string::npos) << AsDumped(secret);
    }
    // The recording kept the player's clicks, and no key at all.
    const auto input = ReplayInput(replays[0]);
    const int clicks = static_cast<int>(std::count_if(input.begin(), input.end(), [](const auto& e) { return e.first == 10; }));
    EXPECT_GE(clicks, 5);
    for (const auto& [kind, code] : input)
        EXPECT_TRUE(kind != 0 && kind != 1 && kind != 2 && kind != 3 && kind != 16) << "input " << kind << " " << code;
}

}  // namespace
