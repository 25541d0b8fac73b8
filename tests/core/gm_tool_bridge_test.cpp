#include "core/gm_tool_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/byte_reader.h"
#include "platform/gbk.h"
#include "platform/process.h"
#include "platform/remote_messages.h"
#include "platform/shared_memory.h"
#include "platform/window.h"
#include "tests/core/core_test_util.h"

namespace {

class RecordingWorld final : public IGmWorld {
public:
    bool InWorld() override { return inWorld; }
    void SendGmChat(const char* text) override {
        if (whileHandling) whileHandling();
        chats.push_back(text);
    }
    std::vector<std::string> CollectNearbyPlayers(int range) override {
        lastRange = range;
        return nearby;
    }
    bool FindPlayer(const char* name, std::string* found, int* level) override {
        if (whileHandling) whileHandling();
        if (std::string(name) != "Hero") return false;
        *found = "Hero";
        *level = 42;
        return true;
    }
    bool inWorld = false;
    int lastRange = 0;
    std::vector<std::string> chats;
    std::vector<std::string> nearby;
    std::function<void()> whileHandling;  // the tool acting during the request
};

// The client's side: the registered bridge and a thread that handles the
// window messages the tool sends, as the main window would.
class GmBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = "GMShareTest" + std::to_string(platform::ProcessId());
        windowId_ = static_cast<uint32_t>(platform::ProcessId());
        ClientGmBridge().SetName(name_);
        ASSERT_TRUE(ClientGmBridge().RegisterWindow(windowId_));
        ClientGmBridge().SetDone(0);
        ASSERT_TRUE(inbox_.Open(windowId_)) << inbox_.Error();
        SetGmWorld(&world_);
        pump_ = std::thread([this] {
            while (!stop_) {
                inbox_.AcknowledgeDispatched();
                platform::Msg m;
                if (inbox_.Receive(m)) {
                    if (m.message == kGmRequestMessage) HandleGmRequest(m.wParam, m.lParam);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
            inbox_.AcknowledgeDispatched();
        });
    }
    void TearDown() override {
        stop_ = true;
        pump_.join();
        SetGmWorld(nullptr);
        ClientGmBridge().Unregister();
        inbox_.Close();
        platform::SharedMemory::Remove(name_);
    }
    // Runs yxgmtool; its standard output (and error, for the message box).
    std::string Tool(const std::string& args, int* rc = nullptr) {
        yxtest::TempDir dir;
        std::string out = (dir / "out.txt").string();
        std::string cmd = coretest::Q(coretest::ToolsDir() / "yxgmtool") + " --name " + name_ + " " + args + " >" +
                          coretest::Q(out) + " 2>&1";
        int r = std::system(cmd.c_str());
        if (rc) *rc = WIFEXITED(r) ? WEXITSTATUS(r) : -1;
        return yxtest::ReadFile(out);
    }

    RecordingWorld world_;
    std::string name_;
    uint32_t windowId_ = 0;
    platform::RemoteInbox inbox_;
    std::thread pump_;
    std::atomic<bool> stop_{false};
};

}  // namespace

TEST_F(GmBridgeTest, ToolExchanges) {
    ASSERT_TRUE(std::filesystem::exists(coretest::ToolsDir() / "yxgmtool"));
    // Kind 0 outside the world: the refusal, done 1.
    EXPECT_EQ(Tool("0 '//level 10'"), "done=1\ntext=只能进入游戏后才能发送GM命令\n");
    EXPECT_TRUE(world_.chats.empty());
    // Kind 1 and 2 outside the world leave the done byte as it was.
    ClientGmBridge().SetDone(0);
    EXPECT_EQ(Tool("1"), "done=0\n");
    EXPECT_EQ(Tool("2 Hero"), "done=0\n");

    world_.inWorld = true;
    EXPECT_EQ(Tool("0 '//level 10'"), "done=1\ntext=//level 10\n");
    ASSERT_EQ(world_.chats.size(), 1u);
    EXPECT_EQ(world_.chats[0], "//level 10");

    for (int i = 0; i < 150; ++i) world_.nearby.push_back("p" + std::to_string(i));
    world_.nearby[0] = std::string(40, 'n');  // names are cut to 31 bytes
    std::string list = Tool("1");
    EXPECT_EQ(world_.lastRange, 1000);
    EXPECT_EQ(list.rfind("done=1\ncount=100\n" + std::string(31, 'n') + "\np1\n", 0), 0u) << list.substr(0, 80);
    EXPECT_NE(list.find("\np99\n"), std::string::npos);
    EXPECT_EQ(list.find("p100"), std::string::npos);

    EXPECT_EQ(Tool("2 Hero"), "done=1\nname=Hero value=42\n");
    ClientGmBridge().SetDone(0);
    EXPECT_EQ(Tool("2 Nobody"), "done=0\n");  // unknown name: done untouched

    EXPECT_EQ(Tool("7"), "done=1\ntext=建设中...\n");
}

TEST_F(GmBridgeTest, RequestTextIsAlwaysTerminated) {
    // A tool that fills the whole area without a terminator.
    GmToolBridge tool(name_);
    ASSERT_TRUE(tool.FindClient());
    std::memset(tool.GetRequest(), 'x', kGmAreaSize);
    world_.inWorld = true;
    EXPECT_EQ(tool.Send(0, 0), 1);
    ASSERT_EQ(world_.chats.size(), 1u);
    EXPECT_EQ(world_.chats[0].size(), kGmAreaSize - 1);
}

// The tool may rewrite the shared area while the client handles it: what was
// checked is what is used.
TEST_F(GmBridgeTest, AreaRewrittenDuringTheRequestChangesNothing) {
    GmToolBridge tool(name_);
    ASSERT_TRUE(tool.FindClient());
    world_.inWorld = true;
    char* area = tool.GetRequest();
    world_.whileHandling = [area] { std::memset(area, 'y', kGmAreaSize); };
    struct Case {
        uintptr_t kind;
        std::string text;
    } cases[] = {{0, "//level 10"}, {0, std::string(kGmAreaSize, 'x')}, {2, "Hero"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        std::memset(area, 0, kGmAreaSize);
        std::memcpy(area, c.text.data(), std::min(c.text.size(), size_t(kGmAreaSize)));
        world_.chats.clear();
        EXPECT_EQ(tool.Send(c.kind, 0), 1);
        if (c.kind == 0) {
            ASSERT_EQ(world_.chats.size(), 1u);
            EXPECT_EQ(world_.chats[0], c.text.substr(0, kGmAreaSize - 1));
        } else {
            EXPECT_EQ(std::string(area, 4), "Hero");  // found: the answer was written
        }
    }
}

TEST_F(GmBridgeTest, NoClientAfterExit) {
    ClientGmBridge().Unregister();
    int rc = 0;
    std::string out = Tool("0 hello", &rc);
    EXPECT_EQ(rc, 1);
    // Headless, the box goes to standard error as UTF-8.
    EXPECT_NE(out.find(platform::GbkToUtf8("没有找到客户端窗口！")), std::string::npos) << out;
    EXPECT_NE(out.find("GMTOOL"), std::string::npos) << out;
    // The block says so too: offset 0 is 0.
    platform::SharedMemory shm;
    ASSERT_TRUE(shm.Open(name_, kGmShareSize, platform::SharedMemory::Mode::OpenExisting));
    EXPECT_EQ(bytes::LoadLe32(shm.data()), 0u);
}
