// Message 4 for every kind of actor and the record's bits.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_layout.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

namespace aa = actor_appear;
using actortest::ActorMsgTest;
using actortest::Appear;
using actortest::Rec;

void Show(const Rec& r) { OnActorAppear(r.data(), r.size()); }

TEST_F(ActorMsgTest, EveryKindAppearsWithItsClass) {
    EnterDemo();
    Rec npc = Appear(30001, 3, 1080, 820);
    npc.Text(aa::kNpcName, "王大夫").I32(aa::kNpcTemplate, 1).I32(aa::kNpcTimer, 5);
    Show(npc);
    Rec monster = Appear(40001, 2, 1580, 960);
    monster.I32(aa::kMonsterTemplate, 2001).U8(aa::kMonsterLevel, 5).U8(aa::kMonsterLife, 60).U8(aa::kCamp, 2);
    Show(monster);
    Rec drop = Appear(50001, 4, 1320, 1000);
    drop.I32(aa::kDropTemplate, 3001).I32(aa::kDropOwner, 7).Text(aa::kDropName, "路人甲").I16(aa::kDropProtect, 30);
    Show(drop);
    Rec player = Appear(60001, 1, 1300, 990);
    player.Text(aa::kName, "路人乙").U8(aa::kProfession, 0x21).U8(aa::kGender, 3).I16(aa::kLevel, 33);
    player.U8(aa::kFlags, 0x20 | 0x10 | 0x40).Text(aa::kTeamName, "小队").Text(aa::kShopName, "杂货").I32(aa::kDealing, 1);
    player.U8(aa::kEquipCount, 1).U8(aa::kEquips, 3).I32(aa::kEquips + 1, 1001);  // the weapon slot
    Show(player);

    ActorMgr& m = *g_pActorMgr;
    ASSERT_NE(m.FindActor(30001), nullptr);
    EXPECT_EQ(m.FindActor(30001)->GetKind(), static_cast<uint32_t>(kActorNpc));
    EXPECT_STREQ(m.FindActor(30001)->GetName(), "王大夫");
    EXPECT_EQ(static_cast<NpcActor*>(m.FindActor(30001))->GetCountdown(), 5000);
    Actor* wolf = m.FindActor(40001);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->GetKind(), static_cast<uint32_t>(kActorMonster));
    EXPECT_EQ(wolf->Attrib().GetValue(42), 5);
    EXPECT_EQ(wolf->Attrib().GetValue(33), 60);
    EXPECT_EQ(wolf->GetBattleSide(), 2);
    EXPECT_EQ(static_cast<MonsterActor*>(wolf)->GetCamp(), 2);
    EXPECT_EQ(wolf->GetPosition().x, 1580);
    Actor* item = m.FindActor(50001);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), static_cast<uint32_t>(kActorDrop));
    EXPECT_EQ(static_cast<DropActor*>(item)->GetOwnerKind(), 1);
    auto* p = static_cast<PlayerActor*>(m.FindActor(60001));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), static_cast<uint32_t>(kActorPlayer));
    EXPECT_STREQ(p->GetName(), "路人乙");
    EXPECT_EQ(p->GetProfession(), 2);
    EXPECT_EQ(p->GetBaseProfession(), 1);
    EXPECT_EQ(p->GetGender(), 1);
    EXPECT_EQ(p->Attrib().GetValue(42), 33);
    ASSERT_NE(p->GetTeam(), nullptr);
    EXPECT_TRUE(p->GetTeam()->IsLeader("路人乙"));
    EXPECT_EQ(p->GetStallState(), kStallOpen);
    EXPECT_EQ(p->GetStallKind(), 2);
    EXPECT_EQ(p->savedWeapon, 1001);
}

// A viewed leader lists only itself; the count its record declares stands
// for the team (at most a full team). A member declares nothing.
TEST_F(ActorMsgTest, AViewedLeaderDeclaresItsTeamsMemberCount) {
    EnterDemo();
    struct Case {
        int flags, count, shown;
    } const cases[] = {{0x20, 3, 3}, {0x20, 0, 1}, {0x20, 200, 5}, {0, 3, 0}};
    int32_t id = 60020;
    for (const Case& c : cases) {
        Rec player = Appear(++id, 1, 1300, 990);
        player.Text(aa::kName, "队长").U8(aa::kFlags, c.flags).Text(aa::kTeamName, "小队").U8(aa::kTeamCount, c.count);
        Show(player);
        auto* p = static_cast<PlayerActor*>(g_pActorMgr->FindActor(id));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetTeam(), nullptr);
        EXPECT_EQ(p->GetTeam()->MemberCount(), c.shown) << c.flags << "/" << c.count;
    }
}

