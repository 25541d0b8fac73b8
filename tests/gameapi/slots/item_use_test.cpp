// Using a slot: each step of the decision seen in what it sends, says,
// fires and asks of the feature modules; the firework pattern and its
// pause; the pet cards answered by a box.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gameapi/slots/item_use.h"
#include "tests/gameapi/slots/slots_fixture.h"
#include "net/secu_lock.h"
#include "net/world/pet_records.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/item/item_desc.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"

namespace apitest {
namespace {

class ItemUseTest : public SlotsTest {
protected:
    // Runs UseItem from the script and gives what it said.
    std::string Use(int container, int slot) {
        events.lines.clear();
        Run("UseItem(" + std::to_string(container) + ", " + std::to_string(slot) + ")");
        std::string said;
        for (const std::string& l : events.lines) said += l;
        return said;
    }
};

TEST_F(ItemUseTest, EachRefusalSaysWhyAndSendsNothing) {
    Give(1, 0, 3500);  // a book
    features.cooling.insert(3500);
    EXPECT_EQ(Use(1, 0), "物品处于冷却状态,不能使用");
    features.cooling.clear();
    data->SetBannedItems(1, std::vector<int32_t>{3500}.data());
    EXPECT_EQ(Use(1, 0), "对不起，在当前地图禁止使用该物品！");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(TakeFired().find("142("), std::string::npos);
}

TEST_F(ItemUseTest, WrongArgumentCountsAndEmptySlotsDoNothing) {
    Give(1, 0, 3001, 5);
    Run("UseItem(1) UseItem(1, 0, 0) UseItem(1, 7) UseItem(1, -1) UseItem(4, 0) UseItem(99, 0)");
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(features.calls.empty());
}

TEST_F(ItemUseTest, AConsumableWithASkillCastsItUnlessCooling) {
    // The player cannot act in this case: the skill use says so, which shows
    // the item reached the skill.
    ClientInfos().AddText("cantskill", "现在不能使用技能。");
    Give(1, 0, 3001, 5);
    EXPECT_EQ(Use(1, 0), "现在不能使用技能。");
    features.cooling.insert(3001);
    EXPECT_EQ(Use(1, 0), "物品处于冷却状态,不能使用");
    EXPECT_TRUE(requests.empty());
}

TEST_F(ItemUseTest, TheBookFiresItsFourTexts) {
    Give(1, 3, 3500);
    TakeFired();
    EXPECT_EQ(Use(1, 3), "");
    EXPECT_EQ(TakeFired(), "142(神秘卷轴,古人遗书,卷一,山中有宝，待有缘人取之。)");
}

TEST_F(ItemUseTest, TargetFlagsStartTheActorPick) {
    // The demo's potion marked for another player, then for a monster.
    CItem* item = Give(1, 0, 3002);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Use(1, 0), "");
    ASSERT_EQ(requests.size(), 1u);  // the plain use on the player himself
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 2);
    EXPECT_EQ(requests[0].U8(2), 0);
    EXPECT_EQ(requests[0].I32(3), 20001);
}

TEST_F(ItemUseTest, TheFireworkPausesTenSecondsAfterAConfirmation) {
    Give(1, 4, 3510, 5);
    TakeFired();
    EXPECT_EQ(Use(1, 4), "");
    EXPECT_EQ(TakeFired(), "154(1)");
    EXPECT_TRUE(IsFireworkPending());
    Run("SetFireType(9, 3) SetFireType(64, 1) SetFireType(3, 4) SetFireType(-1, 2)");
    EXPECT_EQ(GetFireType(1, 1), 3);
    EXPECT_EQ(GetFireType(0, 3), 0);
    EXPECT_EQ(GetFireType(7, 7), 0);
    Run("AffirmFireType() AffirmFireType()");
    ASSERT_EQ(requests.size(), 1u);  // only the pending use is sent, once
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(0), 2);
    EXPECT_EQ(requests[0].U8(2), 4);
    EXPECT_EQ(requests[0].I32(3), 20001);
    EXPECT_FALSE(IsFireworkPending());
    services.config.clear();
    clock.AdvanceMs(9999);
    EXPECT_EQ(Use(1, 4), "不能频繁使用此道具，请稍后再试！");
    EXPECT_FALSE(IsFireworkPending());
    clock.AdvanceMs(1);
    EXPECT_EQ(Use(1, 4), "");
    EXPECT_TRUE(IsFireworkPending());
    EXPECT_EQ(GetFireType(1, 1), 0);  // a new use starts a clear pattern
}

TEST_F(ItemUseTest, TheCooldownStartsOnlyWhenTheUseGoesAhead) {
    Give(1, 4, 3510, 5);
    features.coolGroups.insert(3510);
    EXPECT_EQ(Use(1, 4), "");
    EXPECT_EQ(features.calls, std::vector<std::string>{"StartCoolDown 3510"});
    Run("AffirmFireType()");
    features.calls.clear();
    clock.AdvanceMs(100);
    EXPECT_EQ(Use(1, 4), "不能频繁使用此道具，请稍后再试！");
    EXPECT_TRUE(features.calls.empty());
}

