// Two voicepeers against the test server's relay, each a program of its own
// with SDL's disk audio driver (input from a file, output to a file, in real
// time): a team talk carries a 440 Hz tone through the pitch effect at +12
// to the member's speaker file at 622 Hz; a refused call; a whisper; a
// member that asks for and returns a microphone; a muted member hears
// nothing; a capture device that cannot open. Scripts wait for notices,
// never for fixed times; the sleeps inside them are the talk itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/net_socket.h"
#include "platform/process.h"
#include "tests/support/test_support.h"
#include "tests/voice/tone_support.h"

namespace {

namespace fs = std::filesystem;

using voicetest::ClearestSecond;
using voicetest::LoudestSecond;
using voicetest::PeakHz;
using voicetest::ReadSamples;
using voicetest::WriteTone;

class VoicePeers : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path game = yxtest::GameDir();
        ASSERT_TRUE(fs::exists(game / "voicepeer")) << "voicepeer is built into the game folder";
        const std::string ready = (dir_.path() / "ready.txt").string();
        server_ = platform::StartProgram({"/bin/sh", "-c",
                                          "exec '" + (game / "testserver").string() + "' --config '" +
                                              (game / "testserver.cfg").string() + "' --tables '" +
                                              (game / "resbin/ov_cs.bin").string() + "' --ports 0 --ready '" + ready +
                                              "' --write-client '" + dir_.str() + "' 2> '" + dir_.str() + "/server.err'"});
        ASSERT_GT(server_, 0);
        for (int i = 0; i < 200 && !fs::exists(ready); ++i) platform::SleepMs(50);
        ASSERT_TRUE(fs::exists(ready)) << "the test server starts";
        ASSERT_TRUE(fs::exists(dir_.path() / "voice.cfg"));
    }
    void TearDown() override {
        if (server_ > 0) platform::EndProgram(server_, 3000);
    }
    struct Peer {
        std::string name;
        int pid = 0;
    };
    // Starts a voicepeer in its own folder (dir/name) with the script and
    // its audio input file (none: a missing file).
    Peer Start(const std::string& name, int uin, const std::string& key, const std::string& script, double toneHz = 0,
               bool input = true) {
        const fs::path home = dir_.path() / name;
        fs::create_directories(home);
        fs::copy_file(dir_.path() / "voice.cfg", home / "voice.cfg", fs::copy_options::overwrite_existing);
        // Literals here are GBK; scripts, like notices, are UTF-8.
        yxtest::WriteFile(home / "script.txt", platform::GbkToUtf8(script));
        if (input) WriteTone(home / "in.raw", toneHz, 30, 8000);
        const std::string cmd = "cd '" + home.string() + "' && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN=in.raw " +
                                "SDL_DISKAUDIOFILE=out.raw exec '" + (yxtest::GameDir() / "voicepeer").string() +
                                "' --uin " + std::to_string(uin) + " --key " + key +
                                " --log voice.log script.txt > stdout.txt 2> stderr.txt";
        Peer p{name, platform::StartProgram({"/bin/sh", "-c", cmd})};
        EXPECT_GT(p.pid, 0);
        // Logged in at the relay before the next peer calls it.
        for (int waited = 0; waited < 20000 && platform::ProgramRunning(p.pid); waited += 20) {
            if (yxtest::ReadFile(home / "stdout.txt").find("ready: ") != std::string::npos) break;
            platform::SleepMs(20);
        }
        return p;
    }
    // Waits for the peers to end (each script ends itself).
    void Finish(std::initializer_list<Peer> peers) {
        for (const Peer& p : peers) {
            for (int waited = 0; waited < 90000 && platform::ProgramRunning(p.pid); waited += 50) platform::SleepMs(50);
            EXPECT_FALSE(platform::ProgramRunning(p.pid)) << p.name << " ran its script to the end";
            if (platform::ProgramRunning(p.pid)) platform::EndProgram(p.pid, 1000);
        }
    }
    // A peer's printed lines, back in GBK to compare with the literals here.
    std::string Out(const std::string& name) {
        return platform::Utf8ToGbk(yxtest::ReadFile(dir_.path() / name / "stdout.txt"));
    }
    std::string Err(const std::string& name) { return yxtest::ReadFile(dir_.path() / name / "stderr.txt"); }
    std::vector<int16_t> Heard(const std::string& name) { return ReadSamples(dir_.path() / name / "out.raw"); }
    std::string ServerLog() { return yxtest::ReadFile(dir_.path() / "server.err"); }
    // A line to the test server's control socket and its reply line.
    std::string Ask(const std::string& line) {
        std::istringstream in(yxtest::ReadFile(dir_.path() / "ready.txt"));
        std::string word;
        int port = 0;
        while (in >> word)
            if (word.rfind("control=", 0) == 0) port = std::atoi(word.c_str() + 8);
        platform::SocketHandle s = platform::OpenTcpSocket();
        if (!platform::ConnectWithTimeout(s, platform::LoopbackAddress(), static_cast<uint16_t>(port), 2000)) {
            platform::CloseSocket(s);
            return "no control socket";
        }
        const std::string out = line + "\n";
        platform::SendAll(s, out.data(), out.size(), 2000);
        std::string reply;
        char c = 0;
        for (int waited = 0; waited < 30000;) {
            const int n = platform::RecvOnce(s, &c, 1, 100);
            if (n < 0 || (n == 1 && c == '\n')) break;
            if (n == 1) reply += c;
            else waited += 100;
        }
        platform::CloseSocket(s);
        if (reply.empty()) return "no reply on port " + std::to_string(port) + ": " + ServerLog();
        return reply;
    }

    yxtest::TempDir dir_;
    int server_ = 0;
};

