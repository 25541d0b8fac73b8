// What map entry, the appearance and skill-result messages and the pet
// messages hand to the feature modules and keep on the actors: the
// messenger's log-in report, the battle map's title request, covenants by
// id, footmarks and captions of viewed players, refused and special pets,
// the pet group's music, big monsters on the path finder, the fight log and
// the auto-combat count, summoning and putting away a pet, the outfit
// preview and the trade partner's look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/account_data.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "net/login_records.h"
#include "net/requests/feature_requests.h"
#include "net/requests/request_writer.h"
#include "net/requests/trade_requests.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/pet_records.h"
#include "net/world/service_msgs.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/game_util.h"
#include "world/world_features.h"
#include "world/world_sound.h"

namespace {

namespace aa = actor_appear;
namespace me = map_enter;
using actortest::ActorMsgTest;
using actortest::Appear;
using actortest::Rec;

// The feature modules, recording what the handlers give them.
struct EntryModules : WorldMessageFeatures {
    // The three id settings start at -1, so until a test sets one, no real template is refused,
    // special or big, and the handlers run as they would with modules that have nothing to say.
    bool RefusesPetActor(int templateId) override { return templateId == refusedPet; }
    bool FindSpecialPet(int templateId, std::string& caption) override {
        if (templateId != specialPet) return false;
        caption = "神兽";
        return true;
    }
    // The sizes are out-parameters, written on each call: 64 by 48 for the chosen template and 0
    // by 0 for the rest. The monster tests below rely on 0 meaning that no ground gets blocked.
    void GetMonsterBlockSize(int templateId, int& width, int& height) override {
        width = templateId == bigMonster ? 64 : 0;
        height = templateId == bigMonster ? 48 : 0;
    }
    void AddFightLog(const FightLogEntry& entry) override { logs.push_back(entry); }
    void CountAutoCombatDamage(int32_t damage) override { counted.push_back(damage); }
    // The block is copied because the handler only lends the pointer for the call. A null block is
    // stored as an empty vector, which is how the PK test tells a map change from a first entry.
    void OnPkMapEnter(int kind, int option, const uint8_t* block, int length) override {
        pkMaps.push_back({kind, option, block ? std::vector<uint8_t>(block, block + length) : std::vector<uint8_t>()});
    }
    void SetPkRecordValues(int32_t first, int32_t second) override { pkValues.push_back({first, second}); }
    // The list is replaced, not appended to, so after several entries only the last one is here.
    // The pointer is used unchecked and must reach length bytes.
    void OnMagicStoreInfo(const uint8_t* list, int length) override { wardrobe.assign(list, list + length); }
    void ResetTimedItems() override { ++timedResets; }
    // Only the order of the modules is recorded. The length check runs inside the handler's call,
    // so a module that is handed less than the whole entry body fails whichever test made that
    // entry.
    void LoadEntryModule(EntryModule module, const uint8_t*, int length) override {
        entryModules.push_back(module);
        EXPECT_EQ(length, map_enter::kBodySize);
    }
    struct PkMap {
        int kind, option;
        std::vector<uint8_t> block;
    };
    std::vector<std::pair<int32_t, int32_t>> pkValues;
    std::vector<uint8_t> wardrobe;
    int timedResets = 0;
    std::vector<EntryModule> entryModules;
    std::vector<PkMap> pkMaps;
    int refusedPet = -1, specialPet = -1, bigMonster = -1;
    std::vector<FightLogEntry> logs;
    std::vector<int32_t> counted;
};

// Puts the recording modules and a music recorder behind the global hooks for the length of one
// test. Tests build a message with Rec, pass it to the real handler and then look at the actors,
// the item and skill managers, the log or modules_.
class EntryFeaturesTest : public ActorMsgTest {
protected:
    void SetUp() override {
        ActorMsgTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here. Without the early return the hooks would be installed on a half-built
        // world.
        if (HasFatalFailure()) return;
        SetWorldMessageFeatures(&modules_);
        // The player callback captures this, so it must be gone before the fixture is; TearDown
        // replaces it with an empty one.
        SetWorldMusicPlayer([this](int cue, int ms) { music_.push_back({cue, ms}); });
    }
    // The hooks are globals that point into this fixture or, for request observers, often into a
    // test's own locals. They are cleared before the base tears the world down, so that nothing
    // sent or played during that can reach dead objects.
    void TearDown() override {
        SetWorldMusicPlayer({});
        SetWorldMessageFeatures(nullptr);
        SetRequestObserver(nullptr);
        {
            // The account record is shared under this mutex. The inner braces release it before
            // the base TearDown runs, which would otherwise run with the lock held.
            std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
            GetLoginAccountInfo().Clear();
        }
        ActorMsgTest::TearDown();
    }
    static void Show(const Rec& r) { OnActorAppear(r.data(), r.size()); }
    // Sends the disappear message for one actor, so tests go through the same removal path as the
    // game instead of deleting the actor directly.
    static void Leave(int32_t id) {
        Rec r(actor_leave::kBodySize);
        r.I32(actor_leave::kActorId, id);
        OnActorDisappear(r.data(), r.size());
    }
    EntryModules modules_;
    std::vector<std::pair<int, int>> music_;
};

void SetAccount(uint32_t account) {
    // The account number goes into the first four bytes of the login record, lowest byte first. It
    // must be set before the entry message, since the entry is what reads it.
    std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
    bytes::StoreLe32(GetLoginAccountInfo().bytes, account);
}

TEST_F(EntryFeaturesTest, OnlyMessengerAccountsReportTheirFirstEntry) {
    const std::string line = "messenger: YxRSReportLogin(YxStarwick  游戏中, zone 0)";
    // 10000 and 10001 sit on either side of the limit: the first reports nothing, the second does.
    // 5 lies far below it and 2000000 far above.
    const struct {
        uint32_t account;
        int reports;
    } cases[] = {{10000, 0}, {10001, 1}, {2000000, 1}, {5, 0}};
    int expected = 0;
    for (const auto& c : cases) {
        SetAccount(c.account);
        EnterDemo();
        // The log is never emptied between cases, so the expected count is a running total: 0, 1,
        // 2 and again 2.
        expected += c.reports;
        EXPECT_EQ(CountInLog(line), expected) << c.account;
    }
    // A map change reports nothing.
    SetAccount(20000);
    // Account 20000 lies above the limit and would report on a first entry, so an unchanged count
    // can only come from this being a map change.
    Enter(MapEntry(true));
    EXPECT_EQ(CountInLog(line), expected);
}

TEST_F(EntryFeaturesTest, AMapEntryTakesTheServerTimeOnceTheClockWasStarted) {
    ServerClock& clock = GetServerClock();
    // The clock is a global, so it is put back to its initial state first; an offset or start left
    // by another test would change the sums below.
    clock = ServerClock();
    clock.Start(5250);  // 5 s 250 ms into the device's clock
    Rec entry = MapEntry();
    entry.U8(me::kHasTime, 1).I32(me::kSeconds, 1765540800).I32(me::kMicroseconds, 400000);
    Enter(entry);
    // The offset is the server's time less the start: 1765540800 - 5 seconds and 400000 - 250000
    // microseconds. Adding the same 5250 ms back in GetTime must give the sent time again.
    EXPECT_EQ(clock.offsetSeconds, 1765540795);
    EXPECT_EQ(clock.offsetMicroseconds, 150000);
    EXPECT_EQ(clock.synced, 0);
    int32_t seconds = 0, microseconds = 0;
    clock.GetTime(5250, seconds, microseconds);
    EXPECT_EQ(seconds, 1765540800);
    EXPECT_EQ(microseconds, 400000);
    // The mark is gone: a later entry's time moves nothing.
    entry.I32(me::kSeconds, 7);
    Enter(entry);
    EXPECT_EQ(clock.offsetSeconds, 1765540795);
    // TearDown does not touch the clock, so it is reset here to keep this offset out of later
    // tests.
    clock = ServerClock();
}

TEST(ServerClockTime, TheOffsetIsTheServerTimeLessTheStartWithinItsLimit) {
    // In the second row 10 s less 5.9 s is 5 s and -900000 us, and borrowing a second makes it 4 s
    // and 100000 us. In the third the microseconds are -999999 - 295000 = -1294999; one borrowed
    // second leaves -294999, while the seconds stop at the negative limit.
    const struct {
        uint32_t startMs;
        int32_t seconds, microseconds;
        int32_t offsetSeconds, offsetMicroseconds;
    } cases[] = {
        {0, 1765540800, 999999, 1765540800, 999999},
        {5900, 10, 0, 4, 100000},
        {UINT32_MAX, INT32_MIN, -999999, -ServerClock::kMaxOffsetSeconds, -294999},
        {0, INT32_MAX, 999999, ServerClock::kMaxOffsetSeconds, 999999},
    };
    for (const auto& c : cases) {
        ServerClock clock;
        // A time that comes before Start must leave the offset at 0. The same call is repeated
        // after Start, so the only difference between the two is the start mark.
        clock.SetServerTime(c.seconds, c.microseconds);
        EXPECT_EQ(clock.offsetSeconds, 0) << "not started";
        clock.Start(c.startMs);
        clock.SetServerTime(c.seconds, c.microseconds);
        EXPECT_EQ(clock.offsetSeconds, c.offsetSeconds) << c.seconds;
        EXPECT_EQ(clock.offsetMicroseconds, c.offsetMicroseconds) << c.seconds;
        int32_t s = 0, us = 0;
        // The largest tick is added to offsets that may already sit at their limit. The result is
        // not compared; the call is there for its arithmetic at the extremes.
        clock.GetTime(UINT32_MAX, s, us);  // never overflows
    }
}

TEST_F(EntryFeaturesTest, TheFirstEntryGivesTheCharacterItsCovenantAndFootmark) {
    Rec entry = MapEntry();
    // All three fields belong to the character part of the record. Footmark 1 must be in the demo
    // table, because an id that the table lacks is dropped, as the second entry shows with 200.
    entry.I32(me::kCovenantId, 5).U8(me::kFootmark, 1).I32(me::kFootmarkOwner, 20001);
    Enter(entry);
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(mp, nullptr);
    ASSERT_NE(mp->GetCovenant(), nullptr);
    EXPECT_EQ(mp->GetCovenant()->id, 5);
    EXPECT_EQ(mp->GetFootmark(), 1);
    EXPECT_EQ(mp->GetFootmarkOwner(), 20001);
    EXPECT_TRUE(mp->IsFootmarkLabelShown());
    // A print every record interval (400 ms in the demo table), not every life.
    const uint8_t* record = g_pActorMgr->FindFootmark(1);
    ASSERT_NE(record, nullptr);
    // If the two table values were equal, the countdown check below would pass whichever of them
    // the code used, so their difference is required first.
    ASSERT_NE(ActorMgr::FootmarkIntervalMs(record), ActorMgr::FootmarkLifeMs(record));
    EXPECT_EQ(mp->GetFootmarkCountdown(), ActorMgr::FootmarkIntervalMs(record));
    EXPECT_EQ(mp->GetFootmarkCountdown(), 400);
    // A character without them has none; an unknown footmark is passed over.
    entry.I32(me::kCovenantId, 0).U8(me::kFootmark, 200);
    Enter(entry);
    // The player is fetched again after the second entry, so that the checks look at the object
    // that entry left in place and not at the earlier pointer.
    mp = data_->mainPlayer();
    EXPECT_EQ(mp->GetCovenant(), nullptr);
    EXPECT_EQ(mp->GetFootmark(), 0);
}

TEST_F(EntryFeaturesTest, ABattleMapAsksForTheTitlesAgain) {
    std::vector<std::vector<uint8_t>> titles;
    // Requests of all kinds pass the observer. Those with id 28 and a first byte of 6 are the
    // title requests, and their five bytes are copied because the record is only lent for the
    // call.
    SetRequestObserver([&](int id, const uint8_t* record) {
        if (id == 28 && record[0] == 6) titles.emplace_back(record, record + 5);
    });
    EnterDemo();
    EXPECT_TRUE(titles.empty());
    Rec battle = MapEntry(true);
    // Kind 98 is what makes this a battle map. The later plain map change differs from it only in
    // this byte and must add no request.
    battle.U8(me::kMapKind, 98);
    Enter(battle);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], (std::vector<uint8_t>{6, 0, 1, 0, 0}));
    Enter(MapEntry(true));
    EXPECT_EQ(titles.size(), 1u);
}

