// Movement, leaving, casts, timers and the NPC interaction messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/actor_npc_interact.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "tests/support/ui_event_record.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_team.h"
#include "world/game_util.h"
#include "world/player/main_player.h"
#include "world/player/move_msg.h"

namespace {

namespace aa = actor_appear;
using actortest::ActorMsgTest;
using actortest::Appear;
using actortest::Rec;

// Gives each test a main player in the demo map and one NPC, actor 30001, standing at 1080, 820.
// The tests send message bodies straight to the handlers and use that id for "another actor", so
// changing it here breaks them.
class MovesTest : public ActorMsgTest {
protected:
    void SetUp() override {
        ActorMsgTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // entry would go on with a fixture that is only partly set up.
        if (HasFatalFailure()) return;
        EnterDemo();
        Rec npc = Appear(30001, 3, 1080, 820);
        npc.I32(aa::kNpcTemplate, 1);
        OnActorAppear(npc.data(), npc.size());
        ASSERT_NE(g_pActorMgr->FindActor(30001), nullptr);
    }
};

TEST_F(MovesTest, AnotherActorWalksAtTheSpeedItWasSent) {
    namespace m = actor_move;
    Rec r(m::kBodySize);
    // The path starts with a one-byte count, followed by eight bytes for each point: x at +1 and y
    // at +5, then the next x at +9 and y at +13. Here the NPC walks from 1080, 820 to 1180, 820.
    r.I32(m::kActorId, 30001).U8(m::kKind, 1).I16(m::kSpeed, 150).U8(m::kPath, 2);
    r.I32(m::kPath + 1, 1080).I32(m::kPath + 5, 820).I32(m::kPath + 9, 1180).I32(m::kPath + 13, 820);
    OnOtherActorMove(r.data(), r.size());
    Actor* npc = g_pActorMgr->FindActor(30001);
    // The speed of the message arrives unchanged in attribute 27, while attribute 28 is left at 0.
    EXPECT_EQ(npc->Attrib().GetValue(27), 150);
    EXPECT_EQ(npc->Attrib().GetValue(28), 0);
    // A path count beyond the points present reads only those.
    r.U8(m::kPath, 127);
    // 127 points would need 127 * 8 = 1016 bytes after the count. Nothing is compared afterwards;
    // the handler only has to return.
    OnOtherActorMove(r.data(), r.size());
}

TEST_F(MovesTest, LeavingViewEndsTheNpcsDialogueAndRemovesTheActor) {
    namespace d = npc_dialog;
    Rec dialog(d::kBodySize);
    // The text and the first option each carry a character the handler treats specially. The tab
    // comes out as a space, and a leading # is taken off the option and kept as its flag, so
    // "#买东西" becomes "买东西" with flag true.
    dialog.I32(d::kNpcId, 30001).I16(d::kKind, 1).Text(d::kText, "你好\t客官").U8(d::kCount, 2);
    dialog.Text(d::kEntries, "#买东西").Text(d::kEntries + d::kOptionSize, "离开");
    OnNpcDialog(dialog.data(), dialog.size());
    EXPECT_EQ(data_->npcInteract().state, 1);
    const NpcDialog& got = GetNpcDialog();
    EXPECT_EQ(got.text, "你好 客官");
    ASSERT_EQ(got.options.size(), 2u);
    EXPECT_TRUE(got.options[0].flag);
    EXPECT_EQ(got.options[0].text, "买东西");
    EXPECT_FALSE(got.options[1].flag);

    // Event 1226 may already have been raised before this point, so the test compares with the
    // count taken here instead of expecting exactly one.
    const int closed = events_.CountDispatched(1226, -1);
    Rec leave(actor_leave::kBodySize);
    leave.I32(actor_leave::kActorId, 30001);
    OnActorDisappear(leave.data(), leave.size());
    EXPECT_EQ(data_->npcInteract().state, 0);
    // The whole list is compared, so the departure must send this one closing request and no
    // other.
    EXPECT_EQ(requests_.dialogs, std::vector<std::string>{"30001 #end"});
    EXPECT_EQ(events_.CountDispatched(1226, -1), closed + 1);
    EXPECT_EQ(g_pActorMgr->FindActor(30001), nullptr);
}

TEST_F(MovesTest, DialogueCountsAreClampedToTheOptionsStored) {
    namespace d = npc_dialog;
    Rec dialog(d::kBodySize);
    // The count claims 200 options, and the handler must stop at kMaxDialogOptions instead of
    // believing it.
    dialog.I32(d::kNpcId, 30001).I16(d::kKind, 1).U8(d::kCount, 200);
    OnNpcDialog(dialog.data(), dialog.size());
    EXPECT_EQ(GetNpcDialog().options.size(), static_cast<size_t>(kMaxDialogOptions));
    // The same body with kind 2 fills the rows instead of the options, and these have their own
    // limit, tested with a count of 240.
    dialog.I16(d::kKind, 2).U8(d::kCount, 0xF0);
    OnNpcDialog(dialog.data(), dialog.size());
    EXPECT_EQ(GetNpcDialog().rows.size(), static_cast<size_t>(kMaxDialogRows));
    CloseNpcInteract();
}

TEST_F(MovesTest, CloseNpcInteractInStateZeroRaisesNothing) {
    // A fresh NpcInteract has state 0. Entering the map has already dispatched events, so only the
    // change in their number tells whether the close raised one.
    data_->npcInteract() = NpcInteract();
    const size_t before = events_.dispatched.size();
    CloseNpcInteract();
    EXPECT_EQ(events_.dispatched.size(), before);
    EXPECT_TRUE(requests_.dialogs.empty());
}

TEST_F(MovesTest, TheTradeEndsOnlyWhenAllFourBitsAreSet) {
    namespace s = npc_service;
    const int32_t me = data_->mainPlayer()->GetId();
    // Sends one service notice; the sub code and the id together decide what it reports.
    auto notice = [](int sub, int32_t id) {
        Rec r(s::kBodySize);
        r.U8(s::kSub, sub).I32(s::kId, id);
        OnNpcService(r.data(), r.size());
    };
    // Sub code 1 opens the trade, which is state 4. Closing it takes sub codes 3 and 4 for both
    // the NPC and the player, four notices in all. Three of them leave the state at 4, and the
    // fourth, sub code 3 for the NPC, brings it to 0. They are sent out of order, so the handler
    // may not rely on their sequence.
    notice(1, 30001);
    EXPECT_EQ(data_->npcInteract().state, 4);
    notice(4, 30001);
    notice(3, me);
    notice(4, me);
    EXPECT_EQ(data_->npcInteract().state, 4);
    notice(3, 30001);
    EXPECT_EQ(data_->npcInteract().state, 0);
    EXPECT_EQ(events_.CountDispatched(1233, 15), 1);
}

TEST_F(MovesTest, TheTimerWithZeroSecondsFiresZeroZero) {
    namespace t = actor_timer;
    // The record has to exist before the handler runs, since it gathers the events raised while it
    // is alive.
    UiEventRecord fired;  // two numbers, not one text
    Rec r(t::kBodySize);
    r.I32(t::kActorId, data_->mainPlayer()->GetId()).I32(t::kSeconds, 0).I32(t::kValue, 9);
    OnActorTimer(r.data(), r.size());
    // Only the seconds change between the two calls. The value 9 is in the body both times, yet
    // with zero seconds it is reported as 0, and with 30 seconds the event is 1 and 9.
    r.I32(t::kSeconds, 30);
    OnActorTimer(r.data(), r.size());
    EXPECT_EQ(fired.Of(208), (std::vector<std::string>{"0,0", "1,9"}));
}

TEST_F(MovesTest, ACancelForAnotherActorsIdDoesNothing) {
    namespace c = actor_cast;
    Rec r(c::kBodySize);
    // The id of the actor concerned travels in kSequence. It is not the main player's, so the
    // player's action state must be the same before and after the call.
    r.I32(c::kSequence, 30001);
    CMainPlayer* me = data_->mainPlayer();
    const int32_t before = me->GetActionState();
    OnActorCast(r.data(), r.size());
    EXPECT_EQ(me->GetActionState(), before);
}

TEST_F(MovesTest, ShortBodiesAreReadAsZeros) {
    // These are the low three bytes of 30001 (0x7531) in little-endian order, the id of the
    // fixture's NPC. Every handler in the table receives this cut body in turn, and the NPC must
    // still be found after the last one.
    const uint8_t tiny[3] = {0x31, 0x75, 0};
    for (const auto& row : ActorMessageRows()) row.handler(tiny, sizeof tiny);
    EXPECT_NE(g_pActorMgr->FindActor(30001), nullptr);
}

}  // namespace

