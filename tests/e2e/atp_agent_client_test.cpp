// The automated-test agent in the real client: with atptest.cfg in mode 3
// the client links to a controller (ours, on 127.0.0.1) and answers its
// snippets from the game's script host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_reader.h"
#include "net/proto/codec.h"
#include "net/proto/net_link.h"
#include "platform/net_socket.h"
#include "tests/e2e/client_support.h"

namespace {

using yxtest::ClientRun;

constexpr int kScriptMessage = 103;
constexpr int kAgentCodecVersion = 614;

TEST(ClientAgent, ControllerSnippetAnswersFromTheClient) {
    ASSERT_EQ(CodecLoad((yxtest::GameDir() / "resbin" / "ov_cs.bin").string()), 0);
    platform::SocketHandle listener = vnet_listen("tcp://127.0.0.1:0?reuse=1", 1);
    ASSERT_GE(listener, 0);
    ClientRun client;
    yxtest::WriteFile(client.folder() / "atptest.cfg",
                      "valid=3\r\nhost=127.0.0.1\r\nport=" + std::to_string(platform::LocalPort(listener)) + "\r\n");
    client.Start();

    // The client links while the game data is built; a loaded machine may be slow.
    NetLinkPtr controller;
    ASSERT_GE(vnet_accept(&controller, listener, nullptr, 120000), 0) << client.Log() << client.Stderr();
    controller->codecVersion = kAgentCodecVersion;
    ASSERT_TRUE(client.WaitForLog("GameData Init Succeeded", 120)) << client.Log() << client.Stderr();

    struct Case {
        const char* snippet;
        int32_t answer;
    } cases[] = {{"6 * 7", 42},
                 {"GetScreenType()", 1},
                 {"-7.9", -7},
                 // The pages' own calls work in the running client.
                 {"(EndGameTitle() or 0) + (AgreeTreaty(true) or 0) + string.len(GetTreatyInfo()) * 0 + 5", 5},
                 {"(Login('agentuser') or 0) + 9", 9}};
    for (const Case& c : cases) {
        std::vector<uint8_t> script(4 + 8192, 0);
        std::strcpy(reinterpret_cast<char*>(script.data() + 4), c.snippet);
        ASSERT_GT(SendServerMessage(controller.get(), kScriptMessage, script.data(), static_cast<int>(script.size()),
                                    5000, 0, 0),
                  0);
        std::vector<uint8_t> area(kReceiveAreaSize);
        int r = 0;
        for (int i = 0; i < 600 && r == 0 && client.Running(); ++i)
            r = RecvClientMessage(controller.get(), area.data(), kReceiveAreaSize, 100, false);
        ASSERT_GT(r, 16) << c.snippet << "\n" << client.Log();
        EXPECT_EQ(bytes::LoadLe16(area.data() + 4), kScriptMessage);
        EXPECT_EQ(bytes::LoadLeI32(area.data() + 16), c.answer) << c.snippet;
    }
    EXPECT_TRUE(client.WaitForLog("Login: account \"agentuser\"", 30)) << client.Log();
    EXPECT_EQ(client.Close(), 0) << client.Log();
    EXPECT_TRUE(client.LogHasInOrder({"GameData Init Succeeded", "Destroy GameUI", "delete Script", "delete atptest"}))
        << client.Log();
    vnet_close(&controller);
    platform::CloseSocket(listener);
    CodecRelease();
}

}  // namespace
