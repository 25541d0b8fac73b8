// Message 17: the order of its steps, its codes, no-ops, unknown and dead actors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/avatar_sprite.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "net/world/world_message_features.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "net/world/map_entry_player.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

// The title module as code 1008 sees it: which ids are honour titles, and the
// kinds handed to it.
class Titles : public WorldMessageFeatures, public WorldFeatures {
public:
    // One object fills both sockets, the message features and the world features. Declare it in a
    // case before the messages that should find it; it unhooks itself at the end of the scope.
    Titles() {
        SetWorldMessageFeatures(this);
        SetWorldFeatures(this);
    }
    ~Titles() override {
        SetWorldMessageFeatures(nullptr);
        SetWorldFeatures(nullptr);
    }
    // Just 501 counts as an honour title, so a case can compare it with 502 and see the difference
    // the id makes.
    bool IsHonorTitle(int titleId) override { return titleId == 501; }
    void SetTitleKind(int kind) override { kinds.push_back(kind); }
    void RefreshOtherPlayer(const char* name) override { refreshed.emplace_back(name); }
    std::vector<int> kinds;
    std::vector<std::string> refreshed;
};

namespace aa = actor_appear;
namespace as = actor_state;
using actortest::ActorMsgTest;
using actortest::Appear;
using actortest::Rec;
using actortest::StateChange;
// Where a message's own data begins. The cases write each field at kD plus its byte offset, with
// no padding: a 16-bit value at kD is followed by the next field at kD + 2.
constexpr int kD = as::kData;

// Calls the handlers directly, without a server or a pump, so the effect of a message can be read
// as soon as Send returns. Npc, Wolf and Other create their actor through a real appear message on
// the first call and hand back the same actor later.
class StateChangeTest : public ActorMsgTest {
protected:
    void Send(const Rec& r) { OnActorStateChange(r.data(), r.size()); }
    // Gives null when the appear message made no actor, which is why several cases test the result
    // before going on.
    Actor* Npc() {
        if (!g_pActorMgr->FindActor(30001)) {
            Rec npc = Appear(30001, 3, 1080, 820);
            npc.I32(aa::kNpcTemplate, 1);
            OnActorAppear(npc.data(), npc.size());
        }
        return g_pActorMgr->FindActor(30001);
    }
    Actor* Wolf() {
        if (!g_pActorMgr->FindActor(40001)) {
            Rec m = Appear(40001, 2, 1580, 960);
            m.I32(aa::kMonsterTemplate, 2001);
            OnActorAppear(m.data(), m.size());
        }
        return g_pActorMgr->FindActor(40001);
    }
    // The cast rests on kind 1 in the appear message, which makes the actor a player. Cases
    // compare against the name set here.
    PlayerActor* Other() {
        if (!g_pActorMgr->FindActor(60001)) {
            Rec p = Appear(60001, 1, 1300, 990);
            p.Text(aa::kName, "路人乙");
            OnActorAppear(p.data(), p.size());
        }
        return static_cast<PlayerActor*>(g_pActorMgr->FindActor(60001));
    }
};

// EnterDemo is left out here on purpose, so there is no main player. The message's position is
// still stored, but code 1039, which would unhide the NPC, does not get that far.
TEST_F(StateChangeTest, ThePositionIsKeptFirstAndNothingElseHappensWithoutAMainPlayer) {
    Actor* npc = Npc();
    ASSERT_NE(npc, nullptr);
    Rec r = StateChange(99999, 1039);
    r.I32(kD, 30001).U8(kD + 4, 1).I32(as::kX, 321).I32(as::kY, 654);
    Send(r);
    EXPECT_EQ(LastStateChangeX, 321);
    EXPECT_EQ(LastStateChangeY, 654);
    EXPECT_FALSE(npc->IsNotHide());
}

