// The player actor: stall, team and gathering events, names and titles,
// flying wings, equipment effect bytes and footmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "gfx/avatar_sprite.h"
#include "tests/world/support/actor_fixture.h"

using worldtest::ActorTest;
using worldtest::TestMainPlayer;

namespace {

// Drives player actors through setters, server-style messages and timed frames, then checks their
// state and what they passed on: dispatched events, sprite parts, log lines and actors added to
// the manager's list. Tests use either a plain player from the helper here or the main player from
// the base fixture, since some effects belong to the main player alone. Much of the behaviour
// happens during a frame, so a change often needs a Frame call before it can be seen. Dispatched
// events pile up through a test, so their counts are running totals.
class PlayerActorTest : public ActorTest {
protected:
    // The cast is unchecked and relies on the kind asked for. The manager's list owns the actor,
    // so the pointer is good only while the actor stays listed.
    PlayerActor* Player(int32_t id) { return static_cast<PlayerActor*>(mgr->CreateActor(id, kActorPlayer, 141, 0, 0)); }
    int CountDispatched(uint32_t id) {
        int n = 0;
        for (const auto& d : events.dispatched)
            if (d.id == id) ++n;
        return n;
    }
};

TEST_F(PlayerActorTest, StallStatesAndTheirEvents) {
    TestMainPlayer* mp = MakeMainPlayer();
    mp->SetPreName("前缀");
    mp->SetStallState(kStallOpen, "小店");
    EXPECT_EQ(mp->GetSprite()->baseAction, kActionStand);
    EXPECT_STREQ(mp->GetStallName(), "小店");
    EXPECT_EQ(CountDispatched(1124), 1);
    // A null name empties the stall name given when the stall was opened.
    mp->SetStallState(10, nullptr);
    EXPECT_EQ(mp->GetSprite()->baseAction, kActionStall);
    EXPECT_STREQ(mp->GetStallName(), "");
    // The UI hears of the stall time once per whole second.
    Frame(400);
    Frame(400);
    EXPECT_EQ(CountDispatched(1124), 2);
    // The third frame takes the time from 800 to 1200 ms, past a whole second, and so adds one
    // event; the 400 ms step before it added none of its own.
    Frame(400);
    EXPECT_EQ(CountDispatched(1124), 3);
    EXPECT_EQ(mp->GetStallTime(), 1200);
    mp->SetStallState(0, nullptr);
    EXPECT_STREQ(mp->GetPreName(), "");
    // Another player raises nothing.
    PlayerActor* other = Player(2);
    other->SetStallState(kStallOpen, "别家");
    Frame(1000);
    // The one event since the count of 3 comes from the main player ending his stall, not from the
    // other player opening one.
    EXPECT_EQ(CountDispatched(1124), 4);
}

TEST_F(PlayerActorTest, TeamEventsCarryExactValues) {
    PlayerActor* p = Player(2);
    p->SetName("甲");
    PlayerTeamMember members[3] = {};
    strcpy(members[0].name, "乙");
    strcpy(members[1].name, "甲");
    members[1].flag = PlayerTeam::kLeaderFlag;
    strcpy(members[2].name, "丙");
    p->UpdateTeamFromList(members, 3);  // no team yet: a new one
    p->UpdateTeamFromList(members, 2);  // refilled
    p->ClearTeam();
    p->SetTeamFromList(members, 3);
    ASSERT_EQ(events.dispatched.size(), 4u);
    // One pair for each of the four calls above, in order: new team, refill, clearing, set anew.
    // The second value is 0 for the refill alone.
    const std::pair<intptr_t, intptr_t> expected[4] = {{1, 1}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events.dispatched[size_t(i)].id, 1236u);
        EXPECT_EQ(events.dispatched[size_t(i)].a, expected[i].first);
        EXPECT_EQ(events.dispatched[size_t(i)].b, expected[i].second);
    }
    EXPECT_TRUE(p->IsTeamLeader());
    // The list had its leader second, yet the flag is found on entry 0: the team keeps the leader
    // in front, whatever the order received.
    EXPECT_EQ(p->GetTeam()->At(0).flag, PlayerTeam::kLeaderFlag);
    EXPECT_TRUE(p->IsTeamMember("丙"));
    EXPECT_FALSE(p->IsTeamMember("丁"));
    // Showing up again drops the team, so it has to be set after that event, not before.
    p->HandleEvent(kEventShowUp, 2, 0);
    EXPECT_FALSE(p->IsInTeam());
}