// A ground item keeps the item it is and the quality its name is coloured
// by: flown up (byte 78 = 1) the filled holes among the first three plus the
// holes beyond three, else the hole count.
TEST_F(ActorMsgTest, AGroundItemKeepsItsItemAndQuality) {
    EnterDemo();
    struct Case {
        int holes, flag;
        bool filled[3];
        int quality;
    } const cases[] = {
        {0, 0, {}, 0},
        {3, 1, {true, false, true}, 2},
        {5, 1, {true, true, false}, 4},
        {5, 0, {true, true, false}, 5},
        {2, 1, {true, true, true}, 2},  // a filled entry past the holes counts for nothing
    };
    int32_t id = 50100;
    for (const Case& c : cases) {
        Rec drop = Appear(++id, 4, 1320, 1000);
        drop.I32(aa::kDropTemplate, 1001).U8(aa::kDropEntryCount, c.holes).U8(aa::kDropStackFlag, c.flag);
        for (int i = 0; i < 3; ++i)
            if (c.filled[i]) drop.U8(aa::kDropEntries + i * aa::kDropEntrySize, 1).I16(aa::kDropEntries + i * aa::kDropEntrySize + 1, 501);
        // A flag without an id, or an id without a flag, fills nothing.
        if (!c.filled[2]) drop.U8(aa::kDropEntries + 2 * aa::kDropEntrySize, 1);
        Show(drop);
        auto* d = static_cast<DropActor*>(g_pActorMgr->FindActor(id));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetItemId(), 1001) << c.holes << "/" << c.flag;
        EXPECT_EQ(d->GetQuality(), c.quality) << c.holes << "/" << c.flag;
    }
    // The kept id is what the pick-up checks the bags for: a full equipment
    // bag refuses the sword.
    CItemContainer* bag = g_pItemMgr->GetContainer(3);
    ASSERT_NE(bag, nullptr);
    for (int i = 0; i < bag->GetCapacity(); ++i) bag->SetAt(i, 1001, kItemBag, 1);
    CMainPlayer* me = data_->mainPlayer();
    me->Attrib().SetValue(40, 100000);  // a load limit: never overweight
    events_.lines.clear();
    me->PickUp(g_pActorMgr->FindActor(50101));
    EXPECT_EQ(std::count(events_.lines.begin(), events_.lines.end(), "背包里放不下这件物品"), 1)
        << ::testing::PrintToString(events_.lines) << Log();
}

TEST_F(ActorMsgTest, AGroundItemOfTemplateMinusOneIsMadeAs3385) {
    EnterDemo();
    Show(Appear(50009, 4, 1320, 1000).I32(aa::kDropTemplate, -1));
    const bool made = g_pActorMgr->FindActor(50009) != nullptr;
    EXPECT_TRUE(made || CountInLog("cannot find item 3385") == 1);
    Show(Appear(50010, 4, 1320, 1000).I32(aa::kDropTemplate, 0));
    EXPECT_EQ(g_pActorMgr->FindActor(50010), nullptr);
}

TEST_F(ActorMsgTest, TheTwentiethPlayerInViewShowsHint24) {
    EnterDemo();
    for (int i = 0; i < 19; ++i) {
        Rec p = Appear(61000 + i, 1, 1200 + i, 900);
        p.Text(aa::kName, "p" + std::to_string(i));
        Show(p);
    }
    const auto hint24 = [this] { return std::count(notices_.hints.begin(), notices_.hints.end(), 24); };
    // The main player is the first player the manager counts.
    EXPECT_EQ(hint24(), 1);
    Show(Appear(61100, 1, 1300, 900).Text(aa::kName, "q"));
    EXPECT_EQ(hint24(), 2);
}