TEST_F(EntryFeaturesTest, ThePkManagerTakesEachMapAndTheFirstEntrysBlock) {
    Rec entry = MapEntry();
    entry.U8(me::kMapKind, 7).U8(me::kMapOption, 2);
    // The bytes count up from 0x40, so a block read from a shifted position or cut short would
    // show: the first is 0x40 and the twelfth 0x40 + 11 = 0x4B.
    for (int i = 0; i < me::kPkBlockSize; ++i) entry.U8(me::kPkBlock + i, 0x40 + i);
    Enter(entry);
    Rec change = MapEntry(true);
    // The block position is filled here on purpose. The manager must still get no block, so 0x77
    // must not come through on a map change.
    change.U8(me::kMapKind, 98).U8(me::kMapOption, 1).U8(me::kPkBlock, 0x77);
    Enter(change);
    ASSERT_EQ(modules_.pkMaps.size(), 2u);
    EXPECT_EQ(modules_.pkMaps[0].kind, 7);
    EXPECT_EQ(modules_.pkMaps[0].option, 2);
    ASSERT_EQ(modules_.pkMaps[0].block.size(), 12u);
    EXPECT_EQ(modules_.pkMaps[0].block[0], 0x40);
    EXPECT_EQ(modules_.pkMaps[0].block[11], 0x4B);
    EXPECT_EQ(modules_.pkMaps[1].kind, 98);
    EXPECT_EQ(modules_.pkMaps[1].option, 1);
    EXPECT_TRUE(modules_.pkMaps[1].block.empty()) << "a map change carries no character";
}

TEST_F(EntryFeaturesTest, AViewedPlayerTakesItsCovenantByIdAndItsFootmark) {
    EnterDemo();
    Rec player = Appear(60001, 1, 1300, 990);
    // For viewed players the footmark comes as a record: kind 1 names the footmark in the table
    // and the record value carries its owner.
    player.Text(aa::kName, "路人乙").I32(aa::kCovenantId, 77).U8(aa::kRecordKind, 1).I32(aa::kRecordValue, 60009);
    Show(player);
    // FindActor gives the base type. The cast is right only because appear kind 1 builds a
    // PlayerActor; with another kind in the message it would read the wrong object.
    auto* p = static_cast<PlayerActor*>(g_pActorMgr->FindActor(60001));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetCovenant(), nullptr);
    EXPECT_EQ(p->GetCovenant()->id, 77);
    EXPECT_EQ(p->GetFootmark(), 1);
    EXPECT_EQ(p->GetFootmarkOwner(), 60009);
    EXPECT_TRUE(p->IsFootmarkLabelShown());
    EXPECT_EQ(p->GetFootmarkCountdown(), 400) << "a print every record interval";
    // The label is the record's, as state change 1047 shows it.
    EXPECT_EQ(p->GetFootmarkLabel(), ActorMgr::FootmarkLabel(g_pActorMgr->FindFootmark(1)));
    // No title was sent, so the caption is the bare name, as the rule tested in PlayerCaptionRule
    // has it.
    EXPECT_STREQ(p->GetPairActionCaption(), "路人乙");
    // Without a covenant or a footmark record nothing is kept; an unknown
    // record is passed over.
    Rec plain = Appear(60002, 1, 1300, 990);
    plain.Text(aa::kName, "路人丙").U8(aa::kRecordKind, 200);
    Show(plain);
    auto* q = static_cast<PlayerActor*>(g_pActorMgr->FindActor(60002));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetCovenant(), nullptr);
    EXPECT_EQ(q->GetFootmark(), 0);
}