// 99999 belongs to no actor. Codes 1018, 1004 and 1038 must leave no event behind, while 1039
// still works, because it names its target in its own data.
TEST_F(StateChangeTest, AnActorNotInViewTakesOnly1039And1028) {
    EnterDemo();
    Actor* npc = Npc();
    // Counted after Npc(), so events raised by the NPC's appearing are not taken for those of the
    // messages below.
    const size_t before = events_.dispatched.size();
    const int shown = events_.CountDispatched(1124, 0);
    Send(StateChange(99999, 1018));
    Send(StateChange(99999, 1004));
    Send(StateChange(99999, 1038).I16(kD, 16));
    EXPECT_EQ(events_.dispatched.size(), before);
    // Code 1039 sets the first display byte: the owner lets the pet be seen.
    Send(StateChange(99999, 1039).I32(kD, 30001).U8(kD + 4, 1));
    EXPECT_TRUE(npc->IsNotHide());
    EXPECT_FALSE(npc->CanNotHide());
    EXPECT_EQ(events_.CountDispatched(1124, 0), shown + 1);
    // No expectation follows: the call just has to get through with an id that no actor holds.
    Send(StateChange(99999, 1028).I32(kD, 5).I32(kD + 4, 3));
}

// A transformation hides the suit look's named effect; its end shows the
// kept effect again, on the main player and on another player.
TEST_F(StateChangeTest, TheNamedEffectComesBackWhenATransformationEnds) {
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    PlayerActor* other = Other();
    ASSERT_TRUE(me && other);
    // The demo's suit look: the silk clothes 2003 with the cap 2001.
    CItemContainer* worn = g_pItemMgr->GetActiveEquipContainer();
    ASSERT_NE(worn, nullptr);
    // The main player's look comes from what it wears, so the items go into the container and the
    // look is built anew. The other player has no such container here and is given the same two
    // ids directly.
    worn->SetAt(7, 2003, kItemBag, 1);
    worn->SetAt(1, 2001, kItemBag, 1);
    RefreshPlayerLook();
    ASSERT_TRUE(g_pActorMgr->ApplySuitLook(other, 2003, 2001, 0, 0));
    // The casts give both entries the one type Actor*, which the braced list needs to be looped
    // over.
    for (Actor* a : {static_cast<Actor*>(me), static_cast<Actor*>(other)}) {
        ASSERT_NE(a->GetEffectSlot(kSlotNamed), nullptr) << a->GetName();
        Send(StateChange(a->GetId(), 1051).U8(kD, 1));
        EXPECT_EQ(a->GetEffectSlot(kSlotNamed), nullptr) << a->GetName();
        // The slot is emptied but the effect's name is kept. Without the name the end of the
        // transformation would have nothing to show again.
        EXPECT_STREQ(a->GetSuitLookEffect(), "TFX9163.eff") << a->GetName();
        Send(StateChange(a->GetId(), 1051).U8(kD, 0));
        EXPECT_NE(a->GetEffectSlot(kSlotNamed), nullptr) << a->GetName();
    }
}

TEST_F(StateChangeTest, AHealsGlowLastsFiveSeconds) {
    EnterDemo();
    PlayerActor* p = Other();
    struct Case {
        int code;
        Rec body;
    };
    const Case cases[] = {
        {1004, StateChange(60001, 1004).I16(kD, 0)},
        {1004, StateChange(60001, 1004).I16(kD, 1)},
        {1037, StateChange(60001, 1037).U8(kD, 40)},
    };
    for (const Case& c : cases) {
        // The new effect goes to the end of the list, so the old count is its index. The effects
        // of earlier rows are still attached.
        const int before = p->GetAttachedEffectCount();
        Send(c.body);
        ASSERT_EQ(p->GetAttachedEffectCount(), before + 1) << c.code;
        AttachedEffect* e = p->GetAttachedEffect(before);
        ASSERT_TRUE(e && e->effect) << c.code;
        EXPECT_EQ(e->effect->duration, 5000) << c.code;
    }
}

TEST_F(StateChangeTest, ARidePoseReachesWhoeverRidesBehind) {
    EnterDemo();
    CMainPlayer* me = g_pGameData->mainPlayer();
    PlayerActor* driver = Other();
    Rec b = Appear(60002, 1, 1310, 990);
    b.Text(aa::kName, "队长");
    OnActorAppear(b.data(), b.size());
    Actor* behind = g_pActorMgr->FindActor(60002);
    ASSERT_TRUE(me && driver && behind && me->GetSprite() && driver->GetSprite() && behind->GetSprite());
    // Two other players on one mount: the driver's pose goes to the rider
    // behind, and the main player's own sprite keeps its pose.
    driver->SetCoRiderId(60002);
    Send(StateChange(60001, 1043).U8(kD, 1));
    EXPECT_EQ(behind->GetSprite()->ridePose, 1);
    EXPECT_EQ(me->GetSprite()->ridePose, 0);
    // The main player riding behind another: its own sprite takes the pose.
    driver->SetCoRiderId(0);
    me->SetCoRiderId(60001);
    Send(StateChange(60001, 1043).U8(kD, 2));
    EXPECT_EQ(me->GetSprite()->ridePose, 2);
    // The link to this rider was cut with id 0, so the second pose must not reach it and the first
    // one stays.
    EXPECT_EQ(behind->GetSprite()->ridePose, 1);
}

