#pragma once
// A request case: the demo message tables, a game data with a main player at
// (300, 400) facing 90 degrees, a hand-driven clock, and every record that
// leaves captured with its id (the record's description size, from the tables).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/proto/codec.h"
#include "net/requests/chat_requests.h"
#include "net/requests/npc_requests.h"
#include "net/requests/request_writer.h"
#include "platform/clock.h"
#include "tests/world/support/world_fixture.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace reqtest {

struct Sent {
    int id;
    std::vector<uint8_t> record;
};

class ChatEvents : public worldtest::RecordingEvents {
public:
    void AddChatLine(int, int, const char* text, const char*, const char*) override { chat.push_back(text ? text : ""); }
    std::vector<std::string> chat;
};

class RequestTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        UseGameFiles({"resbin/ov_cs.bin"});
        if (HasFatalFailure()) return;
        ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
        platform::SetClock(&clock);
        clock.AdvanceMs(100000);
        Put("res/clientinfo.txt", "error = { chatlimit = \"说话太快\", alreadybuddy = \"已是好友\" }\nvalue = { }\n");
        ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt")) << Log();
        data = std::make_unique<GameData>();
        ASSERT_NE(g_pItemMgr, nullptr);
        g_pItemMgr->CreateContainers();
        me = data->CreateMainPlayer(-1);
        ASSERT_NE(me, nullptr);
        me->SetId(7001);
        me->SetName("小明");
        me->SetPosition(300, 400);
        me->SetDirection(90.0f);
        SetGameEventSink(&ui);
        ChatState() = ChatRequestState();
        StoredNpcDialog() = NpcDialogOptions();
        SetRequestObserver([this](int id, const uint8_t* record) {
            const TypeMeta meta = ClientMessageMeta(id);
            const int size = meta ? meta.RecordSize() : 0;
            sent.push_back({id, std::vector<uint8_t>(record, record + size)});
        });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        me = nullptr;
        data.reset();
        FreeCLInfo();
        CodecRelease();
        platform::SetClock(nullptr);
        WorldTest::TearDown();
    }

    // The system lines shown to the player.
    const std::vector<std::string>& SystemLines() const { return ui.chat; }

    ChatEvents ui;
    platform::ManualClock clock;
    std::unique_ptr<GameData> data;
    CMainPlayer* me = nullptr;
    std::vector<Sent> sent;
};

// "at:hex at:hex ..." -> a record of size bytes, zero elsewhere.
std::vector<uint8_t> Golden(const std::string& layout, int size);
std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace reqtest
