// Chat (12), notices (13, 108, 1109, 1111, 1113) and the mall goods states (112).
#include <gtest/gtest.h>

#include "core/account_data.h"
#include "net/world/chat_msgs.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "tests/net/world/world_msg_fixture.h"
#include "uires/ui_event_ids.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/effect_seams.h"
#include "world/player/main_player.h"
#include "world/skill/rpg_state.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

using worldmsg::Body;

namespace {
constexpr int kData = ov_cs::SvrChat::data;
constexpr int kSize = ov_cs::SvrChat::kSize;

class ChatMsgs : public worldmsg::WorldMsgTest {};

Body Say(int channel, const std::string& sender, const std::string& text) {
    Body b(kSize);
    b.U8(0, channel).Text(kData + ov_cs::ChatSay::sender, sender).Text(kData + ov_cs::ChatSay::text, text);
    return b;
}
}  // namespace

TEST_F(ChatMsgs, EveryChannelReachesItsChatBit) {
    struct Case {
        int channel;
        int kind18;
        int bit;
    };
    const Case cases[] = {{0, 0, 128},  {1, 0, 128},  {3, 0, 64},     {5, 0, 8},      {7, 0, 128},    {8, 0, 256},
                          {19, 0, 2048}, {20, 0, 0x8000}, {18, 0, 1024}, {18, 4, 4096}, {18, 5, 8192}, {18, 6, 0x4000},
                          {18, 7, 69633}, {18, 12, 69638}, {18, 13, 69640}, {18, 14, 69639}};
    for (const Case& c : cases) {
        events.lines.clear();
        Body b = Say(c.channel, "Ann", "hello there");
        b.U8(kData + ov_cs::ChatSay::kind, c.kind18);
        Send(12, b);
        ASSERT_EQ(events.lines.size(), 1u) << "channel " << c.channel;
        EXPECT_EQ(events.lines[0].channel, c.bit) << "channel " << c.channel << " kind " << c.kind18;
        EXPECT_EQ(events.lines[0].text, "hello there");
        EXPECT_EQ(events.lines[0].sender, "Ann");
    }
}

TEST_F(ChatMsgs, ChannelsWithTheirOwnLayouts) {
    Body q(kSize);
    q.U8(0, 4).Text(kData + ov_cs::ChatQuote::sender, "Ann").Text(kData + ov_cs::ChatQuote::quote, "said before")
        .Text(kData + ov_cs::ChatQuote::text, "the answer");
    Send(12, q);
    Body n(kSize);
    n.U8(0, 6).Text(kData + ov_cs::ChatNamed::sender, "Bo").Text(kData + ov_cs::ChatNamed::text, "guild words");
    Send(12, n);
    Body g(kSize);
    g.U8(0, 11).Text(kData + ov_cs::ChatGroup::sender, "Cy").Text(kData + ov_cs::ChatGroup::text, "group words");
    Send(12, g);
    Body c(kSize);
    c.U8(0, 14).Text(kData + ov_cs::ChatChannel::sender, "Di").Text(kData + ov_cs::ChatChannel::text, "channel words");
    Send(12, c);
    ASSERT_EQ(events.lines.size(), 4u);
    EXPECT_EQ(events.lines[0].channel, 128);
    EXPECT_EQ(events.lines[0].text, "the answer");
    EXPECT_EQ(events.lines[0].receiver, "said before");
    EXPECT_EQ(events.lines[1].channel, 32);
    EXPECT_EQ(events.lines[1].text, "guild words");
    EXPECT_EQ(events.lines[2].channel, 16);
    EXPECT_EQ(events.lines[2].sender, "Cy");
    EXPECT_EQ(events.lines[2].text, "group words");
    EXPECT_EQ(events.lines[3].channel, 512);
    EXPECT_EQ(events.lines[3].sender, "Di");
}

