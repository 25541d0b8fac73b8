/*
 * Runs the real agent against a controller played by the test itself, in one process and on one
 * thread. The test listens on a port the system picks, writes that port into a config file, lets
 * the agent connect from it, and then talks to it with the server side of the codec. Poll passes
 * the messages on to the fake host and sends the script's answer back. The codec must be loaded
 * before a message is packed and the link factory installed before the agent connects; both are
 * global, so the end of the case undoes them.
 */
#include "net/proto/atp_net_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/atp_agent.h"
#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"

namespace {

// The agent's host: records input, answers snippets like a script host would.
class FakeHost : public IAtpHost {
public:
    void PushInputEvent(int code, int first, int second) override { inputs.push_back({code, first, second}); }
    double RunScript(const char* text) override {
        scripts.push_back(text);
        // The controller sends "6 * 7" and 42 is given just for "ret = 6 * 7", so the answer also
        // proves that the agent put the assignment in front.
        return std::string(text) == "ret = 6 * 7" ? 42.0 : 0.0;
    }
    std::vector<std::vector<int>> inputs;
    std::vector<std::string> scripts;
};

// A test controller on 127.0.0.1 drives the real agent over the real link.
TEST(AtpNetLink, ControllerDrivesTheAgent) {
    ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
    platform::SocketHandle l = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
    ASSERT_GE(l, 0);
    yxtest::TempDir dir;
    const std::string cfg = (dir / "atptest.cfg").string();
    yxtest::WriteFile(cfg, "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(l)) + "\r\n");

    InstallAtpNetLink();
    AtpAgent agent;
    FakeHost host;
    agent.SetHost(&host);
    ASSERT_EQ(agent.LoadConfig(cfg.c_str()), 3);
    ASSERT_TRUE(agent.Connect(2000));
    NetLinkPtr controller;
    ASSERT_GE(vnet_accept(&controller, l, nullptr, 2000), 0);
    controller->codecVersion = 614;

    int32_t input[3] = {3, 65, 0};
    ASSERT_GT(SendServerMessage(controller.get(), 102, input, 12, 1000, 0, 0), 0);
    std::vector<uint8_t> other(1025, 0);
    other[0] = 1;
    ASSERT_GT(SendServerMessage(controller.get(), 10, other.data(), 1025, 1000, 0, 0), 0);
    std::vector<uint8_t> script(4 + 8192, 0);
    std::strcpy(reinterpret_cast<char*>(script.data() + 4), "6 * 7");
    ASSERT_GT(SendServerMessage(controller.get(), 103, script.data(), static_cast<int>(script.size()), 1000, 0, 0), 0);

    std::vector<uint8_t> area(kReceiveAreaSize);
    int r = 0;
    // Agent and controller share this thread, so the agent must be polled before a reply can be
    // there. A non-zero result, an error included, ends the loop.
    for (int i = 0; i < 100 && r == 0; ++i) {
        agent.Poll();
        r = RecvClientMessage(controller.get(), area.data(), kReceiveAreaSize, 20, false);
    }
    // 16 bytes stand before the body: the id is read at 4, the script's result at 16.
    ASSERT_EQ(r, 16 + 132);
    EXPECT_EQ(bytes::LoadLe16(area.data() + 4), 103);
    EXPECT_EQ(bytes::LoadLeI32(area.data() + 16), 42);
    EXPECT_EQ(area[20], 0);
    ASSERT_EQ(host.inputs.size(), 1u);
    EXPECT_EQ(host.inputs[0], (std::vector<int>{3, 65, 0}));
    ASSERT_EQ(host.scripts.size(), 1u);

    // The controller goes away: the link reports the loss and closes.
    vnet_close(&controller);
    for (int i = 0; i < 20; ++i) {
        agent.Poll();
        platform::SleepMs(10);
    }
    AtpNetLink direct;
    EXPECT_FALSE(direct.Connect("", 100));
    uint8_t buf[64];
    EXPECT_EQ(direct.Receive(buf, 64), 0);
    EXPECT_FALSE(direct.Send(103, buf, 64, 10));
    agent.Close();
    SetAtpLinkFactory(nullptr);
    platform::CloseSocket(l);
    CodecRelease();
}

}  // namespace
