// The small actions the UI starts on the main player: the dialogue lock,
// auto-walk, the enemy search, the pet master's timer and the requests of
// leaving a ride, the one-key outfit and the big avatar.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "net/proto/codec.h"
#include "net/requests/request_writer.h"
#include "tests/gameapi/support/gameapi_fixture.h"
#include "tests/support/test_support.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/player/state_actions.h"
#include "world/skill/rpg_state.h"
#include "world/world_features.h"

namespace apitest {
namespace {

// Runs small player actions through the script and checks their effect on the main player, the
// sent requests or the recorded event text. A main player exists only once a test has created one,
// which lets tests compare the answers before and after. The later groups use the same fixture for
// the message queue, the outfit container and drops on the ground. Requests are checked as number
// pairs in sent, or byte by byte through an observer where their content matters.
class PlayerActionsTest : public GameApiRequestTest {
protected:
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }
};

TEST_F(PlayerActionsTest, WithoutAMainPlayerNothingHappens) {
    Run("DoDlgLockPlayer(1) ToggleAutoWalk() ToggleSearchEnemy() MissionSit() SetShowBigAvatar()");
    EXPECT_EQ(Call("GetPetMasterStatus()"), "0");
    EXPECT_TRUE(sent.empty());
}

TEST_F(PlayerActionsTest, TheDialogueLockAndTheEnemySearchAreForcedActions) {
    CMainPlayer* me = data->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    const struct {
        const char* call;
        int32_t state;  // the action state afterwards
    } cases[] = {
        {"DoDlgLockPlayer(1)", StateActionTable::StateOfKind(12)},
        {"DoDlgLockPlayer(0)", 0},
        {"ToggleSearchEnemy()", 5},
        {"ToggleSearchEnemy()", 0},
        {"DoDlgLockPlayer(-3)", StateActionTable::StateOfKind(12)},
        {"ToggleSearchEnemy()", 5},
    };
    // The rows run in order on one player, so each starts from the state the row before left. The
    // search toggles between 5 and 0, yet from the dialogue lock it goes to 5, not 0. Any non-zero
    // argument tried here locks, -3 as well as 1.
    for (const auto& c : cases) {
        Run(c.call);
        EXPECT_EQ(me->GetActionState(), c.state) << c.call;
    }
}

TEST_F(PlayerActionsTest, AutoWalkTogglesAndThePetMasterTimerIsReadLive) {
    CMainPlayer* me = data->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    // The starting mode is read, not assumed; two toggles must lead back to it.
    const int32_t before = me->GetAutoMode();
    Run("ToggleAutoWalk()");
    EXPECT_EQ(me->GetAutoMode(), before == kAutoWalk ? kAutoNone : kAutoWalk);
    Run("ToggleAutoWalk()");
    EXPECT_EQ(me->GetAutoMode(), before);
    EXPECT_EQ(Call("GetPetMasterStatus()"), "0");
    me->ServiceTimers().Set(CServiceTimers::kPetButler, 30);
    EXPECT_EQ(Call("GetPetMasterStatus()"), "1");
    me->ServiceTimers().Set(CServiceTimers::kOutfitChange, 30);
    me->ServiceTimers().Set(CServiceTimers::kPetButler, 0);
    EXPECT_EQ(Call("GetPetMasterStatus()"), "0");  // another service's time does not count
}

TEST_F(PlayerActionsTest, RideOutfitAndBigAvatarRequests) {
    // These two requests leave even though no main player exists yet. SetShowBigAvatar does
    // nothing in that case, so the player is created before it runs.
    Run("ExitHorseStat() ChangeWearsOneKey()");
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{43, 9}, {115, 1}}));
    sent.clear();
    ASSERT_NE(data->CreateMainPlayer(-1), nullptr);
    Run("SetShowBigAvatar()");
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{90, 6}}));
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

