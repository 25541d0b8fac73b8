// The away auto-reply: private lines queue their senders while the player is
// away, one answer leaves per eight seconds of the frame clock, answers
// carry the auto-reply mark and lines that carry the receiver's no-reply
// mark are never answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_data.h"
#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "net/world_requests_net.h"
#include "ov_cs_layout.h"
#include "tests/net/world/world_msg_fixture.h"
#include "world/player/auto_reply.h"
#include "world/player/world_input.h"
#include "world/world_context.h"
#include "world/world_requests.h"

using worldmsg::Body;

namespace {
constexpr int kReplyData = ov_cs::SvrChat::data;

class ReplyRequests : public WorldRequests {
public:
    void CmdAutoReply(const char* name, const char* text, int32_t channel) override {
        sent.push_back(std::to_string(channel) + " " + name + " " + text);
    }
    std::vector<std::string> sent;
};

class AutoReply : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        SetWorldRequests(&requests);
        data_->worldInput().SetOnlineStatus(WorldInput::kAway);
        GetAccountData()->GetRoleRecord()->SetSettingText(AutoReplyQueue::kAwayTextOffset,
                                                          AutoReplyQueue::kAwayTextWidth, "I am away");
        queue = AutoReplyQueue::Current();
        ASSERT_EQ(queue, &me->GetAutoReplyQueue());
    }
    void TearDown() override {
        World().clock = nullptr;
        World().chat = ChatState{};
        SetWorldRequests(nullptr);
        WorldMsgTest::TearDown();
    }
    void Private(const std::string& sender, bool noReply = false) {
        Body b(ov_cs::SvrChat::kSize);
        b.U8(0, 10).Text(kReplyData + ov_cs::ChatSay::sender, sender).Text(kReplyData + ov_cs::ChatSay::text, "hi");
        b.U8(kReplyData + ov_cs::ChatSay::noReply, noReply ? 1 : 0);
        Send(12, b);
    }
    ReplyRequests requests;
    AutoReplyQueue* queue = nullptr;
};

TEST_F(AutoReply, OneSenderQueuesOnceAndGetsOneAnswer) {
    for (int i = 0; i < 3; ++i) Private("Ann");
    ASSERT_EQ(queue->entries().size(), 1u);
    queue->Update(8000);
    queue->Update(16000);
    EXPECT_EQ(requests.sent, std::vector<std::string>{"10 Ann I am away"});
}

TEST_F(AutoReply, TwoSendersAreAnsweredEightSecondsApartInArrivalOrder) {
    Private("Ann");
    Private("Ann");
    Private("Bob");
    queue->Update(8000);
    EXPECT_EQ(requests.sent.size(), 1u);
    queue->Update(15999);
    EXPECT_EQ(requests.sent.size(), 1u);
    queue->Update(16000);
    EXPECT_EQ(requests.sent, (std::vector<std::string>{"10 Ann I am away", "10 Bob I am away"}));
}

// A line the player has just said holds the chat back for two seconds; an
// answer due then waits for the limit (without the "too fast" text) rather
// than being dropped. A game master has no limit.
TEST_F(AutoReply, AnAnswerWaitsOutThePlayersOwnChatLimit) {
    uint32_t tick = 50000;
    World().clock = [&] { return tick; };
    World().chat.lastChatTick = tick - 500;
    World().chat.chatInterval = ChatState::kIntervalMs;
    Private("Ann");
    Private("Bob");
    queue->Update(8000);
    EXPECT_TRUE(requests.sent.empty());
    EXPECT_EQ(queue->entries().size(), 2u);
    tick += 1500;
    queue->Update(8016);
    EXPECT_EQ(requests.sent, std::vector<std::string>{"10 Ann I am away"});
    World().chat.lastChatTick = tick;  // the answer's own line
    queue->Update(16016, true);
    EXPECT_EQ(requests.sent, (std::vector<std::string>{"10 Ann I am away", "10 Bob I am away"}));
}

TEST_F(AutoReply, AnEmptyAwayTextDrainsWithoutSending) {
    GetAccountData()->GetRoleRecord()->SetSettingText(AutoReplyQueue::kAwayTextOffset, AutoReplyQueue::kAwayTextWidth, "");
    Private("Ann");
    Private("Bob");
    queue->Update(8000);
    EXPECT_EQ(queue->entries().size(), 1u);
    queue->Update(16000);
    EXPECT_TRUE(queue->entries().empty());
    EXPECT_TRUE(requests.sent.empty());
}

TEST_F(AutoReply, NothingQueuesWhileOnlineOrForAnAutomaticLine) {
    Private("Ann", true);  // another away player's answer
    EXPECT_TRUE(queue->entries().empty());
    data_->worldInput().SetOnlineStatus(WorldInput::kOnline);
    Private("Bob");
    EXPECT_TRUE(queue->entries().empty());
}

TEST_F(AutoReply, NamesAreCutTo31Bytes) {
    queue->Add(10, std::string(40, 'n').c_str());
    queue->Add(10, std::string(35, 'n').c_str());  // the same name once cut
    ASSERT_EQ(queue->entries().size(), 1u);
    EXPECT_EQ(std::string(queue->entries()[0].name), std::string(31, 'n'));
}

// The answer leaves as request 12 with the auto-reply byte set.
TEST_F(AutoReply, TheAnswerCarriesTheAutoReplyMark) {
    std::vector<std::vector<uint8_t>> sent;
    SetRequestObserver([&](int id, const uint8_t* r) {
        // Without the message tables the whole send buffer is the record.
        const int size = ClientMessageMeta(12) ? ClientMessageMeta(12).RecordSize() : 4200;
        if (id == 12) sent.emplace_back(r, r + size);
    });
    NetWorldRequests net;
    net.CmdAutoReply("Ann", "I am away", 10);
    SetRequestObserver(nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 1)), "Ann");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 33)), "I am away");
    EXPECT_EQ(sent[0][4129], 1);
}
}  // namespace