TEST_F(ItemUseTest, AShortcutUsesWhatItStandsForWhileItIsThere) {
    Give(1, 3, 3500);
    CItemContainer* bar = g_pItemMgr->GetContainer(0);
    ASSERT_NE(bar, nullptr);
    bar->PutAt(2, CItem::MakeShortcut(3500, 1));
    TakeFired();
    EXPECT_EQ(Use(0, 2), "");
    EXPECT_NE(TakeFired().find("142("), std::string::npos);
    g_pItemMgr->GetContainer(1)->RemoveAt(3);
    EXPECT_EQ(Use(0, 2), "");
    EXPECT_EQ(TakeFired(), "");
    EXPECT_TRUE(requests.empty());
}

TEST_F(ItemUseTest, SpecialItemsStartTheirOwnUse) {
    Give(1, 0, 3002);
    features.specialItems.insert(3002);
    Use(1, 0);
    EXPECT_EQ(features.calls, std::vector<std::string>{"BeginSpecialUse 1 0"});
    EXPECT_TRUE(requests.empty());
    features.calls.clear();
    features.specialPicking = true;  // a pick already runs: the item is used as usual
    Use(1, 0);
    EXPECT_TRUE(features.calls.empty());
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(ItemUseTest, ThePetContainerSwitchesThePet) {
    Use(24, 3);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 43);
}

TEST_F(ItemUseTest, BeginWorkWearsTheToolOrSaysWhatIsMissing) {
    events.lines.clear();
    Run("BeginWork(1)");
    Run("BeginWork(2)");
    Run("BeginWork(3)");
    EXPECT_EQ(events.lines, (std::vector<std::string>{"你的背包中没有鱼竿，无法钓鱼！", "你的背包中没有锄头，无法采矿！"}));
    data->SetFatigueLevel(3);
    events.lines.clear();
    Run("BeginWork(1) BeginWork(2)");
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"您已经进入疲劳游戏时间，无法钓鱼！", "您已经进入疲劳游戏时间，无法采矿！"}));
    EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// The steps of a bag use that take one item kind each: what the player is
// told, what the feature modules are asked, the request that leaves and
// the box that opens. The demo's ranges give 3630 the catch tool, 3631-3633
// the letters, 3634-3635 the compose items, 3636-3637 the experience cards.
// 3638 is for the alliance PK map only. (The transform and holy cards lie
// outside the demo's one pet-item range.)
TEST_F(ItemUseTest, EachStepOfTheUseInOneTable) {
    struct LockGuard {
        ~LockGuard() {
            ClearSecuLockState();
            SetSecuLockWorld(SecuLockWorld{});
        }
    } guard;
    using Setup = std::function<void()>;
    const auto pet = [this](int awakening) {
        Give(24, 0, kPetItemId)->MutableAttribs()[petrec::kAwakening] = static_cast<uint8_t>(awakening);
        g_pItemMgr->SelectPet(0);
        me->SetPetActor(30500);
    };
    const auto state = [this](int s) { me->States().GetSlot(s)->duration = 60000; };
    RefPtr<NpcActor> storekeeper;
    struct Case {
        const char* step;
        int32_t id;
        Setup setup;
        const char* said;   // the player's system and chat lines, joined
        const char* calls;  // the feature calls, joined by '|'
        int request;        // the request sent (0: none)
        int box;            // the message box opened (0: none)
    } cases[] = {
        {"footmark", 1, nullptr, "", "", 108, 0},
        {"lost control", 3002, [&] { me->SetControlState(0x01, 5000); }, "", "", 0, 0},
        {"catch tool, no monster", 3630, nullptr, "只能对怪物使用抓宠物工具", "", 0, 0},
        {"pet lock", 10769,
         [&] {
             pet(10);
             SecuLockWorld world;
             world.itemLockWord = [](int kind, int slot) { return kind == 24 && slot == 0 ? 0x8000 : -1; };
             SetSecuLockWorld(world);
             SecuLock().hasLock = true;
         },
         "此宠物被锁定，不能对其执行这个操作！", "", 0, 0},
        {"gold armour soul below 10", 10769, [&] { pet(9); }, "觉醒等级未到达10级，不能使用金甲之魂。", "", 0, 0},
        {"silver armour soul", 10770, [&] { pet(7); }, "", "", 0, 131},
        {"alliance map only", 3638, [&] { features.pkMapKind = 5; }, "对不起，该物品只能在家族联盟PK地图中使用！", "", 0, 0},
        {"overweight", 3002, [&] { me->Attrib().SetValue(40, 0); },
         "对不起，您由于超重而无法正常行动，请尽快减轻背包的重量!", "", 0, 0},
        {"letter", 3632, nullptr, "", "BeginItemUse 0 1 1 0 3632", 0, 0},
        {"letter, window open", 3631, [&] { events.queries[36] = 1; }, "请先关闭当前正在使用的道具窗口!", "",
         0, 0},
        {"transport", 3600, nullptr, "", "BeginItemUse 1 0 1 0 3600", 0, 0},
        {"transport, window open", 3600, [&] { events.queries[37] = 1; },
         "请先关闭当前正在使用的道具窗口!", "", 0, 0},
        {"call NPC", 3601, nullptr, "", "BeginItemUse 3 0 1 0 3601", 0, 0},
        {"compose", 3635, nullptr, "", "BeginItemUse 4 0 1 0 3635", 0, 0},
        {"ancient card", 52002, nullptr, "", "", 90, 0},
        {"experience card, one running", 3636, [&] { state(213); }, "", "RememberExpCard 0 0 20001", 0,
         121},
        {"pet experience card, no pet", 3637, nullptr, "当前没有宠物激活", "", 0, 0},
        {"pet experience card, one running", 3637,
         [&] {
             pet(1);
             me->SetPetExpCard(10, 5000);
         },
         "", "RememberExpCard 1 0 20001", 0, 122},
        {"stall beside the storekeeper", 3375,
         [&] {
             storekeeper = RefPtr<NpcActor>::Adopt(new NpcActor(40001, nullptr));
             storekeeper->SetName("仓库管理员");
             storekeeper->SetPosition(me->GetPosition().x + 50, me->GetPosition().y);
             data->actorMgr()->AddActor(storekeeper.get());
         },
         "这里没有足够的开店空间。", "", 0, 0},
        {"invisibility potion, poisoned", 3401, [&] { state(1); }, "有害状态下, 使用隐身药水无效! ", "", 0,
         0},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case starts from a fresh world, as a test of its own would.
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        ClearSecuLockState();
        SetSecuLockWorld(SecuLockWorld{});
        Give(1, 0, c.id);
        if (c.setup) c.setup();
        features.calls.clear();
        requests.clear();
        std::string said = Use(1, 0);
        // Lines posted to the chat (queue 1307) count as said too.
        if (const QueuedMsg* chat = data->GetMsgQueue(1307).Front()) said += chat->text;
        std::string calls;
        for (const std::string& call : features.calls) calls += (calls.empty() ? "" : "|") + call;
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(requests.empty() ? 0 : requests[0].id, c.request);
        EXPECT_EQ(data->messageBoxCode() == -1 ? 0 : data->messageBoxCode(), c.box);
    }
}

