// Map entry through the real handler on the demo folder: the first entry
// fills the bags and enters the town, later entries move the player, battle
// maps force PK mode 3, and server-named files are checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/log.h"
#include "net/login_records.h"
#include "net/map_enter.h"
#include "net/world/map_entry_player.h"
#include "net/world/actor_msg_common.h"
#include "gfx/avatar_sprite.h"
#include "world/actor/actor_template.h"
#include "tests/net/world/actor/actor_msg_fixture.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/equip_slots.h"
#include "world/player/main_player.h"
#include "world/player/task_queue.h"
#include "world/skill/rpg_attrib.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "net/requests/request_writer.h"

namespace {

namespace me = map_enter;
using actortest::ActorMsgTest;
using actortest::Rec;

TEST_F(ActorMsgTest, FirstEntryFillsTheBagsAndEntersTheTown) {
    EnterDemo();
    ASSERT_NE(data_->mainPlayer(), nullptr);
    EXPECT_EQ(GetGameState(), kStateInGame) << Log();
    EXPECT_STREQ(data_->mapIdText(), "qw0001");
    for (const auto& i : world_.player.items) {
        const CItem* item = g_pItemMgr->GetItem(i.container, i.slot);
        ASSERT_NE(item, nullptr) << i.container << "/" << i.slot;
        EXPECT_EQ(item->id, i.itemId);
    }
    EXPECT_EQ(CountInLog("no container"), 0);
    EXPECT_EQ(data_->mainPlayer()->GetPosition().x, world_.entry.x);
    // The town comes up out of black over two seconds.
    ASSERT_NE(data_->effectMgr(), nullptr);
    EXPECT_EQ(data_->effectMgr()->FadeDuration(), 2000);
}

// The player entering the world reads the state descriptions: each level's
// effect and mode, the description and the immunity text built on it.
TEST_F(ActorMsgTest, TheEnteringPlayerReadsTheStateDescriptions) {
    ResetAttribNames();
    EnterDemo();
    ASSERT_NE(data_->mainPlayer(), nullptr);
    EXPECT_STREQ(GetStateLevelEffect(1001, 1), "TFX101");
    EXPECT_STREQ(GetStateLevelEffect(1001, 2), "TFX102");
    EXPECT_EQ(GetStateLevelMode(1002, 1), 3);
    EXPECT_TRUE(GetStateFreezes(1002));
    EXPECT_STREQ(GetAttribName(1006), "虚弱");
    EXPECT_STREQ(GetAttribName(1406), "对虚弱免疫");
    ResetAttribNames();
}

TEST_F(ActorMsgTest, TheWornEquipmentDressesTheFigureAsTheScenarioShowsIt) {
    // The entry carries the equipment set only; the figure is dressed from it.
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    AvatarSprite* sprite = me->GetSprite();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(me->GetTemplate(), nullptr);
    EXPECT_EQ(me->GetTemplate()->id, 141) << "the clothes pick the body";
    const struct {
        int part, number;
        const char* what;
    } kParts[] = {{1, 3, "cap"}, {2, 3, "glasses"}, {4, 3, "backpack (the wings)"}, {5, 5, "shield"}, {6, 5, "sword"}};
    for (const auto& p : kParts) EXPECT_EQ(sprite->GetPartId(p.part), p.number) << p.what;
    // The parts the scenario says the character shows are those its items
    // dress (but the hair, which the hair attributes pick).
    for (const auto& l : world_.player.looks) {
        if (l.part == 3) continue;
        EXPECT_EQ(sprite->GetPartId(l.part), l.number) << "part " << l.part;
    }
    // Every slot's item is kept for putting its look back.
    ASSERT_EQ(world_.player.equip.size(), 6u);
    for (const auto& q : world_.player.equip) {
        ASSERT_NE(SavedEquipLook(*me, q.slot), nullptr) << q.slot;
        EXPECT_EQ(*SavedEquipLook(*me, q.slot), q.itemId) << q.slot;
    }
    EXPECT_EQ(me->savedHat, 2001);
    EXPECT_EQ(me->savedClothes, 2002);
    EXPECT_EQ(me->savedWeapon, 1001);
    EXPECT_EQ(me->weaponId, 1001);
    // A lost weapon and backpack come back as they were.
    sprite->ClearPart(6);
    sprite->ClearPart(4);
    me->RestoreLooks();
    EXPECT_EQ(sprite->GetPartId(6), 5);
    EXPECT_EQ(sprite->GetPartId(4), 3);
}

// A wardrobe whose every item looks like itself.
class Wardrobe : public WorldFeatures {
public:
    Wardrobe() { SetWorldFeatures(this); }
    ~Wardrobe() override { SetWorldFeatures(nullptr); }
    int GetAvatarArmValue(int itemId) override { return itemId; }
};

TEST_F(ActorMsgTest, TheWardrobesBarOverridesWhatTheWornItemsShow) {
    Wardrobe wardrobe;
    EnterDemo();
    CMainPlayer* me = data_->mainPlayer();
    ASSERT_NE(me, nullptr);
    AvatarSprite* sprite = me->GetSprite();
    // The bar's places are hat, face, clothes, back, weapon.
    me->SetWardrobeItem(0, 1008);  // the shield's look (5) on the head
    me->SetWardrobeItem(4, 2005);  // the glasses' look (3) in the hand
    RefreshPlayerLook();
    EXPECT_EQ(sprite->GetPartId(1), 5);
    EXPECT_EQ(me->savedHat, 1008);
    EXPECT_EQ(sprite->GetPartId(6), 3);
    EXPECT_EQ(me->savedWeapon, 2005);
    EXPECT_EQ(sprite->GetPartId(2), 3) << "no override: the worn glasses";
    EXPECT_EQ(me->savedFace, 2005);
    // Emptied places show the worn items again.
    me->SetWardrobeItem(0, -1);
    me->SetWardrobeItem(4, -1);
    RefreshPlayerLook();
    EXPECT_EQ(sprite->GetPartId(1), 3);
    EXPECT_EQ(me->savedHat, 2001);
    EXPECT_EQ(sprite->GetPartId(6), 5);
    EXPECT_EQ(me->savedWeapon, 1001);
}

TEST_F(ActorMsgTest, AMapChangeMovesTheExistingPlayer) {
    EnterDemo();
    CMainPlayer* before = data_->mainPlayer();
    Rec change = MapEntry(true);
    change.Text(me::kMapFile, std::string("qw0002") + '\0').I32(me::kX, 300).I32(me::kY, 400);
    Enter(change);
    EXPECT_EQ(data_->mainPlayer(), before);
    EXPECT_STREQ(data_->mapIdText(), "qw0002");
    EXPECT_EQ(before->GetPosition().x, 300);
    EXPECT_EQ(GetGameState(), kStateInGame);
}

// The end of an entry resets what the page showed of the last map: the ride
// panels (only for a player who does not ride), the look and shared-ride
// panels, and a skill waiting for its target. The first entry also names
// the error reports after the player and drops the ticker's level notices.
TEST_F(ActorMsgTest, TheEntryResetsTheRidePanelsTheTickerAndTheReportName) {
    BroadcastTicker& ticker = BroadcastTicker::Instance();
    ticker.Destroy();
    ticker.AddRepeated(1, "等级公告", 60, -1);
    ASSERT_EQ(ticker.ReadyCount() + ticker.ScheduledCount(), 1u);
    EnterDemo();
    CMainPlayer* p = data_->mainPlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ticker.ReadyCount() + ticker.ScheduledCount(), 0u) << "the last character's notice stayed";
    uint32_t account = 0;
    {
        std::lock_guard<std::mutex> lock(LoginAccountInfoMutex());
        account = GetLoginAccountInfo().account();
    }
    EXPECT_EQ(std::string(GetErrorReportName()), std::to_string(account) + ":" + p->GetName());