TEST_F(VoicePeers, ATeamTalkCarriesTheLeadersPitchedVoice) {
    const Peer b = Start("b", 5002, "k2",
                         "caller team 5001\n"
                         "wait notice \"加入组队聊天频道！\"\n"
                         "sleep 4000\n"
                         "end\n");
    const Peer a = Start("a", 5001, "k1",
                         "pitch team 12\n"
                         "start team 5002 mics=2 mode=0 gather=30\n"
                         "wait notice \"成功加入组队语音聊天！\"\n"
                         "sleep 4000\n"
                         "end\n",
                         440);
    Finish({a, b});
    EXPECT_NE(Out("a").find("notice: 开启组队语音聊天！"), std::string::npos) << Out("a") << Err("a");
    EXPECT_NE(Out("b").find("notice: 加入组队聊天频道！"), std::string::npos) << Out("b") << Err("b");
    const std::vector<int16_t> heard = Heard("b");
    size_t start = 0;
    ASSERT_GT(LoudestSecond(heard, &start), 1000) << "B hears A";
    EXPECT_NEAR(PeakHz(heard, start), 622.25, 3) << "440 Hz twelve steps up";
    const std::string server = ServerLog();
    EXPECT_NE(server.find("relay: MEDIA 5001 -> 5002 (first)"), std::string::npos) << server;
    // The trace of both sides lies between the log's banners; no key in stdout.
    const std::string log = yxtest::ReadFile(dir_.path() / "a" / "voice.log");
    const size_t opened = log.find("  开始记录\n"), closed = log.rfind("  结束纪录\n");
    ASSERT_NE(opened, std::string::npos) << log;
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_EQ(log.rfind("  开始记录\n"), opened) << "one session, one start banner";
    EXPECT_EQ(log.compare(0, 3, "\n\n-"), 0) << "the start banner opens the file";
    EXPECT_EQ(log.substr(log.size() - 2), "\n\n") << "the end banner closes it";
    for (const char* line : {"CTeamTalk::CTeamTalk", "CHANNEL_CREATEOK", "TALKER::EVENT_CALL_CONNECTED",
                             "TALKER::EVENT_CALL_SETMEDIAPROCESS", "MSG_TALKER_JOINCONF_OK", "CTalker::UnInit()"}) {
        const size_t at = log.find(line);
        EXPECT_TRUE(at > opened && at < closed) << line << " lies between the banners";
    }
    EXPECT_EQ(Out("a").find("k1"), std::string::npos);
}

TEST_F(VoicePeers, ARefusedCallAndAWhisper) {
    // B accepts no call from A: A hears the refusal.
    const Peer b = Start("b", 5002, "k2", "sleep 3000\nend\n");
    const Peer a = Start("a", 5001, "k1", "start team 5002 mics=2 mode=0 gather=30\nwait notice \"拒绝加入聊天！\"\nend\n");
    Finish({a, b});
    EXPECT_NE(Out("a").find("拒绝加入聊天！"), std::string::npos) << Out("a") << Err("a");

    const Peer c = Start("c", 5003, "k3", "caller whisper 5001\nwait notice \"开始语音交谈！\"\nsleep 2000\nend\n");
    const Peer w = Start("w", 5001, "k1", "start whisper 5003\nwait notice \"开始语音交谈！\"\nsleep 2000\nend\n", 440);
    Finish({w, c});
    EXPECT_NE(Out("w").find("开始语音交谈！"), std::string::npos) << Out("w") << Err("w");
    size_t start = 0;
    EXPECT_GT(LoudestSecond(Heard("c"), &start), 1000) << "the whisper carries A's voice";
}