TEST_F(PlayerActorTest, ShowingUpAgainForgetsTheFootmarkOwner) {
    PlayerActor* p = Player(2);
    p->SetFootmarkOwner(60007);
    p->HandleEvent(kEventShowUp, 2, 0);
    EXPECT_EQ(p->GetFootmarkOwner(), 0);
}

TEST_F(PlayerActorTest, NamesAreCutAndLoggedOnce) {
    PlayerActor* p = Player(2);
    const std::string longName(40, 'a');
    p->SetClanName(longName.c_str());
    p->SetClanName(longName.c_str());
    EXPECT_EQ(std::string(p->GetClanName()), std::string(31, 'a'));
    // Two calls with the same long name leave one line, so a name sent again and again does not
    // fill the log.
    EXPECT_EQ(CountInLog("SetClanName: pname is too long"), 1);
    p->SetMasterName(longName.c_str());
    EXPECT_EQ(CountInLog("SetMasterName: strlen(pname) >= MAX_NAME"), 1);
    p->SetTitleItemName(longName.c_str());
    EXPECT_EQ(strlen(p->GetTitleItemName()), 31u);
    p->SetName(longName.c_str());
    EXPECT_EQ(strlen(p->GetName()), 31u);
    // 31 characters plus the terminator just fill 32 bytes, so this name is not too long and
    // nothing is logged.
    p->SetShopName(std::string(31, 'b').c_str());
    EXPECT_EQ(CountInLog("SetShopName"), 0);
}

TEST_F(PlayerActorTest, AdvancedTitlesAboveLevelHundred) {
    PlayerActor* p = Player(2);
    p->SetProfession(6);
    p->Attrib().SetValue(42, 150);
    p->SetTitleName("飞天武者之王");
    EXPECT_STREQ(p->GetTitleName(), "天武战神之王");
    // The limit is exclusive: 100 still keeps the plain title and 150 does not. The value counts
    // when the title is set, which is why the title is set again here.
    p->Attrib().SetValue(42, 100);
    p->SetTitleName("飞天武者之王");
    EXPECT_STREQ(p->GetTitleName(), "飞天武者之王");
}

TEST_F(PlayerActorTest, OwnNameIsKeptOnceOutsideArenas) {
    TestMainPlayer* mp = MakeMainPlayer();
    features.inArena = true;
    mp->SetName("竞技");
    EXPECT_STREQ(ctx.ownName, "");
    features.inArena = false;
    mp->SetName("本人");
    // The first name given outside an arena stays; a later rename does not replace it.
    mp->SetName("改名");
    EXPECT_STREQ(ctx.ownName, "本人");
}

TEST_F(PlayerActorTest, GatherMessagesAreReadWithinTheirBytes) {
    TestMainPlayer* mp = MakeMainPlayer();
    mp->SetPosition(100, 100);
    Actor* ore = mgr->CreateActor(9, kActorMonster, 2004, 0, 0);
    ore->SetPosition(100, 200);
    // The first byte is the message type (1 start, 3 progress, 2 end), the second the gather kind
    // in a start message, and the four bytes from 3 on are the target's id, low byte first: here
    // 9, the ore.
    const uint8_t start[] = {1, kGatherMine, 0, 9, 0, 0, 0};
    mp->OnGatherMessage(start, sizeof start);
    EXPECT_TRUE(mp->IsGathering());
    EXPECT_EQ(mp->GetGatherKind(), kGatherMine);
    EXPECT_EQ(mp->GetGatherProgress(), 100);
    EXPECT_EQ(mp->gatherStarts, 1);
    // The ore lies straight below at a larger y, which is 90 degrees here: the start message turns
    // the player to its target.
    EXPECT_EQ(static_cast<int>(mp->GetDirection()), 90);
    struct Case {
        uint8_t byte;
        int progress;
    };
    // The progress byte is signed and then held to 0..100: 0xC8 is -56 and gives 0, while 120
    // gives 100.
    const Case cases[] = {{0xC8, 0}, {120, 100}, {55, 55}, {0, 0}};
    for (const Case& c : cases) {
        const uint8_t progress[] = {3, 0, c.byte, 9, 0, 0, 0};
        mp->OnGatherMessage(progress, sizeof progress);
        EXPECT_EQ(mp->GetGatherProgress(), c.progress) << int(c.byte);
    }
    // Short bodies change nothing.
    const uint8_t shortProgress[] = {3, 0};
    mp->OnGatherMessage(shortProgress, sizeof shortProgress);
    EXPECT_EQ(mp->GetGatherProgress(), 0);
    mp->OnGatherMessage(nullptr, 5);
    mp->CancelGatheringUi();
    EXPECT_EQ(events.stoppedGathering, 1);
    const uint8_t end[] = {2};
    mp->OnGatherMessage(end, sizeof end);
    EXPECT_FALSE(mp->IsGathering());
    EXPECT_EQ(mp->gatherEnds, 1);
    // With the gathering over, a second cancel tells the UI nothing and the count stays at 1.
    mp->CancelGatheringUi();
    EXPECT_EQ(events.stoppedGathering, 1);
    EXPECT_STREQ(GetGatherVerb(kGatherFish), "捕鱼");
    EXPECT_STREQ(GetGatherVerb(99), "采集");
    EXPECT_STREQ(GetGatherCursorName(kGatherHerb), "CollectHerb");
    EXPECT_STREQ(GetGatherCursorName(9), "");
}