TEST_F(StateChangeTest, AMasterNameRefreshesThePlayerPanelsAndTheBuddyList) {
    EnterDemo();
    PlayerActor* other = Other();
    ASSERT_NE(other, nullptr);
    // Taken after the other player appeared, so that the two differences of 1 come from the
    // master's name alone.
    const int panels = events_.CountDispatched(1124, 0), buddies = events_.CountDispatched(1277, 0);
    Send(StateChange(60001, 1010).Text(kD, "师父"));
    EXPECT_STREQ(other->GetMasterName(), "师父");
    EXPECT_EQ(events_.CountDispatched(1124, 0), panels + 1);
    EXPECT_EQ(events_.CountDispatched(1277, 0), buddies + 1);
}

// The same 1019 message is sent twice, dead and alive. It hides the player the second time alone,
// so the life state is what held it back. 1025 and 1024 get through to a dead actor, and so must
// 1018, or it could not come back to life.
TEST_F(StateChangeTest, ADeadActorTakesOnlyTheEarlyCodesUntilItRevives) {
    EnterDemo();
    PlayerActor* p = Other();
    ASSERT_NE(p, nullptr);
    p->SetLifeState(kLifeDead);
    Send(StateChange(60001, 1019).U8(kD, 2));
    EXPECT_TRUE(p->IsShown());
    Send(StateChange(60001, 1025).I32(kD, 77));
    EXPECT_EQ(p->GetPkValue(), 77);
    Send(StateChange(60001, 1024).I32(kD, 4));
    EXPECT_EQ(p->GetPkMode(), 4);
    Send(StateChange(60001, 1018));
    EXPECT_EQ(p->GetLifeState(), kLifeAlive);
    Send(StateChange(60001, 1019).U8(kD, 2));
    EXPECT_FALSE(p->IsShown());
}

TEST_F(StateChangeTest, CodesBelow1000MoveAndSeatTheActor) {
    EnterDemo();
    Actor* npc = Npc();
    Send(StateChange(30001, 1).I32(kD, 1111).I32(kD + 4, 888).U8(kD + 8, 45));
    EXPECT_EQ(npc->GetPosition().x, 1111);
    EXPECT_EQ(npc->GetPosition().y, 888);
    // Code 5 carries 0 and 0 here, which must not be taken for a position: x stays at the 1111
    // that code 1 set.
    Send(StateChange(30001, 5).I32(kD, 0).I32(kD + 4, 0));
    EXPECT_EQ(npc->GetPosition().x, 1111);
}

// Types 57 and 41 share the range 1 to 8. A value below it, such as 0 or -5, is stored as 1, and
// one above, such as 9 or 1000, as 8; 3 passes unchanged. The type is a 16-bit field, so the value
// starts at kD + 2.
TEST_F(StateChangeTest, HairValuesAreClampedToOneToEight) {
    EnterDemo();
    PlayerActor* p = Other();
    const struct {
        int type, value, stored;
    } cases[] = {{57, 0, 1}, {57, 9, 8}, {41, -5, 1}, {41, 3, 3}, {41, 1000, 8}};
    for (const auto& c : cases) {
        Send(StateChange(60001, 1003).I16(kD, c.type).I32(kD + 2, c.value));
        EXPECT_EQ(p->Attrib().GetValue(c.type), c.stored) << c.type << " " << c.value;
    }
}

TEST_F(StateChangeTest, Code1021KeepsItsByteApartFromTheRiders) {
    EnterDemo();
    PlayerActor* p = Other();
    p->AddRider(5, 1);
    // 200 is above 127, so it comes out right just when the byte is read as unsigned. The one
    // rider added before must remain the one rider.
    Send(StateChange(60001, 1021).U8(kD, 200).Text(kD + 1, "车夫"));
    EXPECT_EQ(p->GetPassengerCount(), 200);
    EXPECT_EQ(p->Riders().size(), 1u);
    EXPECT_STREQ(p->GetName(), "车夫");
}

