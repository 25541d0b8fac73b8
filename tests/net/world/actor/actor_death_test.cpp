// Message 17 code 1000 on the main player: which revive the death offers,
// by the place the player died in, the jade it holds and the quiz; and the
// revive choices the world page is told of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/revive_options.h"
#include "net/world/world_message_features.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "ui/widget/ui_event_tap.h"
#include "world/actor/actor.h"
#include "world/game_data.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_features.h"

namespace {

namespace as = actor_state;
using actortest::ActorMsgTest;
using actortest::StateChange;

// The places a player may die in, and the modules a death hands work to.
struct DeathPlace {
    // The defaults describe an ordinary town: no flag set and PK zone 0. The offer flag is not a
    // place but the answer ShowNextReviveOffer gives, that is, whether a revive offer is waiting.
    bool arena = false, watching = false, battle = false, river = false, instance = false, landWar = false;
    bool question = false, offer = false, house = false;
    int pkZone = 0;
};

// Stands in for both feature interfaces at once, answering the place queries from a DeathPlace and
// logging the actions. It registers itself for its own lifetime, so keep one instance alive at a
// time: the destructor clears both registrations, whoever holds them by then.
class DeathModules : public WorldMessageFeatures, public WorldFeatures {
public:
    explicit DeathModules(const DeathPlace& p) : place(p) {
        SetWorldMessageFeatures(this);
        SetWorldFeatures(this);
    }
    ~DeathModules() override {
        SetWorldMessageFeatures(nullptr);
        SetWorldFeatures(nullptr);
    }
    bool IsInArenaRoom() override { return place.arena; }
    bool IsArenaWatching() override { return place.watching; }
    bool IsInBattleFight() override { return place.battle; }
    bool IsShanheInBattle() override { return place.river; }
    bool IsLandWarActiveHere() override { return place.landWar; }
    int GetPkZoneType() override { return place.pkZone; }
    bool IsInPWorld() override { return place.instance; }
    bool IsQuestionActive() override { return place.question; }
    // Each action appends its name and a trailing space, so the expected strings in the tests fix
    // the order of the calls as well as their number. The place queries log nothing.
    void AbortQuestion() override { calls += "abort "; }
    void ClearReviveOffers() override { calls += "clear "; }
    bool ShowNextReviveOffer() override {
        calls += "offer ";
        return place.offer;
    }
    void StartReviveCountdown() override { calls += "countdown "; }
    bool HasFamilyHouseRevive() override { return place.house; }

