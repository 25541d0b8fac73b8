#include "net/proto/atp_net_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"

namespace {

// A test controller on 127.0.0.1 drives the agent's link.
TEST(AtpNetLink, InputScriptAndResult) {
    ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
    platform::SocketHandle l = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
    ASSERT_GE(l, 0);
    AtpNetLink agent;
    EXPECT_FALSE(agent.Connect("", 100));
    ASSERT_TRUE(agent.Connect("127.0.0.1:" + std::to_string(platform::LocalPort(l)), 2000));
    NetLinkPtr controller;
    ASSERT_GE(vnet_accept(&controller, l, nullptr, 2000), 0);
    controller->codecVersion = 614;

    AtpMessage m;
    EXPECT_EQ(agent.Receive(&m), 0);
    int32_t input[3] = {3, 65, 0};
    ASSERT_GT(SendServerMessage(controller.get(), kAtpInputMessageId, input, 12, 1000, 0, 0), 0);
    uint8_t other[1025] = "\x01ignored";
    ASSERT_GT(SendServerMessage(controller.get(), 10, other, 1025, 1000, 0, 0), 0);
    std::vector<uint8_t> script(4 + 8192, 0);
    std::strcpy(reinterpret_cast<char*>(script.data() + 4), "6 * 7");
    ASSERT_GT(SendServerMessage(controller.get(), kAtpScriptMessageId, script.data(), static_cast<int>(script.size()), 1000, 0, 0), 0);

    std::vector<AtpMessage> got;
    for (int i = 0; i < 100 && got.size() < 3; ++i) {
        if (agent.Receive(&m) == 1) got.push_back(m);
        else platform::SleepMs(10);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, AtpMessage::kInput);
    EXPECT_EQ(got[0].code, 3);
    EXPECT_EQ(got[0].value1, 65);
    EXPECT_EQ(got[1].kind, AtpMessage::kOther);
    EXPECT_EQ(got[1].id, 10);
    EXPECT_EQ(got[2].kind, AtpMessage::kScript);
    EXPECT_EQ(got[2].script, "6 * 7");

    ASSERT_TRUE(agent.SendResult(42));
    std::vector<uint8_t> area(kReceiveAreaSize);
    int r = 0;
    for (int i = 0; i < 50 && r == 0; ++i) r = RecvClientMessage(controller.get(), area.data(), kReceiveAreaSize, 100, false);
    ASSERT_EQ(r, 16 + 132);
    EXPECT_EQ(bytes::LoadLe16(area.data() + 4), kAtpScriptMessageId);
    EXPECT_EQ(bytes::LoadLeI32(area.data() + 16), 42);
    EXPECT_EQ(area[20], 0);

    // The controller goes away: the link reports the loss once and closes.
    vnet_close(&controller);
    r = 0;
    for (int i = 0; i < 100 && r == 0; ++i) {
        r = agent.Receive(&m);
        if (r == 0) platform::SleepMs(10);
    }
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(agent.IsOpen());
    EXPECT_EQ(agent.Receive(&m), 0);
    EXPECT_FALSE(agent.SendResult(1));
    platform::CloseSocket(l);
    CodecRelease();
}

}  // namespace