TEST_F(EntryFeaturesTest, ASeatedOrStallingPlayerSitsDown) {
    EnterDemo();
    // Bits 0x04 and 0x10 each seat the player on their own. 0x50 is 0x40 with 0x10, which shows
    // that the flag is tested as a bit and other bits beside it do not matter.
    const struct {
        int32_t id;
        int flags;
        int action;
    } cases[] = {{60011, 0, kActionStand}, {60012, 0x04, kActionSit}, {60013, 0x10, kActionSit}, {60014, 0x50, kActionSit}};
    for (const auto& c : cases) {
        Show(Appear(c.id, 1, 1300, 990).Text(aa::kName, "路人").U8(aa::kFlags, c.flags));
        Actor* a = g_pActorMgr->FindActor(c.id);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->GetSprite(), nullptr);
        EXPECT_EQ(a->GetSprite()->GetCurrentAction(), c.action) << c.flags;
    }
}

TEST(PlayerCaptionRule, TitleAndNameOrTheNameAlone) {
    // 60 letters and the two separating spaces use 62 of the 63 bytes, so just one letter of the
    // name still fits.
    const std::string longTitle(60, 't');
    const struct {
        const char* title;
        const char* name;
        std::string caption;
    } cases[] = {
        {"英雄", "路人乙", "英雄  路人乙"},
        {"", "路人乙", "路人乙"},
        {nullptr, "路人乙", "路人乙"},
        {longTitle.c_str(), "name", longTitle + "  n"},  // 63 bytes at most
    };
    for (const auto& c : cases) EXPECT_EQ(PlayerCaption(c.title, c.name), c.caption) << c.caption;
}

TEST_F(EntryFeaturesTest, ThePetModuleMayRefuseAPetAndTheTableMarksSpecialOnes) {
    EnterDemo();
    modules_.refusedPet = 2002;
    modules_.specialPet = 2001;
    // A refused template must stop the message before any actor exists, so the id is not found at
    // all instead of naming some plain pet.
    Show(Appear(70001, 5, 1300, 990).I32(aa::kPetTemplate, 2002));
    EXPECT_EQ(g_pActorMgr->FindActor(70001), nullptr);
    // All three pets have the special template. Only caption flag 1 takes the module's caption,
    // while 0 and 2 leave it empty; the second flag is kept as a plain yes or no, whatever the
    // first one is.
    const struct {
        int32_t id;
        int captionFlag, secondFlag;
        const char* caption;
    } cases[] = {{70002, 1, 1, "神兽"}, {70003, 0, 0, ""}, {70004, 2, 1, ""}};
    for (const auto& c : cases) {
        // Events pile up over the whole test, so each case compares with the count from just
        // before its own message.
        const int before = events_.CountDispatched(1124, 0);
        Show(Appear(c.id, 5, 1300, 990).I32(aa::kPetTemplate, 2001).U8(aa::kPetCaptionFlag, c.captionFlag).U8(aa::kPetSecondFlag, c.secondFlag));
        auto* pet = static_cast<PetActor*>(g_pActorMgr->FindActor(c.id));
        ASSERT_NE(pet, nullptr) << c.id;
        EXPECT_TRUE(pet->IsSpecial());
        EXPECT_EQ(pet->GetSpecialSecondFlag(), c.secondFlag != 0);
        EXPECT_STREQ(pet->GetSpecialCaption(), c.caption);
        EXPECT_EQ(events_.CountDispatched(1124, 0), before + 1);
    }
    modules_.specialPet = -1;
    // The message still carries caption flag 1, but the table no longer knows the template. The
    // table decides whether a pet is special, not the flags in the message.
    Show(Appear(70005, 5, 1300, 990).I32(aa::kPetTemplate, 2001).U8(aa::kPetCaptionFlag, 1));
    ASSERT_NE(g_pActorMgr->FindActor(70005), nullptr);
    EXPECT_FALSE(static_cast<PetActor*>(g_pActorMgr->FindActor(70005))->IsSpecial());
    EXPECT_TRUE(music_.empty());
}

TEST_F(EntryFeaturesTest, APetGroupBringsItsMusicAndLeavingRefreshesIt) {
    EnterDemo();
    Show(Appear(71001, 5, 1300, 990).I32(aa::kPetTemplate, 31555).U8(aa::kPetGroupByte, 3));
    Actor* group = g_pActorMgr->FindActor(71001);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetKind(), static_cast<uint32_t>(kActorPetGroup));
    // The group's appearance must ask for music exactly once, with cue 1 and 5000 ms. The single
    // pets of the test before ask for none.
    EXPECT_EQ(music_, (std::vector<std::pair<int, int>>{{1, 5000}}));
    Leave(71001);
    // Only the number of calls is checked here: leaving must ask the music player once more,
    // whatever cue it then picks.
    EXPECT_EQ(music_.size(), 2u);
}

TEST_F(EntryFeaturesTest, ABigMonsterBlocksItsGroundUntilItLeaves) {
    EnterDemo();
    PathFinder* grid = data_->mapGrid();
    ASSERT_NE(grid, nullptr);
    modules_.bigMonster = 2002;
    constexpr uint8_t kRunTime = 0x20;
    const struct {
        int32_t id, templateId;
        bool blocks;
    } cases[] = {{40001, 2002, true}, {40002, 2001, false}};
    for (const auto& c : cases) {
        // The two monsters stand 400 apart, at x 1580 and 1980, so ground left blocked by the
        // first could not be mistaken for that of the second.
        const int x = 1580 + (c.id - 40001) * 400, y = 960;
        // Both cells must be free beforehand. On blocked terrain the checks after the appearance
        // would pass without the monster having done anything.
        ASSERT_TRUE(grid->IsCellFree(x, y, kRunTime));
        // Half of 64 by 48 is 32 by 24, so an offset of 28 and 20 lies just inside a body centred
        // on the monster's position. It shows that the whole rectangle is blocked and not only the
        // centre cell.
        ASSERT_TRUE(grid->IsCellFree(x + 28, y + 20, kRunTime));
        Show(Appear(c.id, 2, x, y).I32(aa::kMonsterTemplate, c.templateId));
        ASSERT_NE(g_pActorMgr->FindActor(c.id), nullptr);
        EXPECT_EQ(grid->IsCellFree(x, y, kRunTime), !c.blocks) << c.id;
        EXPECT_EQ(grid->IsCellFree(x + 28, y + 20, kRunTime), !c.blocks) << c.id;
        EXPECT_TRUE(grid->IsCellFree(x + 200, y, kRunTime)) << "only the body's ground";
        // Leaving has to free the same cells that appearing blocked. The smaller monster runs
        // through the same steps to show that removing it does not disturb free ground.
        Leave(c.id);
        EXPECT_TRUE(grid->IsCellFree(x, y, kRunTime)) << c.id;
        EXPECT_TRUE(grid->IsCellFree(x + 28, y + 20, kRunTime)) << c.id;
    }
}

TEST_F(EntryFeaturesTest, AMonsterSentAgainFreesTheGroundItCoveredBefore) {
    EnterDemo();
    PathFinder* grid = data_->mapGrid();
    ASSERT_NE(grid, nullptr);
    modules_.bigMonster = 2002;
    Show(Appear(40001, 2, 1580, 960).I32(aa::kMonsterTemplate, 2002));
    EXPECT_FALSE(grid->IsCellFree(1580, 960, 0x20));
    // The same id comes again with no leave message between. The handler has to release the first
    // rectangle before the actor's new position replaces the old one, or those cells would stay
    // blocked for the rest of the map.
    Show(Appear(40001, 2, 1980, 960).I32(aa::kMonsterTemplate, 2002));
    EXPECT_TRUE(grid->IsCellFree(1580, 960, 0x20)) << "the old place";
    EXPECT_FALSE(grid->IsCellFree(1980, 960, 0x20)) << "the new place";
    Leave(40001);
    EXPECT_TRUE(grid->IsCellFree(1980, 960, 0x20));
}