namespace {

TEST(ActorMoveBody, FarWaypointsAreClampedToTheMapRange) {
    // One count byte and two points of eight bytes make 17; the initializer sets the count to 2
    // and the rest to 0.
    uint8_t body[17] = {2};
    bytes::StoreLe32(body + 1, 0x7FFFFFF0u);
    bytes::StoreLe32(body + 5, 10);
    // Read as a signed number this is -2147483643, so the second point tests the lower limit as
    // the first tests the upper one. Its y of 20 lies within the range and must stay as sent.
    bytes::StoreLe32(body + 9, 0x80000005u);
    bytes::StoreLe32(body + 13, 20);
    MoveMsgData out;
    ASSERT_TRUE(ReadMoveMsg(1, body, out));
    ASSERT_EQ(out.waypoints.size(), 2u);
    EXPECT_EQ(out.waypoints[0].x, kMoveMsgCoordLimit);
    EXPECT_EQ(out.waypoints[1].x, -kMoveMsgCoordLimit);
    EXPECT_EQ(out.waypoints[1].y, 20);
}

}  // namespace

namespace {

// Every stand message carries a clock correction; a server that keeps
// sending large ones moves the offset to its limit, never past it.
TEST_F(MovesTest, ClockCorrectionsStopAtTheOffsetLimit) {
    namespace m = actor_move;
    // The clock is shared by the whole program, so it is reset before the test and again at its
    // end; otherwise the offset would carry over into other tests.
    GetServerClock() = ServerClock();
    for (const int32_t correction : {INT32_MAX, INT32_MIN}) {
        Rec r(m::kBodySize);
        // In a stand message the four bytes after the first path byte hold the correction, where a
        // walk has the x of its first point.
        r.I32(m::kActorId, 30001).U8(m::kKind, kMoveStand).U8(m::kPath, 10).I32(m::kPath + 1, correction);
        // The clock is not reset between the two corrections. The second run starts at the
        // positive limit, so its 2100 messages must carry the offset across the whole range to the
        // negative one.
        for (int i = 0; i < 2100; ++i) OnOtherActorMove(r.data(), r.size());
        EXPECT_EQ(GetServerClock().offsetSeconds, correction > 0 ? ServerClock::kMaxOffsetSeconds : -ServerClock::kMaxOffsetSeconds);
        int32_t seconds = 0, microseconds = 0;
        // Asks for the time with the largest argument while the offset is at its limit; the
        // results are not compared.
        GetServerClock().GetTime(UINT32_MAX, seconds, microseconds);
    }
    GetServerClock() = ServerClock();
}

TEST_F(MovesTest, ADashCorrectsTheServerClockFirst) {
    namespace m = actor_dash;
    GetServerClock() = ServerClock();
    // The correction applies whatever the dash does: with a skill, without
    // one (the cancel), and for a mover not in view.
    const struct {
        int32_t mover;
        int skill;
        int32_t correction;
        // Corrections are in milliseconds and add up from row to row: 2500 gives 2 s and 500000
        // µs, 1500 more gives 4 s, and -4000 brings both back to 0. Reordering the rows therefore
        // changes the expected values.
        int32_t seconds, microseconds;  // the offsets afterwards
    } cases[] = {{30001, 10002, 2500, 2, 500000}, {30001, 0, 1500, 4, 0}, {99999, 10002, -4000, 0, 0}, {30001, 10002, 0, 0, 0}};
    for (const auto& c : cases) {
        Rec r(m::kBodySize);
        r.I32(m::kMoverId, c.mover).I16(m::kSkillId, c.skill).I32(m::kX, 1100).I32(m::kY, 820).I32(m::kClockCorrection, c.correction);
        OnActorDash(r.data(), r.size());
        EXPECT_EQ(GetServerClock().offsetSeconds, c.seconds) << c.correction;
        EXPECT_EQ(GetServerClock().offsetMicroseconds, c.microseconds) << c.correction;
    }
    // A body cut before the correction corrects nothing.
    Rec r(m::kBodySize);
    r.I32(m::kMoverId, 30001).I16(m::kSkillId, 10002).I32(m::kClockCorrection, 7000);
    // The size passed ends just before the correction, though the buffer behind it does hold 7000.
    // The offset stays at the 0 left by the last row only if the handler goes by the size and not
    // by the memory.
    OnActorDash(r.data(), m::kClockCorrection);
    EXPECT_EQ(GetServerClock().offsetSeconds, 0);
    GetServerClock() = ServerClock();
}

}  // namespace

