#pragma once
// A request case: the demo message tables, a game data with a main player at
// (300, 400) facing 90 degrees, a hand-driven clock, and every record that
// leaves captured with its id (the record's description size, from the tables).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/proto/codec.h"
#include "net/requests/chat_requests.h"
#include "net/requests/npc_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/chat_msgs.h"
#include "net/world/service_msgs.h"
#include "ov_cs_layout.h"
#include "net/requests/request_writer.h"
#include "platform/clock.h"
#include "tests/world/support/world_fixture.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_context.h"

namespace reqtest {

// "at:hex at:hex ..." -> a record of size bytes, zero elsewhere.
std::vector<uint8_t> Golden(const std::string& layout, int size);
std::string Hex(const std::vector<uint8_t>& bytes);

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
        UseGameFiles({"resbin/ov_cs.bin", "avatar/npc/_npc_.txt"});
        if (HasFatalFailure()) return;
        ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
        platform::SetClock(&clock);
        clock.AdvanceMs(100000);
        Put("res/clientinfo.txt", "error = { chatlimit = \"说话太快\", alreadybuddy = \"已是好友\", mailrecvshop = \"摆摊中\", mailrecvwork = \"打工中\" }\nvalue = { }\n");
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
        World().chat = ChatState();
        StoredNpcDialog() = NpcDialog();
        ResetServicePanels();
        TeamCreateInfo() = TeamCreateRecord();
        ResetTaskListRequested();
        ClearPendingBuddyNames();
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

    // Server messages through the real handlers, with bodies as full as the
    // receive pump pads them.
    // Message 24, operation 0: storage kind + 1 at +9, page mode 0 one page, 1 two.
    void OpenStorage(int32_t npc, int kindPlusOne, int pageMode) {
        std::vector<uint8_t> b(ov_cs::SvrStorage::kSize, 0);
        b[ov_cs::SvrStorage::operation] = 0;
        std::memcpy(&b[ov_cs::SvrStorage::npcId], &npc, 4);
        b[ov_cs::SvrStorage::data] = static_cast<uint8_t>(kindPlusOne);
        b[ov_cs::SvrStorage::pageMode] = static_cast<uint8_t>(pageMode);
        OnStorageMsg(b.data(), static_cast<int>(b.size()));
    }
    // Message 45 sub 18, operation 0: the family stash opens.
    void OpenStash(int32_t npc) {
        std::vector<uint8_t> b(ov_cs::SvrMessage45::kSize, 0);
        b[0] = 18;
        std::memcpy(&b[2], &npc, 4);
        OnMessage45(b.data(), static_cast<int>(b.size()));
    }
    // Message 22 of kind 1 with its options ("#" flags the ending ones).
    void ServerDialog(int32_t npc, std::initializer_list<const char*> options) {
        std::vector<uint8_t> b(ov_cs::SvrNpcDialog::kSize, 0);
        std::memcpy(&b[ov_cs::SvrNpcDialog::npcId], &npc, 4);
        b[ov_cs::SvrNpcDialog::kind] = 1;
        std::memcpy(&b[ov_cs::SvrNpcDialog::text], "hello", 5);
        int i = 0;
        for (const char* o : options) std::memcpy(&b[static_cast<size_t>(ov_cs::SvrNpcDialog::entries + 1024 * i++)], o, std::strlen(o));
        b[ov_cs::SvrNpcDialog::count] = static_cast<uint8_t>(i);
        OnNpcDialogFrom(b.data(), static_cast<int>(b.size()), 0);
    }

    // A record that left: its id, its bytes against the golden layout ("at:hex
    // ..."; zero elsewhere), and a codec round trip that gives the same bytes.
    void ExpectRecord(const Sent& got, int id, const std::string& layout) {
        EXPECT_EQ(got.id, id);
        const std::vector<uint8_t>& rec = got.record;
        ASSERT_FALSE(rec.empty()) << "no description for " << id;
        EXPECT_EQ(Hex(rec), Hex(Golden(layout, static_cast<int>(rec.size()))));
        std::vector<uint8_t> wire(kClientMessageCapacity), back(rec.size() + 16);
        const int n = EncodeClientMessage(id, wire.data(), static_cast<int>(wire.size()), rec.data(), static_cast<int>(rec.size()), 0);
        ASSERT_GT(n, 0);
        const int m = DecodeClientMessage(id, back.data(), static_cast<int>(back.size()), wire.data(), n, 0);
        ASSERT_GT(m, 0);
        back.resize(rec.size());
        EXPECT_EQ(Hex(back), Hex(rec));
    }

    // The system lines shown to the player.
    const std::vector<std::string>& SystemLines() const { return ui.chat; }

    ChatEvents ui;
    platform::ManualClock clock;
    std::unique_ptr<GameData> data;
    CMainPlayer* me = nullptr;
    std::vector<Sent> sent;
};

}  // namespace reqtest
