// The test server as run.sh and the whole-client tests start it: a program
// that takes free ports, says which in its ready file and obeys its control
// socket.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "net/proto/socket_url.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "tests/net/net_fixture.h"

namespace nettest {
namespace {

// Two tests exercise the test server from opposite sides. The first runs the built program as a
// child process, learns its ports from the ready file, checks the client settings it wrote, and
// then talks to it over TCP through Ask. The second runs a TestServer inside the test process,
// connects to its g1 port as a client would, and calls Control directly.
class TestServerProgramTest : public worldtest::WorldTest {};

// Reads one byte at a time up to the line feed, so later lines of a longer reply stay in the
// socket for the next call. When a read brings no byte, whatever has arrived so far is returned,
// possibly an empty string.
std::string Ask(platform::SocketHandle s, const std::string& line) {
    const std::string out = line + "\n";
    ::SendAll(s, out.data(), out.size(), 2000);
    std::string reply;
    char c = 0;
    while (::RecvOnce(s, &c, 1, 2000) == 1 && c != '\n') reply += c;
    return reply;
}

TEST_F(TestServerProgramTest, FreePortsReadyFileAndControl) {
    const auto program = yxtest::GameDir() / "testserver";
    ASSERT_TRUE(std::filesystem::exists(program)) << "build the game folder first: " << program;
    const std::string ready = (dir_ / "ready.txt").string();
    const int pid = platform::StartProgram({program.string(), "--config",
                                            (yxtest::SourceDir() / "content/testserver/testserver.cfg").string(), "--tables",
                                            (yxtest::GameDir() / "resbin/ov_cs.bin").string(), "--ports", "0", "--ready", ready,
                                            "--write-client", dir_.str()});
    ASSERT_GT(pid, 0);
    // Polls for at most 100 x 50 ms, about 5 s.
    for (int i = 0; i < 100 && !std::filesystem::exists(ready); ++i) platform::SleepMs(50);
    ASSERT_TRUE(std::filesystem::exists(ready));
    std::istringstream in(yxtest::ReadFile(ready));
    std::string word, control, voice;
    while (in >> word) {
        // rfind from position 0 matches only at the start of the word, and 8 is the length of
        // "control=", so "control=6001" gives "6001".
        if (word.rfind("control=", 0) == 0) control = word.substr(8);
        if (word.rfind("voice=", 0) == 0) voice = word.substr(6);
    }
    ASSERT_FALSE(control.empty());
    ASSERT_FALSE(voice.empty()) << "the voice relay is one more service";
    // The line feed in the search makes the whole number match: port 600 would not pass for 6001.
    EXPECT_NE(yxtest::ReadFile(dir_ / "voice.cfg").find("relay_port=" + voice + "\n"), std::string::npos);
    EXPECT_NE(yxtest::ReadFile(dir_ / "svaddr.txt").find("tcp://127.0.0.1:"), std::string::npos);
    EXPECT_NE(yxtest::ReadFile(dir_ / "update.cfg").find("addr0=127.0.0.1:"), std::string::npos);
    platform::SocketHandle s = ConnectUrl(("tcp://127.0.0.1:" + control).c_str(), 2000);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Ask(s, "scenario busy"), "ok");
    EXPECT_EQ(Ask(s, "send 10 kind=1"), "error no client");
    EXPECT_EQ(Ask(s, "bogus"), "error unknown command");
    // A lone "." ends a listing, so getting it as the first line means the echo is empty.
    EXPECT_EQ(Ask(s, "echo"), ".");
    ::OsCloseSocket(s);
    EXPECT_TRUE(platform::EndProgram(pid, 3000));
}

// A client's bad bytes close only its own connection.
TEST_F(TestServerProgramTest, BadBytesCloseOnlyThatConnection) {
    UseGameFiles({"resbin/ov_cs.bin"});
    // The codec is loaded before the server starts and released only after it stops, so it is
    // there for the server's whole life.
    ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
    TestServerConfig cfg;
    std::string why;
    ASSERT_TRUE(LoadTestServerConfig((yxtest::SourceDir() / "content/testserver/testserver.cfg").string(), &cfg, &why)) << why;
    TestServer server(cfg);
    ASSERT_TRUE(server.Start(TestServer::Ports(), &why)) << why;
    const std::string g1 = "tcp://127.0.0.1:" + std::to_string(server.ports().g1);
    platform::SocketHandle bad = ConnectUrl(g1.c_str(), 2000);
    ASSERT_GE(bad, 0);
    // An array with sizeof, since the text begins with a zero byte and strlen would count nothing.
    const char junk[] = "\x00\x05 a header shorter than any header";
    ::SendAll(bad, junk, sizeof junk, 1000);
    char c;
    EXPECT_EQ(::RecvOnce(bad, &c, 1, 3000), -1);  // closed by the server
    ::OsCloseSocket(bad);
    // A new connection to the same port shows that the listener outlived the bad one.
    platform::SocketHandle good = ConnectUrl(g1.c_str(), 2000);
    EXPECT_GE(good, 0);
    ::OsCloseSocket(good);
    EXPECT_EQ(server.Control("scenario ok"), "ok");
    server.Stop();
    CodecRelease();
}

}  // namespace
}  // namespace nettest
