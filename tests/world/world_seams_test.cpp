// The world's seams upward: the request and feature defaults say once that
// they are not available and answer "not active"; installed ones take every
// call; the world context falls back to the process default.
#include <gtest/gtest.h>

#include "tests/world/support/actor_fixture.h"
#include "world/game_event.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_requests.h"

using worldtest::WorldTest;

namespace {

// Exercises the seams through which the world code reaches request sending, optional features, UI
// events and its own context. The tests call the accessors with nothing installed and look at the
// answers and the log counts; for requests and the context they also install a local object and
// check that it receives the use. An installed object is a plain pointer to a local variable, so
// the tests put null back before that variable goes out of scope.
class WorldSeamsTest : public WorldTest {};

TEST_F(WorldSeamsTest, RequestDefaultsLogOnceAndSendNothing) {
    // Three rounds against an expected count of one prove that repeats stay silent. The null path
    // shows that the default takes a call without a route.
    for (int i = 0; i < 3; ++i) {
        Requests().CmdMove(i, nullptr, true);
        Requests().CmdSuitChange(0);
        Requests().CmdSetShowBigAvatar(1);
    }
    EXPECT_EQ(CountInLog("CmdMove not available"), 1);
    EXPECT_EQ(CountInLog("CmdSuitChange not available"), 1);
    EXPECT_EQ(CountInLog("CmdSetShowBigAvatar not available"), 1);
    worldtest::RecordingRequests fake;
    SetWorldRequests(&fake);
    MovePath path;
    path.AddPoint(1, 2);
    path.AddPoint(3, 4);
    Requests().CmdMove(7, &path, true);
    Requests().CmdSuitChange(0);
    Requests().CmdSetShowBigAvatar(1);
    // Uninstalled before the checks, because a failing ASSERT_EQ returns from the test at once and
    // would leave the pointer aimed at a dead local.
    SetWorldRequests(nullptr);
    // ASSERT rather than EXPECT, since the next lines index moves[0].
    ASSERT_EQ(fake.moves.size(), 1u);
    EXPECT_EQ(fake.moves[0].walkNumber, 7);
    EXPECT_EQ(fake.moves[0].points.size(), 2u);
    EXPECT_EQ(fake.suitChanges, std::vector<int32_t>{0});
    EXPECT_EQ(fake.bigAvatar, std::vector<int32_t>{1});
}

TEST_F(WorldSeamsTest, FeatureDefaultsAnswerNotActive) {
    WorldFeatures& f = Features();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(f.IsInArenaRoom());
        EXPECT_FALSE(f.IsArenaWatching());
        EXPECT_LT(f.ArenaSlotByName("x"), 0);
        EXPECT_FALSE(f.IsLandWarActiveHere());
        // The 5 is a marker: it would survive if the call left its output alone, so reading 0
        // afterwards proves the default writes it.
        int32_t k0 = 5, k1 = 5;
        EXPECT_FALSE(f.GetLandWarAttacker(k0, k1));
        EXPECT_EQ(k0, 0);
        EXPECT_EQ(f.GetBattleCamp(), 0);
        EXPECT_FALSE(f.IsShanheInBattle());
        EXPECT_FALSE(f.IsInBattleFight());
        EXPECT_EQ(f.GetPkZoneType(), 0);
        EXPECT_FALSE(f.IsPkZoneActive());
        EXPECT_EQ(f.GetPkNameColor(100), 0xFFFFFFFFu);
        EXPECT_FALSE(f.CanAttackPlayer(1));
        EXPECT_EQ(f.GetFamilyRelation("f"), -1);
        // "Nothing" differs by query: -2 here, -1 for the level comparison, 0 for camps and zones,
        // all bits set for colours.
        EXPECT_EQ(f.GetTaskAcceptState(1), -2);
        EXPECT_EQ(f.CompareTaskLevel(1), -1);
        PetGrowLooks grow;
        EXPECT_FALSE(f.FindPetGrow(1, grow));
        EXPECT_FALSE(f.IsHonorTitle(1));
        EXPECT_EQ(f.GetAvatarArmValue(1), -1);
        EXPECT_EQ(f.GetPropertyBarA(0, 2), -1);
        EXPECT_EQ(f.GetNpcInteractState(), 0);
        EXPECT_EQ(f.GetNpcInteractNpcId(), 0);
        EXPECT_EQ(f.GetQualityColor(0), 0xFFFFFFFFu);
    }
    // These messages carry a feature's name, not a method's, and still appear once after two
    // rounds.
    EXPECT_EQ(CountInLog("ArenaRoom not available"), 1);
    EXPECT_EQ(CountInLog("PkMgr not available"), 1);
    EXPECT_EQ(CountInLog("GameTaskMgr not available"), 1);
}

TEST_F(WorldSeamsTest, TypedUiCallsDefaultToNotAvailable) {
    SetGameEventSink(nullptr);
    GameEvents().StopGatheringUi();
    GameEvents().StopGatheringUi();
    GameEvents().ShowSuitChangeButton(true);
    EXPECT_EQ(CountInLog("StopGatheringUi not available"), 1);
    EXPECT_EQ(CountInLog("ShowSuitChangeButton not available"), 1);
}

TEST_F(WorldSeamsTest, ContextFallsBackToTheProcessDefault) {
    WorldContext& fallback = World();
    WorldContext mine;
    uint32_t t = 42;
    mine.clock = [&] { return t; };
    SetWorldContext(&mine);
    EXPECT_EQ(&World(), &mine);
    EXPECT_EQ(World().Now(), 42u);
    // The map number sits in the low 16 bits: (3 << 16) | 10101 is 206709, and dropping the upper
    // 3 leaves 10101.
    mine.mapWord = (3 << 16) | 10101;
    EXPECT_EQ(World().MapNumber(), 10101);
    // The same seed gives the same numbers, in the 0..32767 range.
    WorldContext a, b;
    for (int i = 0; i < 50; ++i) {
        const int x = a.Rand();
        EXPECT_EQ(x, b.Rand());
        EXPECT_LE(x, 0x7FFF);
    }
    // Only EXPECT checks stand between installing and this reset, so a failed one cannot skip it.
    SetWorldContext(nullptr);
    EXPECT_EQ(&World(), &fallback);
    EXPECT_GT(World().Now() + 1, 0u);
}

}  // namespace