// Id 9 takes the place of id 7 without a removal in between, and id 0 takes the covenant away,
// leaving a null pointer that readers have to test for.
TEST_F(StateChangeTest, Code1033ReplacesTheCovenantWithOneMadeFromItsId) {
    EnterDemo();
    PlayerActor* p = Other();
    Send(StateChange(60001, 1033).I32(kD, 7));
    ASSERT_NE(p->GetCovenant(), nullptr);
    EXPECT_EQ(p->GetCovenant()->id, 7);
    Send(StateChange(60001, 1033).I32(kD, 9));
    ASSERT_NE(p->GetCovenant(), nullptr);
    EXPECT_EQ(p->GetCovenant()->id, 9);
    Send(StateChange(60001, 1033).I32(kD, 0));
    EXPECT_EQ(p->GetCovenant(), nullptr);
}

TEST_F(StateChangeTest, Code1038HidesWith16AndShowsWithOthers) {
    EnterDemo();
    Actor* npc = Npc();
    // 16 goes first, so that the 15 after it has something to undo; an NPC that was shown all
    // along would prove nothing.
    Send(StateChange(30001, 1038).I16(kD, 16));
    EXPECT_FALSE(npc->IsShown());
    Send(StateChange(30001, 1038).I16(kD, 15));
    EXPECT_TRUE(npc->IsShown());
}

// The list mixes codes in the middle of the known range with ones outside it, such as 999, 2000
// and -5. The data holds 77 so that a handler that did use it would show up in the HP, which was
// set to 50.
TEST_F(StateChangeTest, NoOpCodesChangeNothing) {
    EnterDemo();
    Actor* npc = Npc();
    npc->Attrib().SetValue(33, 50);
    const size_t dispatched = events_.dispatched.size();
    for (int code : {1001, 1006, 1007, 1012, 1049, 1050, 1054, 2000, 999, -5}) {
        Send(StateChange(30001, code).I32(kD, 77).I32(kD + 4, 0));
        EXPECT_TRUE(npc->IsShown()) << code;
        EXPECT_EQ(npc->Attrib().GetValue(33), 50) << code;
    }
    // Compared once after the loop: a single event from one of the ten codes is enough to fail.
    EXPECT_EQ(events_.dispatched.size(), dispatched);
}

TEST_F(StateChangeTest, Code1005ForTheMainPlayerChangesNothing) {
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    // The leader's name stands 32 bytes after the team's. The main player gets no team from this
    // even though it is named as leader, while the same code gives one to another player.
    Send(StateChange(me->GetId(), 1005).Text(kD, "队伍").Text(kD + 32, me->GetName()));
    EXPECT_EQ(me->GetTeam(), nullptr);
    PlayerActor* p = Other();
    Send(StateChange(60001, 1005).Text(kD, "队伍").Text(kD + 32, "路人乙"));
    ASSERT_NE(p->GetTeam(), nullptr);
    EXPECT_TRUE(p->GetTeam()->IsLeader("路人乙"));
}

TEST_F(StateChangeTest, Code1005MakesANewTeamWithTheLeaderOnly) {
    EnterDemo();
    PlayerActor* p = Other();
    // Set before the loop so that the last check can tell whether replacing or removing the team
    // touches the covenant.
    p->SetCovenant(std::make_unique<TeamCovenant>());
    const struct {
        const char* team;
        const char* leader;
        int members;
    } cases[] = {
        {"队伍", "路人乙", 1},  // the actor leads: it is the one member
        {"别队", "某人", 0},    // led by another: an empty team of that name
        {"", "路人乙", -1},     // no name: no team
        {"0123456789012345678901234567890123", "路人乙", 1},  // the name keeps 31 bytes
    };
    for (const auto& c : cases) {
        Send(StateChange(60001, 1005).Text(kD, c.team).Text(kD + 32, c.leader));
        // -1 means that there must be no team at all, which differs from 0, a team that exists but
        // has no members.
        if (c.members < 0) {
            EXPECT_EQ(p->GetTeam(), nullptr) << c.team;
            continue;
        }
        ASSERT_NE(p->GetTeam(), nullptr) << c.team;
        // The long name has 34 bytes, of which the first 31 are expected. The other names are
        // shorter than that, so the cut leaves them whole.
        EXPECT_EQ(std::string(p->GetTeam()->name), std::string(c.team).substr(0, 31));
        EXPECT_EQ(p->GetTeam()->Count(), c.members) << c.team;
        if (c.members) {
            EXPECT_EQ(p->GetTeam()->At(0).flag, PlayerTeam::kLeaderFlag);
        }
    }
    // The team changes, the covenant stays.
    EXPECT_NE(p->GetCovenant(), nullptr);
}