    // Read afresh on each query, so a test can move the player elsewhere by changing it while the
    // object stays registered.
    DeathPlace place;
    std::string calls;
};

// The revive events as the page gets them: numbers stay numbers, a text
// would come quoted.
std::vector<std::string>* g_fired = nullptr;

class DeathTest : public ActorMsgTest {
protected:
    // The base set-up and EnterDemo come first because the main player is fetched from what they
    // build. The list pointer is set before the tap, so no event arrives without a place to go.
    void SetUp() override {
        ActorMsgTest::SetUp();
        EnterDemo();
        mp_ = data_->mainPlayer();
        ASSERT_NE(mp_, nullptr);
        g_fired = &fired_;
        // The lambda captures nothing and reaches the running fixture's list through g_fired. An
        // entry is the event index, a colon and the arguments, such as "163:2,1".
        SetUiEventTap([](int index, const UiEventArgs& args) {
            if (g_fired) g_fired->push_back(std::to_string(index) + ":" + args.ToScriptText());
        });
    }
    void TearDown() override {
        // Unhooked before the base tear-down, so events raised while the world is dismantled do
        // not reach this fixture's list.
        SetUiEventTap(nullptr);
        g_fired = nullptr;
        ActorMsgTest::TearDown();
    }
    void Die() {
        const actortest::Rec r = StateChange(mp_->GetId(), 1000);
        OnActorStateChange(r.data(), r.size());
    }
    // The UI events the revive raised, as "index:text".
    std::vector<std::string> ReviveEvents() const {
        std::vector<std::string> out;
        // The colon belongs to each prefix, so "102:" does not also match an index such as 1020.
        for (const std::string& e : fired_)
            if (e.starts_with("102:") || e.starts_with("163:") || e.starts_with("164:") || e.starts_with("250:"))
                out.push_back(e);
        return out;
    }
    void EmptyBag() {
        CItemContainer* bag = g_pItemMgr->GetContainer(1);
        bag->ClearRange(0, bag->GetCapacity());
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with the failure
    // recorded.
    void PutInBag(int slot, int id) { ASSERT_NE(g_pItemMgr->GetContainer(1)->SetAt(slot, id, 1, 1), nullptr); }
    CMainPlayer* mp_ = nullptr;
    std::vector<std::string> fired_;
};

using Events = std::vector<std::string>;

TEST_F(DeathTest, TheMainPlayersDeathOffersTheReviveOfThePlaceItDiedIn) {
    const std::string kJadeText =
        "请问您是否需要原地立即复活，恢复所有生命值和魔法值？\n    原地复活不会扣除经验值和游戏币，需要消耗90彩玉。";
    struct Case {
        const char* name;
        DeathPlace place;
        int jade;
        const char* calls;  // the modules' calls, in order
        Events events;
        int box, boxSub;  // -1: no box
    };
    DeathPlace arena, watching, battle, river, instance, landWar, quiz, offer, pk, house, town;
    arena.arena = true;
    // Watching sets the arena flag too, so its row shows that a spectator gets no box where a
    // fighter gets box 118.
    watching.arena = watching.watching = true;
    battle.battle = true;
    river.river = true;
    instance.instance = true;
    landWar.landWar = true;
    quiz.question = true;
    offer.offer = true;
    pk.pkZone = 98;
    house.house = true;
    // Jade of 89 and 90 straddles the price. In town, 90 opens box 124 with sub-kind 31 and asks
    // for no offer, while 89 asks for one and, with none waiting, fires "102:0". In an instance
    // the same step only turns the second number of event 250 from 0 to 1.
    const Case cases[] = {
        {"town without jade", town, 89, "clear offer ", {"102:0"}, -1, 0},
        {"town with jade", town, 90, "clear ", {}, 124, 31},
        {"quiz without jade", quiz, 0, "abort clear offer ", {"102:0"}, -1, 0},
        {"quiz with jade", quiz, 500, "abort clear ", {}, 124, 31},
        {"an offer waits", offer, 0, "clear offer ", {}, -1, 0},
        {"alliance PK area", pk, 0, "clear offer ", {"163:0,0"}, -1, 0},
        {"family house", house, 0, "clear offer ", {"164:0,1"}, -1, 0},
        {"instance with jade", instance, 90, "clear ", {"250:1,1,1"}, -1, 0},
        {"instance without jade", instance, 89, "clear ", {"250:1,0,1"}, -1, 0},
        {"battlefield", battle, 0, "countdown ", {}, -1, 0},
        {"river battle", river, 0, "", {}, -1, 0},
        {"arena", arena, 0, "", {}, 118, 0},
        {"arena, watching", watching, 0, "", {}, -1, 0},
        {"land war", landWar, 0, "", {}, 124, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeathModules modules(c.place);
        g_pItemMgr->jade = c.jade;
        // Events and the message box outlive a case, so both are reset; otherwise a row expecting
        // no box would see the previous one's.
        fired_.clear();
        data_->ForgetMessageBox();
        Die();
        EXPECT_EQ(mp_->GetLifeState(), kLifeDead);
        EXPECT_EQ(modules.calls, c.calls);
        EXPECT_EQ(ReviveEvents(), c.events);
        EXPECT_EQ(data_->messageBoxCode(), c.box);
        if (c.box >= 0) {
            EXPECT_EQ(data_->messageBoxSubKind(), c.boxSub);
        }
        // Code 1018 brings the player back to life while this case's modules are still registered.
        // The ASSERT stops the table if that fails, since the next row must start from a living
        // player.
        const actortest::Rec back = StateChange(mp_->GetId(), 1018);
        OnActorStateChange(back.data(), back.size());
        ASSERT_EQ(mp_->GetLifeState(), kLifeAlive);
    }
}

TEST_F(DeathTest, TheJadeReviveBoxNamesItsPrice) {
    DeathModules modules(DeathPlace{});
    g_pItemMgr->jade = 90;
    // Only events dispatched from here on are searched, so one raised during set-up cannot pass
    // for the death's own.
    const size_t before = events_.dispatched.size();
    Die();
    bool shown = false;
    for (size_t i = before; i < events_.dispatched.size(); ++i) shown |= events_.dispatched[i].id == 1125;
    EXPECT_TRUE(shown);
    EXPECT_EQ(data_->messageBoxCode(), 124);
}

TEST_F(DeathTest, ReviveChoiceBitsNameTheRevivingItemsAboveLevelTen) {
    struct Case {
        int level;
        std::vector<int> items;
        int bits;
    };
    // Items 3329 and 10251 each give bit 1 and 3398 gives bit 2, so 3329 with 3398 gives 3. Level
    // 10 still yields 0 with both in the bag, and 3400 adds no bit.
    const Case cases[] = {
        {10, {3329}, 0},        {11, {}, 0},     {11, {3329}, 1},          {11, {10251}, 1},
        {11, {3398}, 2},        {11, {3329, 3398}, 3}, {10, {3329, 3398}, 0}, {11, {3400}, 0},
    };
    for (const Case& c : cases) {
        EmptyBag();
        for (size_t i = 0; i < c.items.size(); ++i) PutInBag(static_cast<int>(i), c.items[i]);
        mp_->Attrib().SetValue(42, c.level);
        EXPECT_EQ(ReviveChoiceBits(), c.bits) << "level " << c.level << ", " << c.items.size() << " items";
    }
}

TEST_F(DeathTest, TheChoicesNeedADeadMainPlayerAndTellTheDollOfTheAlliancePkArea) {
    DeathPlace pk;
    pk.pkZone = 98;
    DeathModules modules(pk);
    EXPECT_FALSE(ShowReviveOptions());  // alive: nothing is offered
    EXPECT_TRUE(ReviveEvents().empty());
    // Kills the player directly instead of through message 17, so the events checked below come
    // from the ShowReviveOptions calls alone.
    mp_->HandleEvent(1, 0, 0);
    mp_->Attrib().SetValue(42, 20);
    EmptyBag();
    PutInBag(0, 3398);
    PutInBag(1, 3400);
    EXPECT_TRUE(ShowReviveOptions());
    // The 2 is the choice bit of item 3398 at level 20; the 1 reports item 3400, which has no
    // choice bit of its own.
    EXPECT_EQ(ReviveEvents(), (Events{"163:2,1"}));
    // The alliance area wins over the family house; a battlefield fight shows nothing.
    modules.place.house = true;
    EXPECT_TRUE(ShowReviveOptions());
    modules.place.pkZone = 0;
    modules.place.battle = true;
    EXPECT_TRUE(ShowReviveOptions());
    // The list is not cleared between calls: the second call added the repeated entry, and the
    // third returned true but added nothing, although the family house was still set.
    EXPECT_EQ(ReviveEvents(), (Events{"163:2,1", "163:2,1"}));
}

}  // namespace