TEST_F(EntryFeaturesTest, TheFightLogCountsHitsAndMissesAndAutoCombatCountsPlainHits) {
    namespace m = skill_result;
    namespace t = skill_target;
    EnterDemo();
    CMainPlayer* mp = data_->mainPlayer();
    // Attributes 42 and 29 of the main player are copied into the log entry, at index 0 and index
    // 7. Distinct values show that the two do not get swapped.
    mp->Attrib().SetValue(42, 30);
    mp->Attrib().SetValue(29, 9);
    // Only these two ids are in view. 40009 is left out so that the message also names a target
    // with no actor, which the log must take and the auto-combat count must skip.
    for (int32_t id : {40001, 40005}) Show(Appear(id, 2, 1580, 960).I32(aa::kMonsterTemplate, 2001));
    // With result 0, a positive first value is a hit and a total of zero is a miss. {0, 7} starts
    // with zero but totals 7, so it is neither, and {-5, 5} totals zero, so it is a miss. Other
    // results count as neither.
    const struct {
        int32_t id;
        int result;
        std::vector<std::pair<int, int32_t>> hits;  // kind, value
    } targets[] = {
        {40001, 0, {{0, 120}, {1, 30}}},  // a hit
        {40009, 0, {{0, 0}}},             // a miss (not in view: still logged)
        {40009, 3, {{3, 0}}},             // blocked: neither
        {40009, 4, {{4, 0}}},             // dodged: neither
        {40005, 0, {{0, 0}, {0, 7}}},     // a later value: neither
        {40009, 0, {{0, -5}, {0, 5}}},    // no damage, summing to zero: a miss
    };
    Rec r(m::kBodySize);
    r.I16(m::kSkillId, 0).U8(m::kCount, static_cast<int>(std::size(targets)));
    for (size_t i = 0; i < std::size(targets); ++i) {
        // Targets lie at fixed steps of t::kSize however many hits they use. Within a target each
        // hit is a kind byte followed by a four-byte value, hence the + 1 below.
        const int at = m::kTargets + static_cast<int>(i) * t::kSize;
        r.I32(at + t::kTargetId, targets[i].id).U8(at + t::kResult, targets[i].result).U8(at + t::kHpPercent, 90);
        r.U8(at + t::kHitCount, static_cast<int>(targets[i].hits.size()));
        for (size_t h = 0; h < targets[i].hits.size(); ++h)
            r.U8(at + t::kHits + static_cast<int>(h) * t::kHitSize, targets[i].hits[h].first)
                .I32(at + t::kHits + static_cast<int>(h) * t::kHitSize + 1, targets[i].hits[h].second);
    }
    OnSkillResult(r.data(), r.size());
    // The log gets one entry for the whole message, with its targets inside it in message order,
    // and not one entry per target.
    ASSERT_EQ(modules_.logs.size(), 1u);
    const FightLogEntry& log = modules_.logs[0];
    EXPECT_EQ(log.skillId, 0);
    EXPECT_EQ(log.attribs[0], 30);
    EXPECT_EQ(log.attribs[7], 9);
    ASSERT_EQ(log.targets.size(), std::size(targets));
    EXPECT_EQ(log.targets[0].values[0], 120);
    EXPECT_EQ(log.targets[0].values[1], 30);
    EXPECT_EQ(log.targets[4].values[1], 7);
    // The auto-combat count follows other rules than these totals. From the same message it takes
    // 120 and 7: the 30 is of kind 1, the zero of 40005 is no damage, and the 5 belongs to a
    // target out of view.
    EXPECT_EQ(log.hits, 1);
    EXPECT_EQ(log.misses, 2);
    // Plain hits (kind 0) of the targets in view are counted.
    EXPECT_EQ(modules_.counted, (std::vector<int32_t>{120, 7}));
}

// skill.log keeps a row per skill result of the main player, for the test
// accounts only (4001..4999 and 11..19) and never for the plain blow.
TEST_F(EntryFeaturesTest, SkillResultsOfTheLoggedTestAccountsWriteSkillLogRows) {
    namespace m = skill_result;
    namespace t = skill_target;
    EnterDemo();
    CMainPlayer* mp = data_->mainPlayer();
    // These come back as padded columns in the row: level 12 as 012, and life 90 of 100 as
    // 00090/00100.
    mp->Attrib().SetValue(42, 12);
    mp->Attrib().SetValue(33, 90);
    mp->Attrib().SetValue(34, 100);
    Show(Appear(40001, 2, 1580, 960).I32(aa::kMonsterTemplate, 2001));
    // Sends one blow of 40 on the monster in view, and a second target that has no actor. The
    // hit's kind byte is left alone, so only its value is written, one byte further on.
    auto hit = [](int skill) {
        Rec r(m::kBodySize);
        r.I16(m::kSkillId, skill).U8(m::kCount, 2);
        r.I32(m::kTargets + t::kTargetId, 40001).U8(m::kTargets + t::kHitCount, 1);
        r.I32(m::kTargets + t::kHits + 1, 40);
        r.I32(m::kTargets + t::kSize + t::kTargetId, 49999);  // not in view: no target entry
        OnSkillResult(r.data(), r.size());
    };
    // 4001 and 15 lie inside the two account ranges; 5000 and 20 are the first numbers past them.
    // A name that is no number and a negative one must write nothing either, and account 4001
    // still gets no row for skill 0.
    const struct {
        const char* login;
        int skill;
        bool row;
    } cases[] = {
        {"4001", 10001, true}, {"15", 10001, true},   {"4001", 0, false}, {"5000", 10001, false},
        {"20", 10001, false},  {"abc", 10001, false}, {"-1", 10001, false},
    };
    AccountData* account = data_->accountData();
    ASSERT_NE(account, nullptr);
    const std::string name = g_pSkillMgr ? g_pSkillMgr->FindSkillName(10001, 1) : std::string();
    // An empty name would still build a prefix to compare with, so it is ruled out before the
    // cases run.
    ASSERT_FALSE(name.empty());
    for (const auto& c : cases) {
        // The file is removed before each case, so what is read afterwards was written by this
        // case alone. A row kept from an earlier one would break both the empty check and the line
        // count.
        std::filesystem::remove(log_.path() / "skill.log");
        account->loginName = c.login;
        hit(c.skill);
        const std::string rows = yxtest::ReadFile(log_.path() / "skill.log");
        SCOPED_TRACE(std::string(c.login) + " " + std::to_string(c.skill));
        if (!c.row) {
            EXPECT_TRUE(rows.empty()) << rows;
            continue;
        }
        // One line: the skill, its name and level, the player's level and life,
        // the monster's kind word and the blow's damage over its life.
        EXPECT_EQ(rows.rfind("10001\t" + name + "\t01\t012\t00090/00100\t", 0), 0u) << rows;
        EXPECT_NE(rows.find("\t怪物/\t"), std::string::npos) << rows;
        EXPECT_NE(rows.find("\t40/"), std::string::npos) << rows;
        // Two targets were sent, yet just one line may appear: rows go by skill result, not by
        // target.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << rows;
    }
    EXPECT_NE(Log().find("Error Name!"), std::string::npos);
    // The account name is emptied so that the last login used here is not left on the account
    // data.
    account->loginName.clear();
}

// A pet record of the map-entry list: level 3, life 80 of 100, strength 258
// (its byte pair), skill 2 (13002).
Rec EntryWithAPet(Rec entry) {
    const int at = me::kPets;
    // A summoned slot of -1 means that no pet is out, although the list holds one in slot 0. The
    // container tests below find that pet in container 24.
    entry.U8(me::kPetCount, 1).U8(me::kSummonedPet, -1).U8(at + me::kPetSlot, 0).I32(at + me::kPetTemplate, 2001);
    entry.U8(at + me::kPetLevel, 3).U8(at + me::kPetSkillCount, 1).U8(at + me::kPetSkillKinds, 2);
    // The values are four bytes each and go by index: 0 is the level, 6 the life and 7 its
    // maximum.
    entry.I32(at + me::kPetValues, 3).I32(at + me::kPetValues + 4 * 6, 80).I32(at + me::kPetValues + 4 * 7, 100);
    // The pair is read high byte first: 1 * 256 + 2 = 258. Swapped bytes would give 513, so the
    // expected strength also settles the order.
    entry.U8(at + me::kPetPairs, 1).U8(at + me::kPetPairs + 1, 2);
    return entry;
}