TEST_F(PlayerActorTest, FlyingWingOfAdvancedProfessions) {
    PlayerActor* p = Player(2);
    p->SetProfession(7);
    p->Attrib().SetValue(42, 50);
    p->GetSprite()->SetPart(4, 884);
    // The frame puts the profession's own wing in place of part 884 and saves 884, so that it can
    // be shown again.
    Frame(10);
    EXPECT_EQ(p->GetSprite()->GetPartId(4), 12);
    EXPECT_EQ(p->savedWingPart, 884);
    uint8_t flags = 1;
    p->SetDisplayFlags(&flags);
    Frame(10);
    EXPECT_EQ(p->GetSprite()->GetPartId(4), 884);
    // A saved wing of the plain kinds clears the part instead.
    p->SetDisplayFlags(nullptr);
    p->Attrib().SetValue(42, 150);
    p->SetGender(1);
    Frame(10);
    EXPECT_EQ(p->GetSprite()->GetPartId(4), 267);
    p->SetDisplayFlags(&flags);
    // Written by hand because the saved part still has to be a plain wing: 12 is the one the actor
    // itself put on above.
    p->savedWingPart = 12;
    Frame(10);
    EXPECT_EQ(p->GetSprite()->GetPartId(4), 0);
}

TEST_F(PlayerActorTest, EquipEffectBytesAreClampedToTheBody) {
    PlayerActor* p = Player(2);
    uint8_t body[30] = {};
    body[0] = 3;
    body[1] = 0x10;  // effect 16
    body[15] = 0xFF;  // slot -1
    body[16] = 0x20;
    // The count claims 200 entries, but 30 bytes hold two of 15. Each starts with a signed slot
    // byte followed by the effect, so 0xFF at byte 15 is slot -1 with effect 32.
    p->SetEquipEffects(200, body, sizeof body);
    ASSERT_EQ(p->EquipEffects().size(), 2u);
    EXPECT_EQ(p->EquipEffects()[3], 16);
    EXPECT_EQ(p->EquipEffects()[-1], 32);
    // A body shorter than one entry is ignored.
    p->SetEquipEffects(1, body, 14);
    // A negative count is ignored as well, and the two entries read before are kept.
    p->SetEquipEffects(-4, body, sizeof body);
    EXPECT_EQ(p->EquipEffects().size(), 2u);
}

TEST_F(PlayerActorTest, FootmarksDropWhileWalkingAndFade) {
    TestMainPlayer* mp = MakeMainPlayer();
    mp->Attrib().SetValue(28, 100);
    mp->SetPosition(0, 0);
    mp->SetFootmark(1);
    mp->SetFootmarkInterval(500);
    mp->SetFootmarkExpiry(notices.now + 100);
    // Standing: no footmark, the countdown waits at 0.
    Frame(600);
    EXPECT_EQ(mgr->CountKind(kActorFootmark), 0);
    mp->Path().points.assign({{0, 0}, {1000, 0}});
    mp->StartPath();
    // 100 ms are enough for a mark though the interval is 500, because the countdown had already
    // run out while standing. The drop then starts it again at 500.
    Frame(100);
    ASSERT_EQ(mgr->CountKind(kActorFootmark), 1);
    FootmarkActor* mark = nullptr;
    for (const auto& a : mgr->Actors())
        if (a->GetKind() == kActorFootmark) mark = static_cast<FootmarkActor*>(a.get());
    ASSERT_NE(mark, nullptr);
    EXPECT_GE(mark->GetId(), 400000);
    EXPECT_EQ(mark->GetCode(), 1);
    EXPECT_EQ(mark->GetLifeSeconds(), 3);
    EXPECT_EQ(mark->Y(), 10);
    EXPECT_EQ(mark->GetTypeId() & 0xFFFF, 906);  // facing 0: direction 5 of the icon
    EXPECT_EQ(mp->GetFootmarkCountdown(), 500);
    // The footmark data end at the server time of expiry.
    notices.now += 100;
    Frame(1);
    EXPECT_EQ(mp->GetFootmark(), 0);
}