// The leader ends a talk at once, before its member has answered, and
// starts a new one: the first channel closes with the talk, so the member's
// record of it goes and the new call is accepted rather than refused as a
// duplicate ("重复的用户连接！").
TEST_F(VoicePeers, AMemberLeftUnansweredAcceptsTheLeadersNextCall) {
    // The member stays a while after it joins: a second call would find it.
    const Peer b = Start("b", 5002, "k2",
                         "caller team 5001\n"
                         "wait notice \"加入组队聊天频道！\" 20\n"
                         "sleep 3000\n"
                         "end\n");
    const Peer a = Start("a", 5001, "k1",
                         "start team 5002 mics=2 mode=0 gather=30\n"
                         "close team\n"
                         "sleep 1500\n"
                         "start team 5002 mics=2 mode=0 gather=30\n"
                         "wait notice \"成功加入组队语音聊天！\" 20\n"
                         "sleep 500\n"
                         "end\n");
    Finish({a, b});
    EXPECT_NE(Out("b").find("notice: 加入组队聊天频道！"), std::string::npos) << Out("b") << Err("b") << ServerLog();
    EXPECT_EQ(Out("b").find("重复的用户连接！"), std::string::npos) << Out("b");
    EXPECT_NE(Out("a").find("notice: [5002] 成功加入组队语音聊天！"), std::string::npos) << Out("a") << Err("a");
}

TEST_F(VoicePeers, AMutedMemberHearsNothingWhileTheLeaderSends) {
    const Peer b = Start("b", 5002, "k2", "caller team 5001\naudio 0\nwait notice \"加入组队聊天频道！\"\nsleep 3000\nend\n");
    const Peer a = Start("a", 5001, "k1",
                         "start team 5002 mics=2 mode=0 gather=30\nwait notice \"成功加入组队语音聊天！\"\nsleep 3000\nend\n", 440);
    Finish({a, b});
    EXPECT_NE(ServerLog().find("relay: MEDIA 5001 -> 5002 (first)"), std::string::npos) << "A still sends";
    size_t start = 0;
    EXPECT_LT(LoudestSecond(Heard("b"), &start), 50) << "B's speaker stays silent";
}

TEST_F(VoicePeers, AMemberAsksForAndReturnsTheMicrophone) {
    const Peer b = Start("b", 5002, "k2",
                         "caller team 5001\nwait notice \"加入组队聊天频道！\"\nrequest\nwait notice \"拿到话筒！\"\n"
                         "sleep 2500\nput\nwait notice \"放下话筒！\"\nsleep 500\nend\n",
                         300);
    // The leader shows no notice for either; its own view of B's state follows.
    const Peer a = Start("a", 5001, "k1",
                         "start team 5002 mics=2 mode=0 gather=30\nwait notice \"成功加入组队语音聊天！\"\n"
                         "wait state 5002 3\nwait state 5002 2\nend\n");
    Finish({a, b});
    EXPECT_NE(Out("b").find("拿到话筒！"), std::string::npos) << Out("b") << Err("b");
    const std::string seen = Out("a");
    const size_t took = seen.find("state 5002: 3"), gave = seen.find("state 5002: 2");
    EXPECT_NE(took, std::string::npos) << seen << Err("a");
    EXPECT_NE(gave, std::string::npos) << seen << Err("a");
    EXPECT_LT(took, gave);
    // Its trace holds both requests.
    const std::string trace = yxtest::ReadFile(dir_.path() / "a" / "voice.log");
    EXPECT_NE(trace.find("MSG_USER_GET_MIC"), std::string::npos);
    EXPECT_NE(trace.find("MSG_USER_PUT_MIC"), std::string::npos);
    EXPECT_NE(Out("b").find("放下话筒！"), std::string::npos) << Out("b");
}