// Each rise brings hint 3, and some levels add their own: 10 adds 33, 21 adds 64 and 75, while 46
// adds none. The lists are compared in order.
TEST_F(StateChangeTest, LevelUpHintsFollowTheNewLevel) {
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    const struct {
        int level;
        std::vector<int> hints;
    } cases[] = {{10, {3, 33}}, {21, {3, 64, 75}}, {46, {3}}, {50, {3, 97}}, {55, {3, 98}}};
    for (const auto& c : cases) {
        notices_.hints.clear();
        // The level attribute is set by hand before the message, so that attribute 42 and the new
        // level in the message agree.
        me->Attrib().SetValue(42, c.level);
        Send(StateChange(me->GetId(), 1002).I32(kD, c.level - 1).I32(kD + 4, c.level));
        EXPECT_EQ(notices_.hints, c.hints) << c.level;
    }
}

// Each message claims far more entries than it fills in. The first entry must still take effect,
// and reading must stop at the bounds of the message.
TEST_F(StateChangeTest, HostileCountsOfSkillHitsDamageAndAttributesAreClamped) {
    EnterDemo();
    Actor* wolf = Wolf();
    ASSERT_NE(wolf, nullptr);
    Rec hits = StateChange(data_->mainPlayer()->GetId(), 1017);
    // The count at kD + 12 says 32767, but one target is filled in, from kD + 14. Its HP of 40
    // must reach the wolf.
    hits.I32(kD, 1580).I32(kD + 4, 960).I32(kD + 8, 10001).I16(kD + 12, 32767);
    hits.I32(kD + 14, 40001).U8(kD + 18, 0).U8(kD + 19, 40).U8(kD + 20, 255);
    Send(hits);
    EXPECT_EQ(wolf->Attrib().GetValue(33), 40);
    Rec fly = StateChange(data_->mainPlayer()->GetId(), 1036);
    // Here the count is the byte at kD + 5, set to 255, and the HP that has to arrive is the 30 at
    // kD + 46.
    fly.I32(kD, 40001).U8(kD + 5, 255).U8(kD + 46, 30);
    Send(fly);
    EXPECT_EQ(wolf->Attrib().GetValue(33), 30);
    Rec list = StateChange(40001, 1013);
    // After the 16-bit count come pairs of a 16-bit type and a 32-bit value. The first pair sets
    // attribute 42 to 9.
    list.I16(kD, 32767).I16(kD + 2, 42).I32(kD + 4, 9);
    Send(list);
    EXPECT_EQ(wolf->Attrib().GetValue(42), 9);
    Rec negative = StateChange(40001, 1013);
    // A count below zero means no entries: the 11 that stands in the data is not taken, and the 9
    // from the message before remains.
    negative.I16(kD, -3).I16(kD + 2, 42).I32(kD + 4, 11);
    Send(negative);
    EXPECT_EQ(wolf->Attrib().GetValue(42), 9);
}

// A hit's HP in the main player's own attribute list reaches the page at
// once (game event 1124, the head's bars follow it); a monster's does not.
TEST_F(StateChangeTest, TheMainPlayersAttributeListTellsThePages) {
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    ASSERT_NE(Wolf(), nullptr);
    const int before = events_.CountDispatched(1124, 0);
    Send(StateChange(40001, 1013).I16(kD, 1).I16(kD + 2, 33).I32(kD + 4, 20));
    EXPECT_EQ(events_.CountDispatched(1124, 0), before);
    Send(StateChange(me->GetId(), 1013).I16(kD, 1).I16(kD + 2, 33).I32(kD + 4, 123));
    EXPECT_EQ(me->Attrib().GetValue(33), 123);
    EXPECT_EQ(events_.CountDispatched(1124, 0), before + 1);
    // An empty list changes no attribute and so must not raise the event either; the count stays
    // at before + 1.
    Send(StateChange(me->GetId(), 1013).I16(kD, 0));
    EXPECT_EQ(events_.CountDispatched(1124, 0), before + 1);
}