TEST_F(MovesTest, ATeamMembersValueIsKeptAndRedrawsTheTeamPanelForTheLeader) {
    namespace m = team_member_value;
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    auto member = [](const char* name, int32_t id, int32_t flag) {
        PlayerTeamMember t;
        // Cuts a name that is too long and always ends it with a zero byte.
        std::snprintf(t.name, sizeof t.name, "%s", name);
        t.id = id;
        t.flag = flag;
        return t;
    };
    auto send = [](const char* name, int32_t value, int skip) {
        Rec r(m::kBodySize);
        r.Text(m::kName, name).U8(m::kSkip, skip).I32(m::kValue, value);
        OnTeamMemberValue(r.data(), r.size());
    };
    // Looks the name up in the team as it is now, so it follows each SetTeamFromList. Both a
    // missing team and an unknown name give -1.
    auto valueOf = [&](const char* name) {
        const PlayerTeam* t = me->GetTeam();
        for (int i = 0; t && i < t->Count(); ++i)
            if (std::string(t->At(i).name) == name) return t->At(i).value;
        return -1;
    };
    // Without a team nothing happens.
    events_.dispatched.clear();
    send("队长", 5, 0);
    EXPECT_EQ(events_.CountDispatched(1236, 0), 0);
    const PlayerTeamMember members[] = {member("队长", 60002, PlayerTeam::kLeaderFlag), member(me->GetName(), me->GetId(), 0),
                                        member("队员", 60003, 0)};
    // The count must match the array. The player is an ordinary member of this team and 队长 carries
    // the leader flag.
    me->SetTeamFromList(members, 3);
    events_.dispatched.clear();
    // The leader's value: kept, and the panel redrawn as after an update.
    send("队长", 55, 0);
    EXPECT_EQ(valueOf("队长"), 55);
    EXPECT_EQ(events_.CountDispatched(1236, 0), 1);
    // Another member's value while the player does not lead: kept only.
    send("队员", 7, 0);
    EXPECT_EQ(valueOf("队员"), 7);
    // The events have not been cleared since the leader's value, so a count still at 1 means that
    // this message added no redraw.
    EXPECT_EQ(events_.CountDispatched(1236, 0), 1);
    // Skipped, the player's own name and strangers change nothing.
    send("队长", 99, 1);
    send(me->GetName(), 99, 0);
    send("路人", 99, 0);
    // The value 99 was sent three times and must not have replaced the 55 kept earlier.
    EXPECT_EQ(valueOf("队长"), 55);
    EXPECT_EQ(events_.CountDispatched(1236, 0), 1);
    // Nothing is shown on another page: the old handler raised page events
    // 235 and 236 (the wedding date) for a team value.
    for (const auto& e : events_.uiEvents) EXPECT_TRUE(e.index != 235 && e.index != 236) << e.index;
    // A leading player sees every member's value.
    const PlayerTeamMember led[] = {member(me->GetName(), me->GetId(), PlayerTeam::kLeaderFlag), member("队员", 60003, 0)};
    // Replaces the team with one the player leads. The same member's value that was only kept
    // before now also redraws the panel.
    me->SetTeamFromList(led, 2);
    events_.dispatched.clear();
    send("队员", 8, 0);
    EXPECT_EQ(valueOf("队员"), 8);
    EXPECT_EQ(events_.CountDispatched(1236, 0), 1);
}