TEST_F(VoicePeers, ACaptureDeviceThatCannotOpen) {
    const Peer b = Start("b", 5002, "k2", "caller team 5001\nwait notice \"加入组队聊天频道！\"\nsleep 2000\nend\n");
    const Peer a = Start("a", 5001, "k1",
                         "start team 5002 mics=2 mode=0 gather=30\nwait notice \"可能听不到你的声音！\"\nend\n", 0, false);
    Finish({a, b});
    EXPECT_NE(Out("a").find("notice: 声音输入设备问题，[5002] 可能听不到你的声音！"), std::string::npos) << Out("a") << Err("a");
    // The talker component's own line goes to the voice log, not to stderr.
    const std::string trace = yxtest::ReadFile(dir_.path() / "a" / "voice.log");
    EXPECT_NE(trace.find("|  Vidmora: no audio input: "), std::string::npos) << trace;
    EXPECT_EQ(Err("a").find("Vidmora:"), std::string::npos) << Err("a");
}

// One voicepeer against the server's scripted peer: each answer of the
// handshake, a peer that never answers, a channel the peer closes mid-talk
// and the state messages it acknowledges.
TEST_F(VoicePeers, TheServersScriptedPeerAnswersAsToldAndAcknowledgesStates) {
    struct Case {
        const char* answer;
        const char* notice;
    };
    const Case cases[] = {
        {"2", "notice: [6001] 音频设备初始化失败！"},
        {"0", "notice: [6001] 连接超时！"},
        {"3", "notice: [6001] 拒绝加入聊天！"},
    };
    int run = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(Ask(std::string("voice peer 6001 answer ") + c.answer), "ok");
        const std::string name = "a" + std::to_string(run++);
        const Peer a = Start(name, 5001, "k1",
                             "start team 6001 mics=2 mode=0 gather=30\nwait notice \"" +
                                 std::string(c.notice).substr(std::string("notice: [6001]").size()) + "\"\nend\n");
        Finish({a});
        EXPECT_NE(Out(name).find(c.notice), std::string::npos) << c.answer << ": " << Out(name) << Err(name);
    }

    // Silent: the request arrives four times (three resends), then no more.
    ASSERT_EQ(Ask("voice peer 6002 answer silent"), "ok");
    const Peer s = Start("s", 5001, "k1", "start team 6002 mics=2 mode=0 gather=30\nsleep 3500\nend\n");
    Finish({s});
    EXPECT_EQ(Ask("voice count 6002 MSG_USER_CALL_REQUEST"), "4");

    // Accepted, then the peer closes the channel mid-talk; the leader's state
    // messages were acknowledged on the way.
    ASSERT_EQ(Ask("voice peer 6003 answer 1 tone 500"), "ok");
    const Peer t = Start("t", 5001, "k1",
                         "start team 6003 mics=2 mode=0 gather=30\nwait notice \"成功加入组队语音聊天！\"\n"
                         "wait notice \"通道关闭！\"\nend\n");
    EXPECT_EQ(Ask("voice expect 6003 MSG_USER_UPDATE_TALKER_STATE remaining=1 micnum=2 micmode=0 gather=30000 within 20000"),
              "ok");
    // The call request's fields as the leader wrote them.
    EXPECT_EQ(Ask("voice expect 6003 MSG_USER_CALL_REQUEST caller=5001 micnum=2 remaining=1 team=1"), "ok");
    EXPECT_EQ(Ask("voice expect 6003 MSG_USER_CALL_REQUEST micnum=5 within 100"), "error no MSG_USER_CALL_REQUEST at 6003");
    EXPECT_EQ(Ask("voice expect 6003 MSG_USER_GET_MIC answer=1"), "error unknown word answer=1");
    // The peer's tone reaches the leader's speaker.
    size_t start = 0;
    for (int waited = 0; waited < 20000 && LoudestSecond(Heard("t"), &start) < 1000; waited += 100) platform::SleepMs(100);
    const std::vector<int16_t> heard = Heard("t");
    ASSERT_GT(LoudestSecond(heard, &start), 1000) << ServerLog();
    EXPECT_NEAR(PeakHz(heard, start), 500, 3);
    // The peer closes its one channel by its id.
    const std::string channels = Ask("voice channels 6003");
    const size_t colon = channels.find(':');
    ASSERT_NE(colon, std::string::npos) << channels;
    EXPECT_EQ(channels.substr(colon + 1), "5001");
    EXPECT_EQ(Ask("voice close 6003 4242"), "error no channel 4242 at 6003");
    EXPECT_EQ(Ask("voice close 6003 " + channels.substr(0, colon)), "ok");
    Finish({t});
    EXPECT_EQ(Ask("voice channels 6003"), "none");
    EXPECT_NE(Out("t").find("notice: 和 [6003] 通道关闭！"), std::string::npos) << Out("t") << Err("t");
    EXPECT_NE(ServerLog().find("voice peer 6003: MSG_USER_UPDATE_TALKER_STATE"), std::string::npos);
    EXPECT_EQ(Ask("voice count 6003 MSG_USER_UPDATE_TALKER_STATE_ACK"), "0") << "the peer sends acks, it gets none";
    EXPECT_EQ(Ask("voice expect 6099 MSG_USER_CALL_REQUEST"), "error no voice peer 6099");
}