TEST_F(ChatMsgs, ResultChannelsShowTheirFixedTexts) {
    struct Case {
        int channel, byte1;
        int32_t seconds;
        const char* line;
    };
    const Case cases[] = {{15, 0, 0, "举报成功！"},
                          {15, 1, 0, "该玩家不存在！"},
                          {15, 2, 0, "您的级别太低了，要20级以后才可以举报！"},
                          {15, 3, 0, "您的举报次数用完了"},
                          {15, 4, 0, "您已经举报过该玩家了！"},
                          {17, 1, 0, "广播频道使用频繁，请稍后使用!"},
                          {17, 0, 30, "您的广播已发送成功，需要等待30秒!"}};
    for (const Case& c : cases) {
        events.lines.clear();
        Body b(kSize);
        b.U8(0, c.channel).U8(1, c.byte1).I32(2, c.seconds);
        Send(12, b);
        ASSERT_EQ(events.lines.size(), 1u) << c.line;
        EXPECT_EQ(events.lines[0].text, c.line);
        EXPECT_EQ(events.lines[0].channel, 1);
    }
    events.lines.clear();
    Send(12, Body(kSize).U8(0, 15).U8(1, 9));   // unknown report result
    Send(12, Body(kSize).U8(0, 17));            // neither busy nor a wait
    Send(12, Body(kSize).U8(0, 2));             // a channel without a line
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(ChatMsgs, PrivateBubbleAndServerValueChannels) {
    events.queries[15] = 1;
    Send(12, Say(10, "Ann", "psst"));
    ASSERT_EQ(events.CountEvent(1276), 1);
    EXPECT_EQ(events.dispatched.back().text1, "Ann");
    EXPECT_EQ(events.dispatched.back().text2, "psst");
    Send(12, Say(10, "Hero", "to myself"));  // the player's own private line is not shown
    EXPECT_EQ(events.CountEvent(1276), 1);
    Body bubble(kSize);
    bubble.U8(0, 12).I32(kData + ov_cs::ChatBubble::actorId, 7).Text(kData + ov_cs::ChatBubble::text, "over the head");
    Send(12, bubble);
    EXPECT_TRUE(events.HasLine("over the head"));
}

// Kind 9 is the server's filter word: it lands in the one chat record the
// chat output and the script's channel switches read, except while the
// player watches an arena fight.
TEST_F(ChatMsgs, TheServersFilterWordIsStoredOutsideArenaWatching) {
    struct Watching : WorldFeatures {
        bool IsArenaWatching() override { return on; }
        bool on = false;
    } features;
    SetWorldFeatures(&features);
    struct Case {
        bool watching;
        int value;
        int16_t stored;
    } cases[] = {{false, 1234, 1234}, {true, 77, 1234}, {false, 0xC001, -16383}, {false, 0, 0}};
    for (const Case& c : cases) {
        features.on = c.watching;
        Body value(kSize);
        value.U8(0, 9).U16(kData, c.value);
        Send(12, value);
        EXPECT_EQ(World().chat.channelFilter, c.stored) << c.value;
    }
    SetWorldFeatures(nullptr);
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(ChatMsgs, ABlockedSenderNeverShows) {
    ASSERT_NE(GetAccountData(), nullptr);
    GetAccountData()->GetRoleRecord()->AddFilteredPlayer("Pest");
    for (int channel : {0, 1, 3, 5, 7, 8, 10, 18, 19, 20}) Send(12, Say(channel, "Pest", "spam"));
    Body g(kSize);
    g.U8(0, 11).Text(kData + ov_cs::ChatGroup::sender, "Pest").Text(kData + ov_cs::ChatGroup::text, "spam");
    Send(12, g);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(events.CountEvent(1276), 0);
    GetAccountData()->GetRoleRecord()->RemoveFilteredPlayer("Pest");
}

// The attachment's stated length is clamped to its field and to the body;
// a length that disagrees with the attachment's own stores nothing and the
// line shows as sent.
TEST_F(ChatMsgs, AttachmentLengthsBeyondTheBodyAreClampedAndLogged) {
    Body b = Say(0, "Ann", "smile /[41,0]");
    b.U16(kData + ov_cs::ChatSay::attachLength, 0xFFFF);
    Send(12, b);
    EXPECT_TRUE(events.HasLine("smile /[41,0]"));
    EXPECT_EQ(CountInLog("chat message: an attachment of 65535 bytes, 2048 present"), 1);
    Body cut = Say(0, "Ann", "short");
    cut.U16(kData + ov_cs::ChatSay::attachLength, 500).Resize(kData + ov_cs::ChatSay::attachment + 10);
    Send(12, cut);
    EXPECT_TRUE(events.HasLine("short"));
    EXPECT_EQ(CountInLog("an attachment of 500 bytes, 10 present"), 1);
}

TEST_F(ChatMsgs, ShortAndEmptyBodiesAreHarmless) {
    for (int n : {0, 1, 2, 20, kData + 40}) {
        Body b = Say(0, "Ann", "a long text that the cut body loses");
        b.Resize(n);
        Send(12, b);
    }
    Send(12, nullptr, 0);
    SUCCEED();
}

TEST_F(ChatMsgs, SystemNoticeFlags) {
    auto notice = [](int kind, int flags, const std::string& text) {
        Body b(ov_cs::SvrSystemNotice::kSize);
        b.U8(0, kind).U8(1, flags).Text(ov_cs::SvrSystemNotice::text, text);
        return b;
    };
    Send(13, notice('e', 0, "plain"));
    ASSERT_EQ(events.lines.size(), 1u);
    EXPECT_EQ(events.lines[0].channel, 1);
    EXPECT_EQ(events.lines[0].flags, 0);
    EXPECT_TRUE(notices.notices.empty());
    Send(13, notice('e', 0x02, "queued"));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].first, 1307);
    EXPECT_EQ(notices.notices[0].second, "queued");
    events.lines.clear();
    Send(13, notice(8, 0x20, "to the notice log only"));
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(ChatMsgs, ChannelTextQueuesForChannelsZeroAndUp) {
    Body b(ov_cs::SvrChannelText::kSize);
    b.U8(0, 1).U8(1, 3).Text(ov_cs::SvrChannelText::name, "Ann").Text(ov_cs::SvrChannelText::text, "over the radio");
    Send(108, b);
    EXPECT_TRUE(data_->GetMsgQueue(1440).Contains(1440));
    data_->GetMsgQueue(1440).Clear();
    b.U8(1, 0xFF);  // channel -1
    Send(108, b);
    EXPECT_FALSE(data_->GetMsgQueue(1440).Contains(1440));
}

TEST_F(ChatMsgs, RackGoodsStatesUpdateInPlace) {
    ClearRackGoodsStates();
    Body b(ov_cs::SvrRackGoods::kSize);
    b.I32(0, 2).I32(4, 1).I32(8, 2).I32(12, 10).I32(28, 3).I32(32, 4).I32(36, 20);
    Send(112, b);
    ASSERT_EQ(GetRackGoodsStateList().size(), 2u);
    Body again(ov_cs::SvrRackGoods::kSize);
    again.I32(0, 1).I32(4, 1).I32(8, 2).I32(12, 99);
    Send(112, again);
    ASSERT_EQ(GetRackGoodsStateList().size(), 2u);
    ASSERT_NE(FindRackGoodsState(1, 2), nullptr);
    EXPECT_EQ(FindRackGoodsState(1, 2)->values[0], 99);
    EXPECT_EQ(FindRackGoodsState(2, 1), nullptr);
    // A hostile count reads only the records the body holds.
    Body hostile(ov_cs::SvrRackGoods::kSize);
    hostile.I32(0, 0x7FFFFFFF).Resize(4 + 24 * 3 + 7);
    Send(112, hostile);
    EXPECT_EQ(GetRackGoodsStateList().size(), 3u);  // keys (0, 0) added once
    Body negative(ov_cs::SvrRackGoods::kSize);
    negative.I32(0, -5).I32(4, 77);
    Send(112, negative);
    EXPECT_EQ(FindRackGoodsState(77, 0), nullptr);
    ClearRackGoodsStates();
}

TEST_F(ChatMsgs, SecurityWarningOpensTheBox) {
    Send(1109, Body(4).I32(0, 1));
    EXPECT_EQ(data_->messageBoxCode(), -1);
    Send(1109, Body(4).I32(0, 0));
    EXPECT_EQ(data_->messageBoxCode(), 0);
}

// Timer notice kind 2 runs one of the player's timed services: while the
// pet butler (2) has time, its care step runs each frame (the UI's event 200
// is seen whole-client, pets.scn); 0 seconds stops it; an index outside the table is ignored.
TEST_F(ChatMsgs, TimerNoticeKindTwoRunsATimedService) {
    auto notice = [](int kind, int sub, int seconds) {
        return Body(ov_cs::SvrTimerNotice::kSize)
            .U8(ov_cs::SvrTimerNotice::kind, kind)
            .U8(ov_cs::SvrTimerNotice::sub, sub)
            .I32(ov_cs::SvrTimerNotice::seconds, seconds);
    };
    Send(1111, notice(2, 2, 3600));
    const ServiceTimer* butler = me->ServiceTimers().GetEntry(CServiceTimers::kPetButler);
    ASSERT_NE(butler, nullptr);
    EXPECT_EQ(butler->remaining, 3600000);
    me->ServiceTimers().Tick(16);
    EXPECT_EQ(events.butlerSteps, 1);
    Send(1111, notice(2, 2, 0));
    EXPECT_FALSE(me->ServiceTimers().IsRunning(CServiceTimers::kPetButler));
    // Kind 1 sub 2 is a feature timer, not the butler; sub 40 is outside the table.
    Send(1111, notice(1, 2, 60));
    Send(1111, notice(2, 40, 60));
    EXPECT_FALSE(me->ServiceTimers().IsRunning(CServiceTimers::kPetButler));
}

TEST_F(ChatMsgs, MatchOverlaySecondsAndScore) {
    ResetMatchOverlay();
    Send(1113, Body(11).U8(0, 6).U16(1, 300));
    EXPECT_EQ(GetMatchSeconds(), 300);
    Send(1113, Body(11).U8(0, 3).I32(1, 5).I32(5, 7));
    EXPECT_TRUE(IsMatchOverlayRunning());
    Send(1113, Body(11).U8(0, 2));
    EXPECT_FALSE(IsMatchOverlayRunning());
    ResetMatchOverlay();
}

// A private line waits in the queue only when no chat window shows the
// sender and the player did not ask for private lines to pop up at once.
TEST_F(ChatMsgs, PrivateLinesQueueOnlyWithoutAWindowOrAutoPop) {
    struct Case {
        int window, autoPop;
        bool queued;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {1, 1, false}};
    RoleRecord* role = GetAccountData()->GetRoleRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << " autopop " << c.autoPop);
        events.dispatched.clear();
        data_->GetMsgQueue(1276).Clear();
        events.queries[15] = c.window;
        role->SetSetting(40, c.autoPop);
        Send(12, Say(10, "Ann", "psst"));
        EXPECT_EQ(data_->GetMsgQueue(1276).Size(), c.queued ? 1 : 0);
        EXPECT_EQ(events.CountEvent(1276), c.queued ? 0 : 1);
    }
    role->SetSetting(40, 0);
}