// A file name with folders in it is refused and logged once, and no effect is made. The rest of
// the action still runs: the caption shows until the message with 2 ends it.
TEST_F(StateChangeTest, APairActionsEffectFileMustBeABareName) {
    EnterDemo();
    PlayerActor* p = Other();
    Rec start = StateChange(60001, 1045);
    start.U8(kD, 1).I32(kD + 1, 60001).I32(kD + 5, 0).I32(kD + 13, 1).Text(kD + 17, "../../etc/passwd");
    Send(start);
    EXPECT_EQ(CountInLog("is not a bare name; not shown"), 1);
    EXPECT_EQ(p->GetFormEffect(), nullptr);
    EXPECT_TRUE(p->IsPairActionCaptionShown());
    Send(StateChange(60001, 1045).U8(kD, 2).I32(kD + 1, 60001));
    EXPECT_FALSE(p->IsPairActionCaptionShown());
    EXPECT_EQ(events_.CountUi(262, "1"), 0);  // the main player took no part
}

TEST_F(StateChangeTest, MountingWhileCoRidingClearsTheMountButSetsTheSpeeds) {
    EnterDemo();
    PlayerActor* p = Other();
    // A running time on state slot 56 is what makes the player count as co-riding.
    p->States().GetSlot(56)->duration = 60000;
    Rec m = StateChange(60001, 1020);
    m.U8(kD, 1).I32(kD + 1, 2001).I32(kD + 5, 250).I32(kD + 9, 20);
    // Mount 2001 is dropped and the id reads 0, yet 250 and 20 still arrive in attributes 27 and
    // 28.
    Send(m);
    EXPECT_EQ(p->GetMountId(), 0);
    EXPECT_EQ(p->Attrib().GetValue(27), 250);
    EXPECT_EQ(p->Attrib().GetValue(28), 20);
}

TEST_F(StateChangeTest, AProgressActionTurnsTheActorToWhomItWorksOn) {
    EnterDemo();
    PlayerActor* p = Other();
    Actor* npc = Npc();
    Actor* wolf = Wolf();
    ASSERT_TRUE(p && npc && wolf);
    // A player's progress action is its gathering: named, barred and shown.
    const struct {
        int op, kind, percent;
        Actor* towards;
        int storedKind, storedPercent;
        const char* shownName;
    } cases[] = {{1, 7, 0, npc, 7, 100, "采集中的路人乙"},
                 {3, 0, 120, wolf, 7, 100, "采集中的路人乙"},
                 {3, 0, -4, npc, 7, 0, "采集中的路人乙"},
                 {2, 0, 0, wolf, kGatherNone, 0, "路人乙"}};
    for (const auto& c : cases) {
        // Back to 0 before each row, so that a turn shows and cannot be left over from the row
        // before.
        p->SetDirection(0.0f);
        Send(StateChange(60001, 1029).U8(kD, c.op).U8(kD + 1, c.kind).U8(kD + 2, c.percent).I32(kD + 3, c.towards->GetId()));
        const float got = p->GetDirection();
        // The expected angle comes from the actor's own turning, after the message's result was
        // put aside in got. For op 2 the facing is not checked.
        p->FaceToActor(*c.towards);
        if (c.op != 2) {
            EXPECT_NE(p->GetDirection(), 0.0f) << c.op;
            EXPECT_FLOAT_EQ(got, p->GetDirection()) << c.op;
        }
        EXPECT_EQ(p->GetGatherKind(), c.storedKind) << c.op;
        EXPECT_EQ(p->GetGatherProgress(), c.storedPercent) << c.op;
        char name[64] = {};
        p->GetDisplayName(name, sizeof name);
        EXPECT_STREQ(name, c.shownName) << c.op;
    }
    // Unknown ids and the actor itself leave the facing alone.
    for (int32_t id : {99999, 60001}) {
        p->SetDirection(90.0f);
        Send(StateChange(60001, 1029).U8(kD, 1).U8(kD + 1, 2).I32(kD + 3, id));
        EXPECT_FLOAT_EQ(p->GetDirection(), 90.0f) << id;
    }
    // Other actors keep the action and its percentage.
    Send(StateChange(wolf->GetId(), 1029).U8(kD, 1).U8(kD + 1, 4).I32(kD + 3, npc->GetId()));
    EXPECT_EQ(wolf->GetProgressKind(), 4);
    EXPECT_EQ(wolf->GetProgressPercent(), 100);
    Send(StateChange(wolf->GetId(), 1029).U8(kD, 3).U8(kD + 2, 55).I32(kD + 3, npc->GetId()));
    EXPECT_EQ(wolf->GetProgressPercent(), 55);
}