// A card that asks first starts its cooldown only when the answer uses it.
TEST_F(ItemUseTest, AskingPetCardsCoolDownOnlyWhenUsed) {
    features.coolGroups.insert(10760);
    Give(1, 2, 10760, 3);
    Give(24, 0, kPetItemId)->MutableAttribs()[petrec::kAwakening] = 1;
    g_pItemMgr->SelectPet(0);
    me->SetPetActor(30500);
    for (const int yes : {0, 1}) {
        features.calls.clear();
        requests.clear();
        EXPECT_EQ(Use(1, 2), "");
        ASSERT_EQ(data->messageBoxCode(), 130);
        EXPECT_TRUE(features.calls.empty()) << "cooling before the answer";
        data->OnMessageBoxAnswer(yes);
        EXPECT_EQ(requests.size(), static_cast<size_t>(yes));
        EXPECT_EQ(features.calls, yes ? std::vector<std::string>{"StartCoolDown 10760"} : std::vector<std::string>{});
    }
}

TEST_F(ItemUseTest, NirvanaBooksMatchTheAwakeningLevelAndAMovedBookSendsNothing) {
    Give(1, 2, 10760, 3);  // the +2 book
    EXPECT_EQ(Use(1, 2), "当前没有宠物激活，不能喂养宠物");
    CItem* pet = Give(24, 0, kPetItemId);
    ASSERT_NE(pet, nullptr);
    g_pItemMgr->SelectPet(0);
    me->SetPetActor(30500);
    pet->MutableAttribs()[petrec::kAwakening] = 3;
    EXPECT_EQ(Use(1, 2), "当前宠物觉醒等级3级，只能使用+4涅槃之书。");
    pet->MutableAttribs()[petrec::kAwakening] = 10;
    EXPECT_EQ(Use(1, 2), "当前宠物觉醒等级已达到最高等级10级。");
    pet->MutableAttribs()[petrec::kAwakening] = 1;
    EXPECT_EQ(Use(1, 2), "");
    EXPECT_EQ(data->messageBoxCode(), 130);
    EXPECT_EQ(PendingPetCard(), 10760);
    data->OnMessageBoxAnswer(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 23);
    EXPECT_EQ(requests[0].U8(2), 2);
    EXPECT_EQ(requests[0].I32(3), 30500);
    EXPECT_EQ(PendingPetCard(), 0);
    // Asked again, and the book moves before the answer: nothing is used.
    requests.clear();
    EXPECT_EQ(Use(1, 2), "");
    g_pItemMgr->GetContainer(1)->RemoveAt(2);
    Give(1, 5, 10760, 3);
    data->OnMessageBoxAnswer(1);
    EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace apitest