// The server's peer leads: it calls a voicepeer into its team, joins it to
// the conference, hands it a microphone on request and takes it back when
// returned; echoing what it hears, it lets the member hear its own voice
// while it holds the microphone.
TEST_F(VoicePeers, TheServersPeerLeadsATeam) {
    ASSERT_EQ(Ask("voice peer 6101 answer 3 echo"), "ok");
    const Peer b = Start("b", 5002, "k2",
                         "caller team 6101\nwait notice \"加入组队聊天频道！\"\nrequest\nwait notice \"拿到话筒！\"\n"
                         "wait state 6101 3\nsleep 2500\nput\nwait notice \"放下话筒！\"\nwait state 5002 2\nend\n",
                         300);
    EXPECT_EQ(Ask("voice call team 6101 5002 mics=2 mode=0 gather=30"), "ok");
    EXPECT_EQ(Ask("voice call team 6101"), "error voice call team <leader uin> <member uin>... [mics=<n>] [mode=<m>] [gather=<s>]");
    Finish({b});
    const std::string out = Out("b");
    for (const char* line : {"notice: 加入组队聊天频道！", "notice: 拿到话筒！", "state 6101: 3", "state 5002: 2"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out << Err("b");
    EXPECT_LT(out.find("notice: 拿到话筒！"), out.rfind("notice: 放下话筒！"));
    const std::string server = ServerLog();
    EXPECT_NE(server.find("voice peer 6101: gave the microphone"), std::string::npos) << server;
    EXPECT_NE(server.find("voice peer 6101: took back the microphone"), std::string::npos) << server;
    // Each request is answered twice (by the talk, then by the acknowledging layer).
    EXPECT_GE(std::atoi(Ask("voice count 6101 MSG_USER_ANSWER").c_str()), 2);
    EXPECT_NE(server.find("relay: MEDIA 5002 -> 6101 (first)"), std::string::npos) << "the member sends with the microphone";
    const std::vector<int16_t> heard = Heard("b");
    size_t start = 0;
    ASSERT_GT(LoudestSecond(heard, &start), 1000) << "the echo of B's voice";
    EXPECT_NEAR(PeakHz(heard, start), 300, 3);
}

// The leader resends its team's state every 500 ms until the member
// acknowledges it, three times at most: scripted peers lead others, one
// that acknowledges (one state message, acknowledged) and one that never
// does (four, then the leader gives up).
TEST_F(VoicePeers, TheLeadingPeerResendsItsStateUntilAcknowledged) {
    ASSERT_EQ(Ask("voice peer 6201 answer 1"), "ok");
    ASSERT_EQ(Ask("voice peer 6202 answer 1 noack"), "ok");
    // One member a leader, so each gets the state once, when it joins.
    ASSERT_EQ(Ask("voice call team 6200 6201 mics=3 mode=1 gather=30"), "ok");
    ASSERT_EQ(Ask("voice call team 6210 6202 mics=3 mode=1 gather=30"), "ok");
    EXPECT_EQ(Ask("voice expect 6200 MSG_USER_UPDATE_TALKER_STATE_ACK within 10000"), "ok");
    EXPECT_EQ(Ask("voice expect 6202 MSG_USER_UPDATE_TALKER_STATE micnum=3 remaining=2 within 10000"), "ok");
    for (int waited = 0; waited < 10000 && ServerLog().find("6202 never acknowledged") == std::string::npos; waited += 100)
        platform::SleepMs(100);
    const std::string server = ServerLog();
    EXPECT_NE(server.find("voice peer 6210: 6202 never acknowledged the state"), std::string::npos) << server;
    EXPECT_EQ(Ask("voice count 6202 MSG_USER_UPDATE_TALKER_STATE"), "4") << "sent, then resent three times";
    EXPECT_EQ(Ask("voice count 6210 MSG_USER_UPDATE_TALKER_STATE_ACK"), "0");
    platform::SleepMs(1200);  // more than two resend periods: none came
    EXPECT_EQ(Ask("voice count 6201 MSG_USER_UPDATE_TALKER_STATE"), "1") << "acknowledged at once";
    EXPECT_EQ(Ask("voice count 6200 MSG_USER_UPDATE_TALKER_STATE_ACK"), "1");
    EXPECT_EQ(server.find("6201 never acknowledged"), std::string::npos);
}

// The leading peer bridges its team: a member hears the leader's tone mixed
// with the other members' voices, never its own. B (440 Hz) takes a
// microphone; C hears 500 Hz and 440 Hz, B hears 500 Hz without its own 440.
TEST_F(VoicePeers, TheLeadingPeerMixesItsMembersVoices) {
    ASSERT_EQ(Ask("voice peer 6301 answer 3 tone 500"), "ok");
    // C listens from the moment B holds the microphone, and B talks on past
    // the end of C's listening, so a loaded machine cannot part the two.
    const Peer c = Start("c", 5003, "k3",
                         "caller team 6301\nwait notice \"加入组队聊天频道！\"\nwait state 5002 3 60\nsleep 4000\nend\n");
    const Peer b = Start("b", 5002, "k2",
                         "caller team 6301\nwait notice \"加入组队聊天频道！\"\nrequest\nwait notice \"拿到话筒！\"\n"
                         "sleep 7000\nend\n",
                         440);
    EXPECT_EQ(Ask("voice call team 6301 5002 5003 mics=3 mode=1 gather=30"), "ok");
    Finish({b, c});
    EXPECT_NE(ServerLog().find("relay: MEDIA 5002 -> 6301 (first)"), std::string::npos) << ServerLog();
    EXPECT_NE(Out("c").find("state 5002: 3"), std::string::npos) << Out("c") << Err("c");
    // A second of C's holds both voices, each a thousand times the power
    // at the frequency between them (the tone alone gives some 14); a
    // second of B's holds the tone a thousand times over B's own 440.
    const std::vector<int16_t> atC = Heard("c"), atB = Heard("b");
    size_t start = 0;
    ASSERT_GT(LoudestSecond(atC, &start), 1000) << Out("c") << Err("c");
    EXPECT_GT(ClearestSecond(atC, {500, 440}, 470), 1000) << "the leader's tone and B's voice through the leader";
    ASSERT_GT(LoudestSecond(atB, &start), 1000) << Out("b") << Err("b");
    EXPECT_GT(ClearestSecond(atB, {500}, 440), 1000) << "B never hears itself: its own voice would stand beside the tone in every second";
}

// The scenario language drives the same peer: voice-peer.scn answers a
// voicepeer's team call, waits for the state and for the microphone the
// leader gives it, then closes the channel; every statement was answered ok.
TEST_F(VoicePeers, AScenarioFileScriptsTheServersPeer) {
    ASSERT_EQ(Ask("scenario voice-peer"), "ok");
    const Peer t = Start("t", 5001, "k1",
                         "start team 6401 mics=2 mode=0 gather=30\nwait notice \"成功加入组队语音聊天！\"\n"
                         "sleep 2500\ngive 6401\nwait notice \"通道关闭！\"\nend\n");
    Finish({t});
    EXPECT_NE(Out("t").find("notice: 和 [6401] 通道关闭！"), std::string::npos) << Out("t") << Err("t") << ServerLog();
    const std::vector<int16_t> heard = Heard("t");
    size_t start = 0;
    ASSERT_GT(LoudestSecond(heard, &start), 1000) << ServerLog();
    EXPECT_NEAR(PeakHz(heard, start), 500, 3);
    const std::string server = ServerLog();
    EXPECT_NE(server.find("scenario voice-peer line 9: voice close 6401: ok"), std::string::npos) << server;
    EXPECT_EQ(Ask("failures"), ".");
}

// The local voice test: one player's microphone through the pitch effect
// and the codec to its own speaker, no other player needed.
TEST_F(VoicePeers, TheVoiceTestPlaysThePitchedVoiceBack) {
    const Peer a = Start("a", 5001, "k1", "pitch team 12\ntest start\nsleep 3000\ntest stop\nend\n", 440);
    Finish({a});
    const std::vector<int16_t> heard = Heard("a");
    size_t start = 0;
    ASSERT_GT(LoudestSecond(heard, &start), 1000) << Out("a") << Err("a");
    EXPECT_NEAR(PeakHz(heard, start), 622.25, 3) << "440 Hz twelve steps up";
    EXPECT_EQ(ServerLog().find("relay: MEDIA"), std::string::npos) << "nothing goes to the relay";
}

}  // namespace