TEST_F(StateChangeTest, AFootmarkTakesItsOwnerIntervalAndItsRecordsLabel) {
    EnterDemo();
    PlayerActor* p = Other();
    // The kind is one byte, so the owner's id starts right behind it at kD + 1.
    Send(StateChange(60001, 1047).U8(kD, 1).I32(kD + 1, 70007));
    EXPECT_EQ(p->GetFootmark(), 1);
    EXPECT_EQ(p->GetFootmarkOwner(), 70007);
    // The record's interval, not its life, times the footmarks.
    EXPECT_EQ(p->GetFootmarkCountdown(), 400);
    // The label is the effect laid on each footmark, shown by the record's flag.
    EXPECT_TRUE(p->IsFootmarkLabelShown());
    EXPECT_TRUE(p->IsFootmarkEffectShown());
    EXPECT_STREQ(p->GetFootmarkLabel(), "花瓣脚印.eff");
    EXPECT_STREQ(p->GetFootmarkEffect(), "花瓣脚印.eff");
    // A kind the table does not know changes nothing.
    Send(StateChange(60001, 1047).U8(kD, 9).I32(kD + 1, 80008));
    EXPECT_EQ(p->GetFootmarkOwner(), 70007);
    EXPECT_STREQ(p->GetFootmarkLabel(), "花瓣脚印.eff");
}

TEST_F(StateChangeTest, AGlyphBlockIsEightByEightAboveTheActor) {
    EnterDemo();
    PlayerActor* p = Other();
    EffectMgr* fx = data_->effectMgr();
    ASSERT_TRUE(p && fx);
    Rec r = StateChange(60001, 1034);
    // Corners and the centre hold glyphs; 0 and 4 place nothing.
    r.U8(kD + 2, 1).U8(kD + 2 + 7, 2).U8(kD + 2 + 27, 3).U8(kD + 2 + 56, 1).U8(kD + 2 + 63, 2).U8(kD + 2 + 30, 4);
    // Empties what entering the town may have left, so that the count and the indices 0 and 4
    // belong to this message.
    fx->ClearObjects();
    Send(r);
    ASSERT_EQ(fx->CountObjects(), 5);
    const TimedSceneObject* first = fx->GetObject(0);
    const TimedSceneObject* last = fx->GetObject(4);
    ASSERT_TRUE(first && last);
    // Objects are made in cell order, so the first is the top left corner and the last the bottom
    // right one: seven steps of 28, or 196, apart in both directions.
    EXPECT_EQ(last->x - first->x, 7 * 28);
    EXPECT_EQ(last->y - first->y, 7 * 28);
    EXPECT_EQ(CountInLog("effect pattern of size"), 0);
}

TEST_F(StateChangeTest, AHeadIconWaitsWhileTheMarriageStandsAtState16) {
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    Actor* npc = Npc();
    EffectMgr* fx = data_->effectMgr();
    ASSERT_TRUE(me && npc && fx);
    // Looks through the whole bubble table, because the slot that a new bubble gets is not fixed.
    auto shown = [&] {
        for (int i = 0; i < EffectMgr::kBubbles; ++i)
            if (fx->GetBubble(i).actorId == npc->GetId()) return true;
        return false;
    };
    const struct {
        int16_t state;
        bool shows;
    } cases[] = {{16, false}, {15, true}};
    // State 16 has to be tried first. The bubble that state 15 lets through would still be there
    // and make the other row fail.
    for (const auto& c : cases) {
        me->SetMarriageInfo(60001, c.state, "伴侣");
        Send(StateChange(30001, 1011).I16(kD, 3).Text(kD + 2, "你好"));
        EXPECT_EQ(shown(), c.shows) << c.state;
    }
}