TEST_F(PlayerActionsTest, TheGeneralQueuesFirstSixEventIdsFromZero) {
    EXPECT_EQ(Call("next(GetMsgType())"), "nil");
    // Hints and messenger lines wait in queues of their own.
    data->PostChatMsg(1307, "", "提示", 0, 0);
    data->PostChatMsg(1274, "某人", "你好", 0, 0);
    // Seven ids for a list that takes six: the last, 1438, must be left out.
    const uint32_t ids[] = {1228, 1234, 1244, 1278, 1281, 1333, 1438};
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
        data->PostChatMsg(ids[i], ("者" + std::to_string(i)).c_str(), "", 0, 0);
    // The entries are counted with pairs because the table starts at index 0, which the length
    // operator would not count.
    Run("t = GetMsgType() n = 0 for _ in pairs(t) do n = n + 1 end");
    EXPECT_EQ(Global("n"), "6");
    EXPECT_EQ(Call("t[0]"), "1228");
    EXPECT_EQ(Call("t[5]"), "1333");
    EXPECT_EQ(Call("t[6]"), "nil");
}

}  // namespace
}  // namespace apitest


namespace apitest {
namespace {

TEST_F(PlayerActionsTest, TheOneKeyOutfitListsEachDressedSlotWithItsBagSlot) {
    std::vector<uint8_t> record;
    // Keeps only request 115 and copies its 41 bytes, so record holds the latest such request
    // after each call.
    SetRequestObserver([&](int id, const uint8_t* r) {
        if (id == 115) record.assign(r, r + 41);
    });
    ASSERT_NE(g_pItemMgr, nullptr);
    g_pItemMgr->CreateContainers();
    CItemContainer* set = g_pItemMgr->GetContainer(40);
    ASSERT_NE(set, nullptr);
    // With nothing dressed the request still goes out at its full 41 bytes, with a count of 0.
    Run("SetChgWearsOneKey()");
    ASSERT_EQ(record.size(), 41u);
    EXPECT_EQ(record[0], 0);  // sub-command 0
    EXPECT_EQ(record[1], 0);  // nothing dressed
    const struct {
        int slot, bagSlot;
    } dressed[] = {{1, 7}, {7, 12}, {10, 3}};
    for (const auto& d : dressed) {
        CItem* item = set->SetAt(d.slot, 1001 + d.slot, kItemBag, 1);
        ASSERT_NE(item, nullptr) << d.slot;
        // The request takes the bag slot from this field, not from the slot the item occupies in
        // the set.
        item->sourceSlot = d.bagSlot;
    }
    Run("SetChgWearsOneKey()");
    EXPECT_EQ(record[1], 3);
    // After the sub-command and the count come three bytes per item: bag slot, dressed slot and 0.
    // Three items fill bytes 2 to 10, so slot 1 from bag slot 7 reads 7, 1, 0, and byte 11 must
    // still be 0.
    const std::vector<uint8_t> entries(record.begin() + 2, record.begin() + 11);
    EXPECT_EQ(entries, (std::vector<uint8_t>{7, 1, 0, 12, 7, 0, 3, 10, 0}));
    EXPECT_EQ(record[11], 0);
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

TEST_F(PlayerActionsTest, PickingUpWithNothingOnTheGroundSaysSo) {
    // Clearing fired in the same script line as the call leaves only the events of this pick-up to
    // look at.
    Run("fired = '' MissionPick()");
    EXPECT_EQ(Global("fired"), "");  // no main player: nothing at all
    CMainPlayer* me = data->CreateMainPlayer(-1);
    ASSERT_NE(me, nullptr);
    me->SetPosition(1000, 1000);
    Run("fired = '' MissionPick()");
    EXPECT_NE(Global("fired").find("没有物品可以拾取"), std::string::npos) << Global("fired");
    // A drop anywhere in view is the nearest one: the player's own pick-up
    // rules take it from there, and the line is not shown.
    auto drop = RefPtr<DropActor>::Adopt(new DropActor(50001, 0));
    // 400 units from the player, who stands at 1000.
    drop->SetPosition(1400, 1000);
    data->actorMgr()->AddActor(drop.get());
    Run("fired = '' MissionPick()");
    EXPECT_EQ(Global("fired").find("没有物品可以拾取"), std::string::npos) << Global("fired");
    data->actorMgr()->DeleteActor(50001);
}

}  // namespace
}  // namespace apitest