Rec PetMsg(int op) {
    Rec r(ov_cs::SvrPet::kSize);
    // Byte 0 selects the operation. The tests below use 0 to summon or put away, 1 for riding, 2
    // for stats and 3 for the name, and each lays out the following bytes in its own way.
    r.U8(0, op);
    return r;
}

// A counted attribute list {i16 count, 26-byte entries} at `at`.
void AttribList(Rec& r, int at, std::initializer_list<std::pair<int, int32_t>> entries) {
    r.I16(at, static_cast<int>(entries.size()));
    int i = 0;
    for (const auto& [type, value] : entries) {
        // Entries follow the two-byte count, so entry 0 has its type at 2 and its value at 4, and
        // entry 1 at 28 and 30. The remaining 20 bytes of an entry are not written.
        r.I16(at + 2 + 26 * i, type).I32(at + 4 + 26 * i, value);
        ++i;
    }
}

TEST_F(EntryFeaturesTest, SummoningBuildsThePetsStatsAndActorAndPuttingAwayUndoesIt) {
    Enter(EntryWithAPet(MapEntry()));
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(mp, nullptr);
    // A starting value other than the expected one, so that the 500 seen later must have come from
    // attribute 44 of the summon message.
    g_pItemMgr->petValue = 7;
    Rec summon = PetMsg(0);
    // Byte 2 says summon and byte 3 names the pet's slot; the actor id and the position follow as
    // four-byte values. The slot has to hold a pet from the entry's list, since part of the stats
    // comes from that record.
    summon.U8(2, 1).U8(3, 0).I32(4, 72001).I32(8, 1320).I32(12, 1000).U8(16, 10);
    AttribList(summon, 17, {{33, 90}, {44, 500}});
    OnPetMsg(summon.data(), summon.size());

    Actor* pet = g_pActorMgr->FindActor(72001);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->GetKind(), static_cast<uint32_t>(kActorPet));
    EXPECT_EQ(mp->GetPetId(), 72001);
    EXPECT_EQ(pet->GetPosition().x, 1320);
    EXPECT_EQ(pet->GetProfession(), 200);
    const struct {
        int type;
        // Record and message are merged, and the message wins: life is 90 and not the record's 80.
        // Level 3, maximum life 100 and strength 258 come from the record alone, and 500 from the
        // message alone.
        int32_t value;
    } stats[] = {{42, 3}, {33, 90}, {34, 100}, {1, 258}, {44, 500}};
    for (const auto& s : stats) {
        EXPECT_EQ(pet->Attrib().GetValue(s.type), s.value) << s.type;
        // The same stats are kept in two places, on the actor and in the item manager. Both are
        // compared so that one cannot fall behind the other.
        EXPECT_EQ(g_pItemMgr->petAttribs.GetValue(s.type), s.value) << s.type;
    }
    // The pet's speed comes neither from its record nor from the message but from the player it
    // follows.
    EXPECT_EQ(pet->Attrib().GetValue(27), mp->GetMoveSpeed());
    EXPECT_EQ(g_pItemMgr->petValue, 500);
    CItem* item = g_pItemMgr->GetSelectedPet();
    ASSERT_NE(item, nullptr);
    // The record keeps the new life.
    EXPECT_EQ(bytes::LoadLeI32(item->Attribs() + petrec::kValues + 4 * 6), 90);

    // Operation 2: new stats go into the record and onto the actor.
    Rec stats2 = PetMsg(2);
    // In operation 2 the list starts right after the operation byte, not at 17 as in the summon
    // message.
    AttribList(stats2, 1, {{42, 4}});
    OnPetMsg(stats2.data(), stats2.size());
    EXPECT_EQ(bytes::LoadLeI32(item->Attribs() + petrec::kValues), 4);
    EXPECT_EQ(pet->Attrib().GetValue(42), 4);
    EXPECT_NE(std::find(notices_.hints.begin(), notices_.hints.end(), 50), notices_.hints.end());

    // Operation 3: the name (11 bytes at most, whole characters) goes into the
    // record and onto the actor.
    Rec rename = PetMsg(3);
    // Characters take two bytes here, so 11 bytes hold five of them and half of the sixth. The
    // half is dropped, which leaves the five-character name checked below, 10 bytes long.
    rename.Text(5, "小黑黑黑黑黑黑");
    OnPetMsg(rename.data(), rename.size());
    EXPECT_STREQ(pet->GetName(), "小黑黑黑黑");
    EXPECT_STREQ(reinterpret_cast<const char*>(item->Attribs() + petrec::kName), "小黑黑黑黑");

    // Putting it away while riding: the player gets off, the pet stays in
    // its slot (mode 0) or leaves it (mode 2).
    mp->SetMountId(2001);
    Rec away = PetMsg(0);
    away.U8(2, 0);
    OnPetMsg(away.data(), away.size());
    EXPECT_EQ(mp->GetPetId(), 0);
    EXPECT_EQ(mp->GetMountId(), 0);
    EXPECT_EQ(g_pItemMgr->GetSelectedPet(), nullptr);
    // Putting the pet away only ends the selection: the item must still lie in container 24, or
    // the pet could not be summoned again as it is a line further down.
    EXPECT_NE(g_pItemMgr->GetItem(24, 0), nullptr);
    // The second way of putting away needs a summoned pet again, so the first message is sent once
    // more.
    OnPetMsg(summon.data(), summon.size());
    away.U8(2, 2);
    OnPetMsg(away.data(), away.size());
    EXPECT_EQ(g_pItemMgr->GetItem(24, 0), nullptr);
}

TEST_F(EntryFeaturesTest, TheSummonedPetOfTheRecordIsTheSelectedOne) {
    Rec entry = EntryWithAPet(MapEntry());
    // The field is a slot number, so 0 is a valid choice and means the first pet; only -1 stands
    // for none.
    entry.U8(me::kSummonedPet, 0);
    Enter(entry);
    EXPECT_EQ(g_pItemMgr->GetSelectedPet(), g_pItemMgr->GetItem(24, 0));
    EXPECT_NE(g_pItemMgr->GetSelectedPet(), nullptr);
    // The second entry has the same pet but none summoned. The selection must be dropped and not
    // carried over from the entry before.
    Enter(EntryWithAPet(MapEntry()));
    EXPECT_EQ(g_pItemMgr->GetSelectedPet(), nullptr);
}

TEST_F(EntryFeaturesTest, TheRideSkillFollowsThePetsRideMessages) {
    EnterDemo();
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(g_pSkillMgr, nullptr);
    const struct {
        int32_t skillBefore;
        bool mounted;
        std::vector<int> bytes;  // from +1
        int32_t skillAfter;
        bool mountedAfter;
        int32_t speed;  // attribute 27 after (-1: unchanged)
    } cases[] = {
        {0, false, {1, 0, 1, 2}, 13002, false, -1},       // on the mount
        {13002, true, {1, 0, 0}, 0, false, 150},          // off: the walking speeds come back
        {13001, true, {1, 0, 0}, 0, true, -1},            // another ride skill ends alone
        {13001, false, {0, 0, 1, 2}, 13001, false, -1},   // not a ride message
        {13002, true, {1, 2}, 13002, true, -1},           // a ride item is in use
    };
    for (const auto& c : cases) {
        // The skill and the mount are set by hand for each row, so no row depends on what the one
        // before left behind.
        g_pSkillMgr->rideSkill = c.skillBefore;
        mp->SetMountId(c.mounted ? 2001 : 0);
        // 99 marks the walking speed as untouched. A row with speed -1 expects to find it again,
        // although its message carries 150 as well.
        mp->Attrib().SetValue(27, 99);
        Rec r = PetMsg(1);
        for (size_t i = 0; i < c.bytes.size(); ++i) r.U8(1 + static_cast<int>(i), c.bytes[i]);
        // The rows fill at most bytes 1 to 4, so the speeds at 5 and 9 never overlap them. They go
        // to attributes 27 and 28, but only when the player gets off the pet.
        r.I32(5, 150).I32(9, 20);
        OnPetMsg(r.data(), r.size());
        EXPECT_EQ(g_pSkillMgr->rideSkill, c.skillAfter) << c.skillBefore;
        EXPECT_EQ(mp->GetMountId() != 0, c.mountedAfter) << c.skillBefore;
        EXPECT_EQ(mp->Attrib().GetValue(27), c.speed < 0 ? 99 : c.speed) << c.skillBefore;
    }
    // Attribute 28 is not reset between rows, so the 20 is still there from the one row that ends
    // a ride.
    EXPECT_EQ(mp->Attrib().GetValue(28), 20);
    // This line belongs to the last row, where the message changes nothing and only tells the
    // player that a ride item is in use.
    EXPECT_NE(std::find(events_.lines.begin(), events_.lines.end(), "正在使用骑宠道具!"), events_.lines.end());
    // The ride skill is put back to 0 so that the skill manager does not keep the last row's
    // value.
    g_pSkillMgr->rideSkill = 0;
}