// A record's life under a second counts as one: the mark still fades and goes
// (a life of 0 whole seconds would keep it for good).
TEST_F(PlayerActorTest, AFootmarkLifeUnderASecondCountsAsOne) {
    // The life in milliseconds is the int32 at 47 of the footmark record.
    uint8_t* record = const_cast<uint8_t*>(mgr->FindFootmark(1));
    ASSERT_NE(record, nullptr);
    TestMainPlayer* mp = MakeMainPlayer();
    mp->Attrib().SetValue(28, 100);
    mp->SetPosition(0, 0);
    mp->SetFootmark(1);
    mp->Path().points.assign({{0, 0}, {100000, 0}});
    mp->StartPath();
    const struct {
        int32_t stored;
        // 2500 shows that the two lives differ: the whole seconds are cut to 2, but the mark stays
        // for the full 2500 ms.
        int seconds, lifeMs;
    } cases[] = {{0, 1, 1000}, {400, 1, 1000}, {-7, 1, 1000}, {999, 1, 1000}, {2500, 2, 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        bytes::StoreLe32(record + 47, uint32_t(c.stored));
        // The reader returns the stored value as it is, even -7; it is raised to a second only
        // when the mark is made.
        ASSERT_EQ(ActorMgr::FootmarkLifeMs(record), c.stored);
        // The walking player may drop marks of his own during the frames, so the ids listed before
        // are noted to pick out the one made by this call.
        std::vector<int32_t> before;
        for (const auto& a : mgr->Actors())
            if (a->GetKind() == kActorFootmark) before.push_back(a->GetId());
        mp->DropFootmark();
        FootmarkActor* mark = nullptr;
        for (const auto& a : mgr->Actors())
            if (a->GetKind() == kActorFootmark && std::find(before.begin(), before.end(), a->GetId()) == before.end())
                mark = static_cast<FootmarkActor*>(a.get());
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetLifeSeconds(), c.seconds);
        // The id is kept because the mark is gone after the last frame, when its pointer may no
        // longer be used.
        const int32_t id = mark->GetId();
        // A mark is still there when its life has run exactly, and goes with the next millisecond.
        Frame(c.lifeMs);
        EXPECT_NE(mgr->FindActor(id), nullptr);
        Frame(1);
        EXPECT_EQ(mgr->FindActor(id), nullptr);
    }
}

TEST_F(PlayerActorTest, AFootmarkIntervalBelowAFrameIsRaised) {
    PlayerActor* p = Player(2);
    const struct {
        int32_t set, kept;
    } cases[] = {{0, 100}, {-5, 100}, {99, 100}, {100, 100}, {400, 400}};
    for (const auto& c : cases) {
        p->SetFootmarkInterval(c.set);
        // Setting the interval also restarts the countdown, which is how the kept value can be
        // read here.
        EXPECT_EQ(p->GetFootmarkCountdown(), c.kept) << c.set;
    }
}

TEST_F(PlayerActorTest, StallBubblePicksThePlayer) {
    PlayerActor* p = Player(2);
    p->SetPosition(500, 500);
    Frame(1);
    int32_t* bubble = p->StallBubbleRect();
    // The rectangle is left, top, width and height, with the corner counted from the sprite's
    // bounds.
    bubble[0] = -36;
    bubble[1] = -112;
    bubble[2] = 114;
    bubble[3] = 56;
    Rect r;
    p->GetSprite()->GetBounds(r, 0);
    const int inside[2] = {r.x - 36 + 10, r.y - 112 + 10};
    // The bubble's rectangle is already set but takes no hits until the stall is open.
    EXPECT_FALSE(p->HitTest(inside[0], inside[1]));
    p->SetStallState(kStallOpen, "店");
    EXPECT_TRUE(p->HitTest(inside[0], inside[1]));
    EXPECT_TRUE(p->HitTest(r.x - 36, r.y - 112));  // edges included
    // Half of 114 x 56 is 57 and 28, so this point is the middle of the bubble. With the stall
    // open the distance is measured from there and comes to 0.
    const int64_t centre = p->DistanceSqTo(r.x - 36 + 57, r.y - 112 + 28);
    EXPECT_EQ(centre, 0);
}

}  // namespace