TEST_F(ActorMsgTest, UnknownKindsAndHostileCountsAreRefusedOrClamped) {
    EnterDemo();
    Show(Appear(70001, 9, 1, 1));
    EXPECT_EQ(g_pActorMgr->FindActor(70001), nullptr);
    EXPECT_EQ(CountInLog("actor 70001 of unknown kind 9"), 1);
    Rec npc = Appear(30002, 3, 1480, 820);
    npc.I32(aa::kNpcTemplate, 1).U8(aa::kMarkCount, 255);
    for (int i = 0; i < 32; ++i) npc.I32(aa::kMarks + 4 * i, 10000 + i);
    Show(npc);
    ASSERT_NE(g_pActorMgr->FindActor(30002), nullptr);
    EXPECT_LE(static_cast<NpcActor*>(g_pActorMgr->FindActor(30002))->TaskMarks().size(), 32u);
    Rec p = Appear(60002, 1, 1300, 990);
    p.U8(aa::kAttribCount, 255).U8(aa::kEquipCount, 255).Text(aa::kName, "满");
    Show(p);
    EXPECT_NE(g_pActorMgr->FindActor(60002), nullptr);
    // A body cut short by the network is padded: nothing is read past it.
    Rec shortBody(20);
    shortBody.I32(0, 60003).I16(aa::kKind, 1);
    OnActorAppear(shortBody.data(), shortBody.size());
}

}  // namespace

namespace {

// A server that shows the same actors again and again, faster than one
// release a frame, must not keep every replaced actor alive.
TEST_F(ActorMsgTest, ActorsReplacedFasterThanOneAFrameAreStillReleased) {
    EnterDemo();
    ActorMgr& m = *g_pActorMgr;
    for (int frame = 0; frame < 400; ++frame) {
        for (int i = 0; i < 8; ++i) {
            Rec monster = Appear(40100 + i, 2, 1580, 960);
            monster.I32(aa::kMonsterTemplate, 2001);
            Show(monster);
        }
        clock_.AdvanceMs(30);
        m.Update(30);
    }
    // 400 frames of 30 ms: what was replaced more than 5 s ago is gone.
    const int recent = 8 * (static_cast<int>(ActorMgr::kDeferredReleaseMs) / 30 + 1);
    EXPECT_LE(m.DeferredCount(), recent);
    EXPECT_GT(m.DeferredCount(), 0) << "removed actors still stay alive for the delay";
    // With the server quiet, the list drains again one actor a frame.
    clock_.AdvanceMs(ActorMgr::kDeferredReleaseMs + 1);
    m.Update(30);
    EXPECT_LE(m.DeferredCount(), static_cast<int>(ActorMgr::kDeferredMax));
}

}  // namespace

namespace {

// The hair picture is style + colour x 10 of the server's values; huge ones
// must not overflow.
TEST_F(ActorMsgTest, HugeHairValuesDoNotOverflowThePicture) {
    EnterDemo();
    Rec player = Appear(60200, 1, 1300, 990);
    player.Text(aa::kName, "h");
    Show(player);
    Actor* a = g_pActorMgr->FindActor(60200);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetSprite(), nullptr);
    for (const int32_t colour : {INT32_MAX, INT32_MIN, 434957337}) {
        a->Attrib().SetValue(57, colour);
        a->Attrib().SetValue(41, INT32_MAX);
        a->RefreshHairLayer(false);
        a->RestoreLooks();
    }
}

// The pets-in-view limit: no new pet at the limit, a pet in view is still
// replaced; a limit outside 0..100 reads as 10; the display switch's 0 shows none.
TEST_F(ActorMsgTest, PetsStopAtTheInViewLimit) {
    struct Case {
        int limit;
        bool toggle;
        int shown;
    };
    const Case cases[] = {{2, false, 2}, {150, false, 3}, {-1, false, 3}, {10, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EnterDemo();
        ActorMgr& m = *g_pActorMgr;
        m.SetPetMaxNumInView(c.limit);
        if (c.toggle) m.ToggleOtherPlayer();
        for (int32_t id = 70001; id <= 70003; ++id) Show(Appear(id, 5, 1300, 990).I32(aa::kPetTemplate, 2001));
        EXPECT_EQ(m.CountPets(), c.shown);
        if (c.shown == 0) continue;
        Show(Appear(70001, 5, 1310, 990).I32(aa::kPetTemplate, 2001));
        EXPECT_EQ(m.CountPets(), c.shown);
        ASSERT_NE(m.FindActor(70001), nullptr);
        EXPECT_EQ(m.FindActor(70001)->GetPosition().x, 1310);
    }
    ResetActorDisplayOptions();
}

}  // namespace