TEST_F(EntryFeaturesTest, AskingForAPetStopsAWalkUnlessThePlayerIsStalling) {
    namespace m = self_move;
    EnterDemo();
    CMainPlayer* mp = data_->mainPlayer();
    SetRequestObserver([](int, const uint8_t*) {});
    mp->Attrib().SetValue(27, 150);
    const struct {
        int32_t stall;
        bool stops;
    } cases[] = {{0, true}, {kStallOpen, false}};
    for (const auto& c : cases) {
        // The position is read anew for each case, because the walk before may have moved the
        // player and the path has to begin where he stands.
        const int x = mp->GetPosition().x, y = mp->GetPosition().y;
        Rec walk(m::kBodySize);
        // The path is a point count followed by x and y pairs of four bytes: two points, from the
        // player's place to one 300 further right.
        walk.U8(m::kKind, 1).U8(m::kPath, 2).I32(m::kPath + 1, x).I32(m::kPath + 5, y).I32(m::kPath + 9, x + 300).I32(m::kPath + 13, y);
        OnSelfMove(walk.data(), walk.size());
        // The walk must really have begun, or the stopping case would pass with a player who never
        // moved.
        ASSERT_TRUE(mp->IsWalking()) << c.stall;
        mp->SetStallState(c.stall, "");
        CmdPetSummon(1, -1);
        EXPECT_EQ(mp->IsWalking(), !c.stops) << c.stall;
        // In the stalling case the walk is still going on. The stall state and the walk are both
        // ended here, so that the next case or the teardown starts with a player at rest.
        mp->SetStallState(0, "");
        mp->StopMoving();
    }
}

TEST(PetRecordStats, TheStatsGoBackIntoTheRecordTheyCameFrom) {
    uint8_t record[petrec::kSize] = {};
    CRPGAttrib a;
    // The values probe the widths in the record: -2 needs its sign, 99999 more than 16 bits, 258
    // both bytes of a pair, 255 only the low one, and 65535 fills a pair completely.
    const struct {
        int type;
        int32_t value;
    } stats[] = {{42, 85}, {58, 1}, {59, -2}, {61, 300}, {9, 65535}, {45, 12}, {33, 4000}, {34, 5000}, {35, 6}, {36, 7}, {43, 99999},
                 {1, 258}, {3, 0}, {5, 255}, {7, 65535}};
    for (const auto& s : stats) a.SetValue(s.type, s.value);
    CopyPetStats(record, a);
    // The stats are read back into a fresh set. Reusing the first one would hide a stat that never
    // reached the record.
    CRPGAttrib back;
    PetRecordToAttribs(record, back);
    for (const auto& s : stats) EXPECT_EQ(back.GetValue(s.type), s.value) << s.type;
    // A pair holds 16 bits: more is kept at its largest.
    a.SetValue(1, 70000);
    // 70000 does not fit a pair and must stop at 65535. Plain cutting to 16 bits would give 70000
    // - 65536 = 4464, a far weaker pet.
    CopyPetStats(record, a);
    PetRecordToAttribs(record, back);
    EXPECT_EQ(back.GetValue(1), 65535);
}

TEST_F(EntryFeaturesTest, TheOutfitPreviewDressesASecondAvatar) {
    namespace m = preview_avatar;
    EnterDemo();
    CMainPlayer* mp = data_->mainPlayer();
    CItemContainer* bag = g_pItemMgr->GetContainer(3);
    ASSERT_NE(bag, nullptr);
    bag->SetAt(20, 2001, kItemBag, 1);  // the cap: look 3 on part 1
    Rec r(m::kBodySize);
    // The parts lie three bytes apart and each begins with a bag slot, here 20 and 21. This test
    // fills only slot 20, and the second part must not keep the first from being shown.
    r.I32(m::kCount, 2).U8(m::kParts, 20).U8(m::kParts + 1, 1).U8(m::kParts + 3, 21).U8(m::kParts + 4, 1);
    OnPreviewAvatar(r.data(), r.size());
    AvatarSprite* preview = mp->GetPreviewAvatar();
    ASSERT_NE(preview, nullptr);
    // The preview has to be a sprite of its own; dressing the player's own one would change how he
    // looks in the world.
    EXPECT_NE(preview, mp->GetSprite());
    EXPECT_EQ(preview->GetPartId(1), 3);
    EXPECT_EQ(mp->previewLook, 2001);
    const CItem* copy = g_pItemMgr->GetItem(40, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 2001);
    // Container 40 holds copies, each linked back to the bag slot it came from. The bag's own item
    // stays where it is.
    EXPECT_TRUE(copy->IsLinkedTo(3, 20));
    // Nothing to show: the preview goes and its container empties.
    r.I32(m::kCount, 0);
    OnPreviewAvatar(r.data(), r.size());
    EXPECT_EQ(mp->GetPreviewAvatar(), nullptr);
    EXPECT_EQ(g_pItemMgr->GetContainer(40)->CountFilled(), 0);
}

TEST_F(EntryFeaturesTest, ThePreviewPartsFollowTheEquipmentKinds) {
    EnterDemo();
    AvatarSprite* preview = data_->mainPlayer()->NewPreviewAvatar();
    ASSERT_NE(preview, nullptr);
    // Avatar parts have their own numbering, unlike the kinds: kind 0 goes to part 2 and kind 9 to
    // part 4. Kinds that show nothing on the avatar, and the invalid -1, give -1.
    const struct {
        int kind, part;
    } kinds[] = {{0, 2}, {1, 1}, {3, 6}, {4, 5}, {9, 4}, {2, -1}, {17, -1}, {18, -1}, {-1, -1}};
    for (const auto& k : kinds) EXPECT_EQ(EquipKindToAvatarPart(k.kind), k.part) << k.kind;
    SetPreviewAvatarPart(*preview, 1, 2001, 1);
    EXPECT_EQ(preview->GetPartId(1), 3);
    // Item 0 takes the part off. It differs from an id that is not in the tables, which is
    // reported in the log, once for the call below.
    SetPreviewAvatarPart(*preview, 1, 0, 1);
    EXPECT_FALSE(preview->HasPart(1));
    SetPreviewAvatarPart(*preview, 1, 987654, 1);
    EXPECT_EQ(CountInLog("AvatarChange: cannot find item 987654"), 1);
}