    struct Case {
        const char* what;
        bool rides;
        int rideEvents;  // 258 and 257 with 0, each
    };
    for (const Case c : {Case{"on foot", false, 1}, Case{"riding", true, 0}}) {
        SCOPED_TRACE(c.what);
        events_.uiEvents.clear();
        if (c.rides) {
            p->GetSprite()->SetPart(7, 11862);  // a mount of the demo's avatars
            ASSERT_TRUE(p->HasAvatarPart(7));
        }
        p->SetPendingSkill(10001, true);
        Enter(MapEntry(true));
        EXPECT_EQ(events_.CountUi(258, "0"), c.rideEvents);
        EXPECT_EQ(events_.CountUi(257, "0"), c.rideEvents);
        EXPECT_EQ(events_.CountUi(264, "0"), 1);
        EXPECT_EQ(events_.CountUi(262, "0"), 1);
        EXPECT_EQ(p->GetPendingSkill(), 0);
    }
}

// A zone change's wait (33 operation 0) stands the walking player: no walk
// or queued task carries over into the next zone.
TEST_F(ActorMsgTest, AZoneChangeWaitStandsTheWalkingPlayer) {
    EnterDemo();
    CMainPlayer* p = data_->mainPlayer();
    ASSERT_NE(p, nullptr);
    // A walk queued and a far walk under way.
    p->Tasks().Push(kTaskWalk, p->X() + 200, p->Y(), 0, 0);
    p->MoveToFar(p->X() + 2000, p->Y());
    ASSERT_FALSE(p->Tasks().IsEmpty());
    ASSERT_NE(p->GetAutoMode(), kAutoNone);
    uint8_t wait[100] = {};
    wait[1] = 30;  // seconds
    CSChgZoneC(wait, sizeof wait);
    EXPECT_EQ(GetGameState(), kStateZoneChangeTimed);
    EXPECT_FALSE(p->IsWalking());
    EXPECT_TRUE(p->Tasks().IsEmpty());
    EXPECT_EQ(p->GetAutoMode(), kAutoNone);
}