// A match won or lost (result 3 or 4 with a winner camp) plays its effect
// once on the world page; a score without a winner plays nothing.
TEST_F(ChatMsgs, TheMatchEndPlaysItsEffectOnTheWorldPage) {
    EffectMgr* fx = EffectMgr::Instance();
    ASSERT_NE(fx, nullptr);
    EffectCallbacks cb;
    cb.findWidget = [](const char* path) { return std::string(path) == "UI.gameui" ? 41 : 0; };
    SetEffectCallbacks(cb);
    struct Case {
        int winner, result;
        bool played;
    };
    const Case cases[] = {{0, 3, false}, {2, 1, false}, {2, 3, true}, {1, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winner << "/" << c.result);
        fx->RemoveUiEffects(41);
        ResetMatchOverlay();
        Send(1113, Body(11).U8(0, 3).I32(1, 5).I32(5, 7).U8(9, c.winner).U8(10, c.result));
        EXPECT_EQ(fx->GetUiEffects(41) != nullptr, c.played);
    }
    fx->RemoveUiEffects(41);
    ResetMatchOverlay();
    SetEffectCallbacks(EffectCallbacks{});
}

// The free skill points of kinds 200 and 201 go to the current set (the
// second while it is active); 202 is the third counter. Event 1238 always.
TEST_F(ChatMsgs, SkillPointNoticesFillTheCurrentSet) {
    ASSERT_NE(g_pSkillMgr, nullptr);
    struct Case {
        int kind;
        bool second;
        int32_t first, secondSet, third;
        int events1317;
    };
    const Case cases[] = {{200, false, 7, 0, 0, 1}, {201, true, 0, 7, 0, 1}, {202, false, 0, 0, 7, 0}, {9, false, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g_pSkillMgr->skillPoints = g_pSkillMgr->secondSetPoints = g_pSkillMgr->serverValues[1] = 0;
        g_pSkillMgr->secondSetActive = c.second;
        events.dispatched.clear();
        Send(14, Body(ov_cs::SvrSkillPoints::kSize).U8(0, c.kind).U16(1, 7));
        EXPECT_EQ(g_pSkillMgr->skillPoints, c.first);
        EXPECT_EQ(g_pSkillMgr->secondSetPoints, c.secondSet);
        EXPECT_EQ(g_pSkillMgr->serverValues[1], c.third);
        EXPECT_EQ(events.CountEvent(1317), c.events1317);
        EXPECT_EQ(events.CountEvent(1238), 1);
    }
    g_pSkillMgr->secondSetActive = false;
}

// A whisper from another player is addressed to the player, so its line
// reads "X对你说"; his own whisper and the other channels name no receiver.
TEST_F(ChatMsgs, AWhisperFromAnotherNamesThePlayerItsReceiver) {
    const struct {
        int channel;
        const char* sender;
        const char* receiver;
    } cases[] = {{3, "Ann", "Hero"}, {3, "Hero", ""}, {5, "Ann", ""}, {0, "Ann", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.sender);
        events.lines.clear();
        Send(12, Say(c.channel, c.sender, "hi"));
        ASSERT_EQ(events.lines.size(), 1u);
        EXPECT_EQ(events.lines[0].receiver, c.receiver);
    }
}

// With reply tracking on, a whisper (kind 3) or a private line (kind 10)
// names the player to answer, unless it is the player's own, an automatic
// reply (byte 4161), or tracking is off.
TEST_F(ChatMsgs, ReplyTrackingKeepsTheLastPrivateSpeaker) {
    ChatState& s = World().chat;
    struct Case {
        bool tracking;
        int channel;
        const char* sender;
        int noReply;
        const char* partner;
        int kind;
    };
    const Case cases[] = {{true, 3, "Ann", 0, "Ann", 3},   {true, 10, "Bob", 0, "Bob", 10}, {true, 3, "Cy", 1, "", 0},
                          {true, 3, "Hero", 0, "", 0},     {false, 3, "Dee", 0, "", 0},     {true, 0, "Eve", 0, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.sender);
        s.lastPartner.clear();
        s.lastPartnerKind = 0;
        s.replyTracking = c.tracking;
        Body b = Say(c.channel, c.sender, "hi");
        b.U8(kData + ov_cs::ChatSay::noReply, c.noReply);
        Send(12, b);
        EXPECT_EQ(s.lastPartner, c.partner);
        EXPECT_EQ(s.lastPartnerKind, c.kind);
    }
    s.replyTracking = false;
}