TEST_F(StateChangeTest, ATitleKindReachesTheTitleModuleHonourTitlesAsKind7) {
    EnterDemo();
    // Has to exist before the 1008 messages, since its constructor is what hooks it up to receive
    // the kinds.
    Titles titles;
    PlayerActor* p = Other();
    ASSERT_TRUE(p && Wolf());
    const struct {
        int32_t actor;
        // Kind 4 turns into 7 for the honour title 501, but not for 502, and 501 with kind 3 stays
        // 3. The last row shows that the actor need not be a player for the kind to be handed on.
        int titleId, kind, handed;
    } cases[] = {{60001, 501, 4, 7}, {60001, 502, 4, 4}, {60001, 501, 3, 3}, {40001, 501, 4, 7}};
    for (const auto& c : cases) {
        titles.kinds.clear();
        Send(StateChange(c.actor, 1008).Text(kD, "英雄").I16(kD + 64, c.titleId).U8(kD + 66, c.kind));
        EXPECT_EQ(titles.kinds, std::vector<int>{c.handed}) << c.actor << " " << c.titleId << " " << c.kind;
        // The actor itself keeps the kind it was sent.
        if (c.actor == 60001) {
            EXPECT_EQ(p->GetTitleKind(), c.kind) << c.titleId;
        }
    }
}

TEST_F(StateChangeTest, AnotherPlayersLevelUpGivesItsTitleTheAdvancedProfessionWord) {
    EnterDemo();
    PlayerActor* p = Other();
    const std::string word = GetProfessionName(6, 1), advanced = GetProfessionName(6, 101);
    ASSERT_FALSE(word.empty());
    // If both words were the same, the swap checked below could not be seen.
    ASSERT_NE(word, advanced);
    // Going from 40 to 41 swaps the profession word in the title and sets the title id from 12 to
    // 0. The last row keeps its text but still loses the id, which shows that the title was set
    // again.
    const struct {
        int profession, oldLevel, newLevel;
        std::string title, shown;
        int titleId;
    } cases[] = {
        {6, 40, 41, word + "之光", advanced + "之光", 0},
        {6, 41, 41, word + "之光", word + "之光", 12},   // the level did not change
        {3, 40, 41, word + "之光", word + "之光", 12},   // not an advancing profession
        {6, 40, 41, "英雄", "英雄", 0},                  // no word: the title is set again
    };
    for (const auto& c : cases) {
        // Profession, id and title are set anew for each row, because the message may have changed
        // the last two.
        p->SetProfession(c.profession);
        p->SetTitleId(12);
        p->SetTitleName(c.title.c_str());
        Send(StateChange(60001, 1002).I32(kD, c.oldLevel).I32(kD + 4, c.newLevel));
        EXPECT_EQ(p->GetTitleName(), c.shown) << c.profession << " " << c.oldLevel << " " << c.title;
        EXPECT_EQ(p->GetTitleId(), c.titleId) << c.profession << " " << c.oldLevel << " " << c.title;
    }
}

}  // namespace

// Every look change of another player asks the view window to refresh, the
// wardrobe codes too; a change that leaves the look as it was asks nothing.
TEST_F(StateChangeTest, WardrobeLookChangesRefreshTheViewedPlayer) {
    EnterDemo();
    Titles seams;
    ASSERT_NE(Other(), nullptr);
    // The rows share one player and depend on their order. Mode on without an item changes
    // nothing, and neither does an item that arrives while the mode is on. Switching the mode off
    // then brings out item 21001, which is the first refresh, and from there on each message
    // changes the look.
    const struct {
        const char* what;
        Rec msg;
        size_t refreshes;
    } cases[] = {
        {"1053 without a wardrobe item", StateChange(60001, 1053).U8(kD, 1), 0},
        {"1052 item, mode on", StateChange(60001, 1052).I32(kD + 1, 21001), 0},
        {"1053 mode off", StateChange(60001, 1053).U8(kD, 0), 1},
        {"1052 item, mode off", StateChange(60001, 1052).I32(kD + 1, 21002), 1},
        {"1052 no item", StateChange(60001, 1052).I32(kD + 1, 0), 1},
        {"1046", StateChange(60001, 1046).I32(kD, 21001).I32(kD + 4, -1), 1},
        {"1015", StateChange(60001, 1015).U8(kD, 0).I16(kD + 1, 2005), 1},
    };
    for (const auto& c : cases) {
        seams.refreshed.clear();
        Send(c.msg);
        EXPECT_EQ(seams.refreshed.size(), c.refreshes) << c.what;
        // With no refresh expected the loop has nothing to run over; otherwise the name tells that
        // the right player was refreshed.
        for (const auto& name : seams.refreshed) EXPECT_EQ(name, "路人乙") << c.what;
    }
}