TEST_F(ActorMsgTest, AMapChangeWithoutAPlayerStops) {
    Enter(MapEntry(true));
    EXPECT_EQ(data_->mainPlayer(), nullptr);
    EXPECT_EQ(CountInLog("map change without a main player"), 1);
}

TEST_F(ActorMsgTest, ABattleMapForcesPkModeThreeAndTheNextMapRestoresIt) {
    Features().ChangePkMode(1, false);
    Rec battle = MapEntry();
    battle.U8(me::kMapKind, 98);
    Enter(battle);
    EXPECT_EQ(Features().GetPkMode(), 3);
    EXPECT_EQ(events_.CountUi(162, ""), 1);
    Rec next = MapEntry(true);
    Enter(next);
    EXPECT_EQ(Features().GetPkMode(), 1);
    Features().ChangePkMode(0, false);
}

TEST_F(ActorMsgTest, AMissingMapShowsTheLineAndStaysWhereItWas) {
    EnterDemo();
    Rec missing = MapEntry(true);
    missing.Text(me::kMapFile, std::string("qw9999") + '\0');
    Enter(missing);
    EXPECT_STREQ(data_->mapIdText(), "qw0001");
    ASSERT_FALSE(events_.lines.empty());
    EXPECT_EQ(events_.lines.back(), "无法进入地图[" + world_.entry.mapName + "]中，该地图只对最新客户端开放！");
}

// OpenGL would not start and the 2D display took over: the first map entry
// tells the player once.
TEST_F(ActorMsgTest, TheDisplayFallBackIsToldOnceOnEnteringTheWorld) {
    const char* notice = "未能启动硬件加速,系统已自动启动软件模式";
    g_bDisplayFallback = true;
    EnterDemo();
    EXPECT_FALSE(g_bDisplayFallback);
    EXPECT_EQ(std::count(events_.lines.begin(), events_.lines.end(), notice), 1);
    Enter(MapEntry(true));
    EXPECT_EQ(std::count(events_.lines.begin(), events_.lines.end(), notice), 1);
}

TEST_F(ActorMsgTest, AMapFileThatIsNotABareNameIsNeverOpened) {
    EnterDemo();
    for (const char* name : {"../qw0002", "map\\qw0002", "/etc/qw", "c:qw0002"}) {
        Rec bad = MapEntry(true);
        bad.Text(me::kMapFile, std::string(name) + '\0');
        Enter(bad);
        EXPECT_STREQ(data_->mapIdText(), "qw0001") << name;
    }
    EXPECT_EQ(CountInLog("is not a bare name; not loaded"), 4);
}

TEST_F(ActorMsgTest, ANegativePositionWaitsForTheLaterMessage) {
    Rec entry = MapEntry();
    entry.I32(me::kX, -1);
    Enter(entry);
    EXPECT_EQ(GetGameState(), kStateLoadingMap);
    EXPECT_EQ(events_.CountDispatched(1239, -1), 0);  // the world page's panels were not reset
    EXPECT_EQ(data_->effectMgr()->FadeDuration(), 0);  // nothing to fade in to yet
}