TEST_F(EntryFeaturesTest, ATradeKeepsThePartnersBodyAndHair) {
    EnterDemo();
    Rec player = Appear(60001, 1, 1300, 990);
    player.Text(aa::kName, "路人乙").U8(aa::kAttribCount, 2);
    // Attribute entries are 26 bytes apart, with the type first and the value two bytes on. Type
    // 57 is the hair style, 4, and type 41 the hair colour, 2.
    player.I16(aa::kAttribs, 57).I32(aa::kAttribs + 2, 4).I16(aa::kAttribs + 26, 41).I32(aa::kAttribs + 28, 2);
    Show(player);
    Actor* other = g_pActorMgr->FindActor(60001);
    ASSERT_NE(other, nullptr);
    Rec open(npc_service::kBodySize);
    // Sub-operation 1 opens the trade and names the partner by actor id. The partner must already
    // be in view, because his look is taken from his actor.
    open.U8(npc_service::kSub, 1).I32(npc_service::kId, 60001);
    OnNpcService(open.data(), open.size());
    const NpcInteract& n = data_->npcInteract();
    EXPECT_EQ(n.state, 4);
    ASSERT_NE(other->GetTemplate(), nullptr);
    const TradePartnerLook& look = GetTradePartnerLook();
    EXPECT_EQ(look.bodyTemplate, other->GetTemplate()->id);
    EXPECT_EQ(look.hairStyle, 4);
    EXPECT_EQ(look.hairColor, 2);
}

TEST_F(EntryFeaturesTest, SendingTheStallsGoodsEndsTheOwnView) {
    EnterDemo();
    std::vector<int> sent;
    SetRequestObserver([&](int id, const uint8_t*) { sent.push_back(id); });
    // The flag is set by hand to stand for an open view of the player's own stall. Sending the
    // goods must clear it and make exactly one request.
    GetServicePanels().stallOwnView = 1;
    CmdCreateShop("小店");
    EXPECT_EQ(sent, std::vector<int>{38});
    EXPECT_EQ(GetServicePanels().stallOwnView, 0);
}

// ---- the rest of the character record --------------------------------------

std::string ItemName(int32_t id) {
    // Returns an empty string for a missing item manager or an unknown id, which callers must tell
    // apart from a real name, as the title test does with its assertion.
    const uint8_t* d = g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
    // The name field need not end in a zero byte, so the length is searched for within 32 bytes
    // only.
    return d ? std::string(reinterpret_cast<const char*>(d + itemdesc::kName), strnlen(reinterpret_cast<const char*>(d + itemdesc::kName), 32)) : "";
}

TEST_F(EntryFeaturesTest, TheFirstEntryGivesTheMainPlayerItsNamesMarriageAndValues) {
    Rec entry = MapEntry();
    entry.Text(me::kClanName, "青龙帮").Text(me::kMasterName, "老周").U8(me::kTitleKind, 3).Text(me::kTitleName, "侠士");
    // The spouse value is sent in 16 bits with a sign: -9 read as unsigned would come out as
    // 65527.
    entry.I32(me::kSpouseId, 7).I16(me::kSpouseValue, -9).Text(me::kSpouseName, "小红");
    entry.I32(me::kPlayerValue, 11).I32(me::kPlayerValues, 12).I32(me::kPlayerValues + 4, 13).I32(me::kInstance, 4);
    Enter(entry);
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(mp, nullptr);
    EXPECT_STREQ(mp->GetClanName(), "青龙帮");
    EXPECT_STREQ(mp->GetMasterName(), "老周");
    EXPECT_EQ(mp->GetTitleKind(), 3);
    EXPECT_STREQ(mp->GetTitleName(), "侠士");
    EXPECT_STREQ(mp->GetShopName(), "");
    EXPECT_EQ(mp->GetSpouseId(), 7);
    EXPECT_EQ(mp->GetSpouseValue(), -9);
    EXPECT_STREQ(mp->GetSpouseName(), "小红");
    EXPECT_EQ(mp->Entry().value, 11);
    EXPECT_EQ(mp->Entry().values[0], 12);
    EXPECT_EQ(mp->Entry().values[1], 13);
    EXPECT_EQ(mp->Entry().mapInstance, 4);
}

TEST_F(EntryFeaturesTest, TitleKindSixShowsTheNameOfTheTitleItem) {
    const std::string potion = ItemName(3001);
    ASSERT_FALSE(potion.empty()) << "the demo's item 3001 has no description";
    // With kind 6 the name comes from the item alone. If the item is 0 or unknown the title is
    // empty and does not fall back to the text that was also sent; any other kind, here 2, uses
    // that text and ignores the item.
    const struct {
        int kind;
        int32_t item;
        std::string title;
    } cases[] = {{6, 3001, potion}, {6, 0, ""}, {6, 999999, ""}, {2, 3001, "侠士"}};
    for (const auto& c : cases) {
        Rec entry = MapEntry();
        entry.U8(me::kTitleKind, c.kind).Text(me::kTitleName, "侠士").I32(me::kTitleItem, c.item);
        Enter(entry);
        ASSERT_NE(data_->mainPlayer(), nullptr);
        EXPECT_EQ(std::string(data_->mainPlayer()->GetTitleName()), c.title) << c.kind << " " << c.item;
        // The caption must be built from the title finally chosen, so in the rows with an empty
        // title it is the name alone.
        EXPECT_EQ(std::string(data_->mainPlayer()->GetPairActionCaption()), PlayerCaption(c.title.c_str(), data_->mainPlayer()->GetName()));
    }
}

TEST_F(EntryFeaturesTest, AttributeChange96DyesTheBodyOfAPlayerWithoutClothes) {
    // The same attribute change names body 12 in both rows. It lasts only without clothes; with
    // them the look refresh ends at 141.
    const struct {
        bool clothes;
        int templateId;
    } cases[] = {{false, 12}, {true, 141}};
    for (const auto& c : cases) {
        Rec entry = MapEntry();
        if (!c.clothes) entry.U8(me::kEquipCount, 0);
        entry.U8(me::kAttribCount, 2).I16(me::kAttribs, 42).I32(me::kAttribs + 2, 10);
        // This entry uses two values: the 55 behind the type is kept as the dye look, and the 12
        // four bytes further on is the body template.
        entry.I16(me::kAttribs + me::kAttribSize, 96).I32(me::kAttribs + me::kAttribSize + 2, 55).I32(me::kAttribs + me::kAttribSize + 6, 12);
        Enter(entry);
        CMainPlayer* mp = data_->mainPlayer();
        ASSERT_NE(mp, nullptr);
        EXPECT_EQ(mp->Entry().dyeLook, 55);
        ASSERT_NE(mp->GetTemplate(), nullptr);
        // Worn clothes pick the body again when the look is refreshed.
        EXPECT_EQ(mp->GetTemplate()->id, c.templateId) << c.clothes;
        AvatarSprite* sprite = mp->GetSprite();
        ASSERT_NE(sprite, nullptr);
        // Cap, glasses, wings, shield and sword are gone (body and hair are the template's).
        if (!c.clothes) {
            for (int part : {1, 2, 4, 5, 6}) EXPECT_FALSE(sprite->HasPart(part)) << part;
        }
    }
}

// The record's attribute entries are attribute changes: most types keep 16
// bits, the wide ones 32, hair colour and style stay within 1..8.
TEST_F(EntryFeaturesTest, TheRecordsAttributeEntriesApplyAsAttributeChanges) {
    // 0x12345 loses its upper bits and becomes 0x2345, while 100000 and -70000 pass whole as wide
    // types. Hair colour 12 is lowered to 8 and hair style 0 raised to 1.
    const struct {
        int type;
        int32_t value, want;
    } cases[] = {{42, 0x12345, 0x2345}, {33, 100000, 100000}, {41, 12, 8}, {57, 0, 1}, {80, -70000, -70000}};
    Rec entry = MapEntry();
    entry.U8(me::kAttribCount, static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int at = me::kAttribs + static_cast<int>(i) * me::kAttribSize;
        entry.I16(at, cases[i].type).I32(at + 2, cases[i].value);
    }
    Enter(entry);
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(mp, nullptr);
    for (const auto& c : cases) EXPECT_EQ(mp->Attrib().GetValue(c.type), c.want) << c.type;
}