TEST_F(MovesTest, TheServersActionForTheMainPlayerHoldsItUntilStateZero) {
    namespace m = actor_action;
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    auto send = [](int32_t id, int state) {
        Rec r(m::kBodySize);
        r.I32(m::kActorId, id).U8(m::kState, state).Text(m::kStallText, "小摊");
        OnActorActionChange(r.data(), r.size());
    };
    const struct {
        int state;
        int action;  // the main player's action state afterwards
        // A running total, because the hints are not cleared between rows: states 3 and 10 each
        // show hint 35 once, and going back to state 0 shows none.
        size_t hints;  // hint 35 shown so far
    } cases[] = {{0, 0, 0}, {3, 11, 1}, {10, 11, 2}, {0, 0, 2}};
    for (const auto& c : cases) {
        send(me->GetId(), c.state);
        EXPECT_EQ(me->GetActionState(), c.action) << "state " << c.state;
        EXPECT_EQ(static_cast<size_t>(std::count(notices_.hints.begin(), notices_.hints.end(), 35)), c.hints) << "state " << c.state;
        // The state is kept as it was sent, so 3 and 10 stay distinct here although both give
        // action state 11.
        EXPECT_EQ(me->GetStallState(), c.state);
    }
    // Another player's action changes only that player.
    send(30001, 3);
    // The last row left the player at 0. Applied to the player, state 3 would give 11 as in the
    // table, so 0 shows that the handler went by the id.
    EXPECT_EQ(me->GetActionState(), 0);
}