TEST_F(ActorMsgTest, TheBagWarnsOnlyWhenItsTwentyFifthKindArrives) {
    EnterDemo();
    CItemContainer* bag = g_pItemMgr->GetContainer(1);
    ASSERT_NE(bag, nullptr);
    const struct {
        int before;
        bool warned;
    } cases[] = {{24, true}, {25, false}, {0, false}};
    for (const auto& c : cases) {
        bag->ClearRange(0, bag->GetCapacity());
        for (int i = 0; i < c.before; ++i) bag->SetAt(i, 3001 + i, kItemBag, 1);
        events_.lines.clear();
        Rec list(me::kBodySize);
        list.U8(me::kItemCount, 1).U8(me::kItems, 1).U8(me::kItems + 1, c.before).I32(me::kItems + 2, 3100).I32(me::kItems + 6, 1);
        LoadBagItems(list.data());
        const int warned = static_cast<int>(std::count(events_.lines.begin(), events_.lines.end(),
                                                       std::string("背包里消耗品已装满，不能再装更多种类的消耗品了！")));
        EXPECT_EQ(warned, c.warned ? 1 : 0) << c.before;
    }
}

TEST_F(ActorMsgTest, AHighLevelSummonedPetShowsHint102OnlyOnce) {
    Rec entry = MapEntry();
    entry.U8(me::kPetCount, 1).U8(me::kSummonedPet, 0).U8(me::kPets + me::kPetSlot, 0).I32(me::kPets + me::kPetTemplate, 2001);
    entry.U8(me::kPets + me::kPetLevel, 90);
    Enter(entry);
    Enter(entry);
    EXPECT_EQ(std::count(notices_.hints.begin(), notices_.hints.end(), 102), 1);
    EXPECT_EQ(std::count(notices_.hints.begin(), notices_.hints.end(), 45), 2);
}

TEST_F(ActorMsgTest, CountsOfTheRecordAreClampedToTheirLists) {
    Rec entry = MapEntry();
    entry.U8(me::kItemCount, 255).U8(me::kEquipCount, 255).U8(me::kShortcutCount, 255).U8(me::kPetCount, 255);
    entry.U8(me::kSkillCount, 255);
    Enter(entry);
    EXPECT_EQ(GetGameState(), kStateInGame);
}

}  // namespace

// The first entry carries the player's chat filter word (kept by the server,
// the word the client last sent) and the game-master flag, and asks once for
// the task list; an arena watcher keeps its filter; a map change asks nothing.
TEST_F(ActorMsgTest, FirstEntryTakesTheChatFilterAndGameMasterFlagAndAsksForTheTaskList) {
    std::vector<std::pair<int, int>> sent;  // id, first byte
    SetRequestObserver([&](int id, const uint8_t* record) { sent.push_back({id, record[0]}); });
    struct Watching : WorldFeatures {
        bool IsArenaWatching() override { return on; }
        bool on = false;
    } features;
    SetWorldFeatures(&features);
    struct Case {
        bool watching;
        int word, gm;
        int16_t filter;
        int32_t enabled;
    } cases[] = {{false, 0x4008, 1, 0x4008, 0x4008}, {true, 0x0101, 0, 0x4008, 0x4008}, {false, 0x8001, 0, -32767, 0x8001}};
    for (const Case& c : cases) {
        // A watcher keeps what the first case stored.
        if (!c.watching) World().chat = ChatState();
        features.on = c.watching;
        sent.clear();
        Rec entry = MapEntry();
        entry.U8(me::kChannelFilter, c.word & 0xFF).U8(me::kChannelFilter + 1, c.word >> 8).U8(me::kGameMaster, c.gm);
        Enter(entry);
        ASSERT_NE(data_->mainPlayer(), nullptr);
        EXPECT_EQ(data_->mainPlayer()->IsGameMaster(), c.gm != 0);
        EXPECT_EQ(World().chat.channelFilter, c.filter) << c.word;
        EXPECT_EQ(World().chat.enabledChannels, c.enabled) << c.word;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::pair<int, int>{29, 0}), 1) << c.word;
    }
    features.on = false;
    sent.clear();
    Enter(MapEntry(true));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::pair<int, int>{29, 0}), 0);
    SetWorldFeatures(nullptr);
    SetRequestObserver(nullptr);
}