TEST_F(EntryFeaturesTest, TheCoolDownsOfTheRecordGoOnInTenthsOfASecond) {
    struct CoolDowns : WorldFeatures {
        void SetCoolDownRemaining(int skill, int ms) override { calls.push_back({skill, ms}); }
        std::vector<std::pair<int, int>> calls;
    } features;
    // The hook points to a local object and the fixture's TearDown does not clear it, so the last
    // line of the test has to.
    SetWorldFeatures(&features);
    const struct {
        int count;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {3, {{101, 1500}, {65535, 6553500}}},           // a skill 0 entry is passed over
        {255, {{101, 1500}, {65535, 6553500}, {3, 100}}},  // clamped to the 32 entries
        {0, {}},
    };
    for (const auto& c : cases) {
        features.calls.clear();
        Rec entry = MapEntry();
        entry.U8(me::kCoolDownCount, c.count);
        // Each entry is a skill and a time in tenths of a second: 15 becomes 1500 ms. Both are
        // read without sign, so 65535 becomes 6553500 ms and not a negative time.
        entry.I16(me::kCoolDowns, 101).I16(me::kCoolDowns + 2, 15);
        entry.I16(me::kCoolDowns + 4, 0).I16(me::kCoolDowns + 6, 5);
        entry.I16(me::kCoolDowns + 8, 65535).I16(me::kCoolDowns + 10, 65535);
        // Index 31 is the last of the 32 entries. A count of 3 never reaches it, but 255, clamped
        // to 32, does. The entries between hold skill 0 and are passed over.
        entry.I16(me::kCoolDowns + 31 * me::kCoolDownSize, 3).I16(me::kCoolDowns + 31 * me::kCoolDownSize + 2, 1);
        Enter(entry);
        EXPECT_EQ(features.calls, c.expected) << c.count;
    }
    // A map change carries no cool-downs.
    features.calls.clear();
    Enter(MapEntry(true));
    EXPECT_TRUE(features.calls.empty());
    SetWorldFeatures(nullptr);
}

TEST_F(EntryFeaturesTest, TheWardrobeContainer56AndTheCharactersModulesLoadInTheirOrder) {
    Rec entry = MapEntry();
    entry.I32(me::kPkValues, 21).I32(me::kPkValues + 4, 22);
    // The wardrobe's store block: capacity 20, two costumes, the first 5002.
    entry.U8(me::kMagicStore, 20).U8(me::kMagicStore + 1, 2).I16(me::kMagicStore + 3, 5002);
    // The first list claims more records than the container holds.
    constexpr int kRec = 34;
    entry.U8(me::kStoreList, 200);
    // A stored item has its slot at 0, its id at 1 and its count at 7, in steps of 34 bytes after
    // the list's count byte.
    entry.U8(me::kStoreList + 1, 2).I16(me::kStoreList + 2, 3001).I32(me::kStoreList + 1 + 7, 4);
    entry.U8(me::kStoreList + 1 + kRec, 6).I16(me::kStoreList + 2 + kRec, 3002).I32(me::kStoreList + 1 + kRec + 7, 1);
    entry.U8(me::kStoreList2, 2);
    entry.U8(me::kStoreList2 + 1, 3).I16(me::kStoreList2 + 2, 4001).I32(me::kStoreList2 + 1 + 7, 2);
    // Slot 9 lies outside container 56. The record is dropped with one log line and the rest of
    // the list still loads, which leaves three items in all.
    entry.U8(me::kStoreList2 + 1 + kRec, 9).I16(me::kStoreList2 + 2 + kRec, 4001).I32(me::kStoreList2 + 1 + kRec + 7, 2);
    // 0xBEEF has its top bit set, so the look item comes back unchanged only if the field is read
    // without sign.
    entry.I16(me::kStoreValue, 0xBEEF);
    Enter(entry);
    CMainPlayer* mp = data_->mainPlayer();
    ASSERT_NE(mp, nullptr);
    const CItemContainer* store = g_pItemMgr->GetContainer(56);
    ASSERT_NE(store, nullptr);
    const struct {
        int slot;
        int32_t id, count;
    } kSlots[] = {{2, 3001, 4}, {6, 3002, 1}, {3, 4001, 2}};
    for (const auto& k : kSlots) {
        const CItem* item = store->GetAt(k.slot);
        ASSERT_NE(item, nullptr) << k.slot;
        EXPECT_EQ(item->id, k.id) << k.slot;
        EXPECT_EQ(item->count, k.count) << k.slot;
    }
    EXPECT_EQ(store->CountFilled(), 3);
    EXPECT_EQ(CountInLog("item list: slot 9 outside container 56"), 1);
    EXPECT_EQ(mp->GetLookItemInUse(), 0xBEEF);  // the wardrobe item the player wears
    ASSERT_EQ(modules_.pkValues.size(), 1u);
    EXPECT_EQ(modules_.pkValues[0], std::make_pair(21, 22));
    ASSERT_EQ(modules_.wardrobe.size(), static_cast<size_t>(me::kMagicStoreSize));
    EXPECT_EQ(modules_.wardrobe[0], 20);
    EXPECT_EQ(modules_.wardrobe[1], 2);
    EXPECT_EQ(bytes::LoadLe16(&modules_.wardrobe[3]), 5002u);
    EXPECT_EQ(modules_.timedResets, 1);
    using M = WorldMessageFeatures::EntryModule;
    // (The attached effect between auto-supply and the ancient cards is the
    // player's own named effect, shown by the entry itself.)
    const std::vector<M> order = {M::FightTeam, M::AttribPanel, M::InstanceMgr, M::FieldBattle,
                                  M::AutoItem,  M::AncientCards, M::Pets, M::Titles, M::Rack};
    // The whole list is compared, so a module that is missing, loaded twice or out of turn fails
    // here.
    EXPECT_EQ(modules_.entryModules, order);
    // A map change loads none of them.
    Enter(MapEntry(true));
    EXPECT_EQ(modules_.entryModules.size(), order.size());
    EXPECT_EQ(modules_.timedResets, 1);
    EXPECT_EQ(modules_.pkValues.size(), 1u);
}

}  // namespace

namespace {

TEST_F(EntryFeaturesTest, AppearingActorsKeepTheValuesNoDrawingReads) {
    EnterDemo();
    Rec player = Appear(60011, 1, 1300, 990);
    // The values test width and sign: 70000 needs more than 16 bits, -300 must keep its sign in
    // 16, and the byte 200 must not turn negative.
    player.Text(aa::kName, "路人丁").I32(aa::kValue1, -5).I32(aa::kValue2, 70000).I16(aa::kKeptValue, -300);
    player.I32(aa::kKeptInt, 123456).U8(aa::kKeptByte, 200).U8(aa::kKeptByte2, 9);
    // Each byte holds 0x10 plus its index, so a shifted copy would show; the one at index 8 must
    // be 0x18.
    for (int i = 0; i < aa::kExtraSize; ++i) player.U8(aa::kExtra + i, 0x10 + i);
    Show(player);
    const Actor* p = g_pActorMgr->FindActor(60011);
    ASSERT_NE(p, nullptr);
    const Actor::AppearValues& v = p->Appear();
    EXPECT_EQ(v.value1, -5);
    EXPECT_EQ(v.value2, 70000);
    EXPECT_EQ(v.keptValue, -300);
    EXPECT_EQ(v.keptInt, 123456);
    EXPECT_EQ(v.keptByte, 200);
    EXPECT_EQ(v.keptByte2, 9);
    EXPECT_EQ(v.extra[0], 0x10);
    EXPECT_EQ(v.extra[8], 0x18);

    Rec wolf = Appear(70011, 2, 1320, 990);
    // Monsters send their values in fields of their own, but these end up in the same AppearValues
    // members that players use: the byte in keptByte and the two numbers in value1 and value2.
    wolf.I32(aa::kMonsterTemplate, 2001).U8(aa::kMonsterByte, 7).I32(aa::kMonsterValue1, 41).I32(aa::kMonsterValue2, -42);
    Show(wolf);
    const Actor* m = g_pActorMgr->FindActor(70011);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Appear().keptByte, 7);
    EXPECT_EQ(m->Appear().value1, 41);
    EXPECT_EQ(m->Appear().value2, -42);
}

}  // namespace
