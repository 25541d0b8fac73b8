// The state the handlers fill and the requests read, one record each: every
// case feeds the server's message through its real handler, then calls the
// builder and checks the exact record that leaves.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "net/map_enter.h"
#include "net/requests/item_mod_requests.h"
#include "net/requests/move_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/social_requests.h"
#include "net/requests/storage_requests.h"
#include "net/requests/trade_requests.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/service_msgs.h"
#include "net/world/social_msgs.h"
#include "net/world_requests_net.h"
#include "tests/net/requests/requests_fixture.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/world_requests.h"

namespace reqtest {
namespace {

// Builds on RequestTest by installing the network side of the world's request interface, so calls
// made through Requests() end up in the same builders as direct Cmd calls. The helpers feed server
// messages with zero-filled bodies, so a byte a helper does not set reads as 0.
class SharedState : public RequestTest {
protected:
    void SetUp() override {
        RequestTest::SetUp();
        InstallNetWorldRequests();
    }
    // The reverse of SetUp: the request interface goes while the game data, tables and clock of
    // the base fixture still exist.
    void TearDown() override {
        RemoveNetWorldRequests();
        RequestTest::TearDown();
    }
    // Message 30 operation 0: the service window of a kind opens.
    void OpenService(int kind) {
        // Byte 0 stays zero and is the operation, so just the service kind at byte 1 has to be
        // written.
        std::vector<uint8_t> b(ov_cs::SvrNpcService::kSize, 0);
        b[1] = static_cast<uint8_t>(kind);
        OnNpcServiceMsg(b.data(), static_cast<int>(b.size()));
    }
    // Message 27 operation 0: the team with its members (the first leads).
    void TeamFormed(std::initializer_list<const char*> names) {
        std::vector<uint8_t> b(ov_cs::SvrTeam::kSize, 0);
        int i = 0;
        for (const char* name : names) {
            // Member entries start at byte 46 and are 89 bytes apart. For the second member (i =
            // 1) the name starts at 135, the flag word at 183 and the actor id at 195. A name must
            // stay shorter than 48 bytes, because no terminator is copied and the flag word
            // follows it.
            const size_t e = 46 + 89 * static_cast<size_t>(i);
            std::memcpy(&b[e], name, std::strlen(name));
            b[e + 48] = i == 0 ? 2 : 0;  // the flag word: the first is the leader
            b[e + 60] = static_cast<uint8_t>(i + 1);  // the actor id
            ++i;
        }
        // The member count sits just before the first entry and is known only after the loop.
        b[45] = static_cast<uint8_t>(i);
        OnTeamMsg(b.data(), static_cast<int>(b.size()));
    }
    // Puts an item into a window's container and links it to the bag position it came from. The
    // requests report that linked container and slot, not the window slot, so the source arguments
    // are what reappears in the golden records.
    CItem* Stage(int container, int slot, int id, int count, int sourceContainer, int sourceSlot) {
        CItem* item = g_pItemMgr->GetContainer(container)->SetAt(slot, id, kItemBag, count);
        if (item) item->LinkSource(sourceContainer, sourceSlot);
        return item;
    }
    // A map entry body with nothing set but the map-change flag, enough to run the real map entry
    // handler.
    std::vector<uint8_t> MapChange() {
        std::vector<uint8_t> b(map_enter::kBodySize, 0);
        b[map_enter::kMapChangeOnly] = 1;
        return b;
    }
};

TEST_F(SharedState, TheDialogueTheServerSentNamesTheOptionsARequestMayChoose) {
    ServerDialog(9, {"buy", "#bye"});
    // Options count from zero, so option_1 is "#bye". Its "#" marks it as an ending option, which
    // is why the expected text at byte 5 reads "option_1;end;" and the interaction state drops to
    // 0.
    CmdDialog(0, "option_1");
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 22, "0:09000000 4:01 5:6f7074696f6e5f313b656e643b");
    EXPECT_EQ(data->npcInteract().state, 0);
}

TEST_F(SharedState, WalkingAwayEndsTheDialogueFirst) {
    ServerDialog(9, {"buy"});
    // Two records must leave in this order: the dialogue's end (message 22 with byte 4 zero), then
    // the move itself (message 5). The same call with true as its last argument is a pet's move
    // and must send no dialogue end.
    CmdMove(3, nullptr, false);
    ASSERT_EQ(sent.size(), 2u);
    ExpectRecord(sent[0], 22, "0:09000000 4:00");
    EXPECT_EQ(sent[1].id, 5);
    EXPECT_EQ(data->npcInteract().state, 0);
    // A pet's move leaves the interaction alone.
    ServerDialog(9, {"buy"});
    sent.clear();
    CmdMove(3, nullptr, true);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(data->npcInteract().state, 1);
}

TEST_F(SharedState, TheClientsOwnDialogueGoesThroughTheWorldsSeam) {
    const char* options[2] = {"继续对话", "#清除该NPC"};
    // A dialogue the client opens itself has no server conversation behind it. Choosing its option
    // therefore sends message 108 with the called NPC's id (44 is 2c at byte 7) instead of the
    // dialogue answer 22.
    Requests().ShowLocalNpcDialog(44, "text", options, 2);
    EXPECT_EQ(GetPendingCalledNpcId(), 44);
    CmdDialog(0, "option_1");
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 108, "6:04 7:2c000000");
}

TEST_F(SharedState, StorageRequestsFollowTheStorageTheServerOpened) {
    OpenStorage(9, 2, 1);  // kind 1, two pages
    EXPECT_TRUE(GetServicePanels().storageOpen);
    CmdStorageWithdraw(27, 2, 4);
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 24, "0:03 1:01 2:02 3:04 4:02 802:02");
    // Walking away closes the storage through its request, with the panel's event.
    CmdMove(3, nullptr, false);
    // The list was not cleared after the withdrawal, so that record is still at index 0 and the
    // close request is at index 1, ahead of the last record.
    ASSERT_EQ(sent.size(), 3u);
    ExpectRecord(sent[1], 24, "0:01 1:02");
    EXPECT_FALSE(GetServicePanels().storageOpen);
    // Counts the matching events instead of looking for one, so a close reported twice fails as
    // well.
    int closed = 0;
    for (const auto& d : ui.dispatched) closed += d.id == 1231 && d.a == -1;
    EXPECT_EQ(closed, 1);
    sent.clear();
    CmdStorageWithdraw(27, 2, 4);
    EXPECT_TRUE(sent.empty()) << "no storage is open any more";
}

TEST_F(SharedState, AMapEntryForgetsTheOpenStorageAndAsksForTheTaskListAgain) {
    // The second call sends nothing because the first one is remembered. The fixture resets that
    // memory before a case, and the map entry below must reset it too, or the last request here
    // would stay silent.
    CmdTaskRequireList();
    CmdTaskRequireList();
    ASSERT_EQ(sent.size(), 1u);
    OpenStash(9);
    std::vector<uint8_t> entry = MapChange();
    OnMapEnter(entry.data(), static_cast<int>(entry.size()));
    // Drops whatever the map entry itself may have sent, so the checks below see the close
    // request's result alone.
    sent.clear();
    CmdCloseStorage(false);
    EXPECT_TRUE(sent.empty()) << "the storage did not stay open across the map change";
    CmdTaskRequireList();
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 29, "0:00");
}

TEST_F(SharedState, TheTransportRequestSendsTheDestinationOfTheListReceived) {
    std::vector<uint8_t> b(ov_cs::SvrTransport::kSize, 0);
    b[ov_cs::SvrTransport::npcId] = 12;
    b[ov_cs::SvrTransport::count] = 1;
    // The destination is a little-endian 16-bit value, 0x1234 here, and must come back unchanged
    // as 34 12 at byte 5 of the request.
    b[ov_cs::SvrTransport::entries] = 0x34;
    b[ov_cs::SvrTransport::entries + 1] = 0x12;
    OnTransportList(b.data(), static_cast<int>(b.size()));
    // Index 1 is just past the single entry. The refusal must also keep the list and the
    // interaction, since index 0 is requested next.
    CmdTransportTo(1);
    EXPECT_TRUE(sent.empty()) << "one entry only";
    CmdTransportTo(0);
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 34, "0:0c000000 4:00 5:3412");
    EXPECT_EQ(data->npcInteract().state, 0);
}

TEST_F(SharedState, AStallNamePassedOpensTheStallUnderThatName) {
    // Passing a name already sends one record, so the opening request that follows the server's
    // answer is at index 1. Byte 1 of the answer is the result: 0 accepts the name, and the 1 set
    // later refuses it.
    CmdSetStallName("ab");
    std::vector<uint8_t> b(ov_cs::SvrStall::kSize, 0);
    b[0] = 8;
    OnStallMsg(b.data(), static_cast<int>(b.size()));
    ASSERT_EQ(sent.size(), 2u);
    ExpectRecord(sent[1], 38, "0:03 1:6162");
    // A refused name opens nothing.
    b[1] = 1;
    OnStallMsg(b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(SharedState, TheTeamsListedPlayersAreInvitedOnceTheTeamExists) {
    ASSERT_NE(g_pActorMgr, nullptr);
    Actor* ann = g_pActorMgr->CreateActor(31, kActorPlayer, 141, 0, 0);
    ASSERT_NE(ann, nullptr) << Log();
    ann->SetName("Ann");
    // Of the three names one can be invited: Ann has an actor in view (id 31, 1f in the record),
    // Nobody has none, and the player's own name is skipped. Hence the count of 1 at byte 1.
    const std::string names = std::string("Ann;Nobody;") + me->GetName();
    SetTeamCreateInfo(names.c_str(), "come along");
    CmdTeamCreate("t", 0, "", TeamSetting());
    ASSERT_TRUE(TeamCreateInfo().pending);
    sent.clear();
    TeamFormed({me->GetName()});
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 27, "0:0c 1:01 2:1f000000 22:636f6d6520616c6f6e67");
    EXPECT_FALSE(TeamCreateInfo().pending);
    // The first team message cleared the pending flag, so a later one, such as an update of the
    // members, must not repeat the invitation.
    TeamFormed({me->GetName()});
    EXPECT_EQ(sent.size(), 1u) << "the invitation goes once";
}

TEST_F(SharedState, TheTeamInvitationListKeeps256NamesAndALineOfText) {
    std::string names;
    // Both inputs exceed their limits: 300 names are cut to 256 and 400 characters to 255. Storing
    // the list does not make it pending; in the case above the flag is set once the team creation
    // has been requested.
    for (int i = 0; i < 300; ++i) names += "p" + std::to_string(i) + ";";
    SetTeamCreateInfo(names.c_str(), std::string(400, 'x').c_str());
    EXPECT_EQ(TeamCreateInfo().inviteNames.size(), static_cast<size_t>(kTeamInviteListMax));
    EXPECT_EQ(TeamCreateInfo().inviteText.size(), 255u);
    EXPECT_FALSE(TeamCreateInfo().pending);
}

TEST_F(SharedState, ABasketEntryGoesBackToTheShopListUnlessTheNpcSellsIt) {
    // The interaction's param decides where a removed entry goes. The list starts with 3 and the
    // basket holds 2 of the same item, so a returned entry gives 3 + 2 = 5, while the NPC's own
    // goods leave the list at 3.
    struct Case {
        const char* name;
        int32_t param;
        int32_t listCountAfter;
    } cases[] = {
        {"own goods for sale back", 37, 5},
        {"a stall's goods", 66, 5},
        {"the NPC's goods", 34, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->npcInteract() = NpcInteract{3, 9, c.param};
        Stage(kShopListContainer, 0, 3001, 3, 1, 4);
        Stage(kShopBasketContainer, 0, 3001, 2, 1, 4);
        Stage(kShopBasketContainer, 1, 3002, 1, 1, 5);
        ui.dispatched.clear();
        // A slot number clears that slot alone, so the second entry must survive; -1 empties the
        // whole basket. Neither sends a record, as the basket exists on the client until the deal
        // is made.
        ClearNpcShopBasket(0);
        EXPECT_EQ(g_pItemMgr->GetItem(kShopListContainer, 0)->count, c.listCountAfter);
        EXPECT_EQ(g_pItemMgr->GetItem(kShopBasketContainer, 0), nullptr);
        EXPECT_NE(g_pItemMgr->GetItem(kShopBasketContainer, 1), nullptr);
        ASSERT_FALSE(ui.dispatched.empty());
        EXPECT_EQ(ui.dispatched.back().id, 1124u);
        EXPECT_EQ(ui.dispatched.back().b, 1);
        ClearNpcShopBasket(-1);
        EXPECT_EQ(g_pItemMgr->GetContainer(kShopBasketContainer)->CountFilled(), 0);
        EXPECT_TRUE(sent.empty());
    }
}

TEST_F(SharedState, ItemModificationByTheServiceTheServerOpened) {
    CItemContainer* recipes = g_pItemMgr->GetContainer(kItemModRecipes);
    CItemContainer* materials = g_pItemMgr->GetContainer(kItemModMaterials);
    ASSERT_NE(recipes, nullptr);
    ASSERT_NE(materials, nullptr);
    // The recipe's tools: none first, then 3811 and 3812; the extra value is
    // the first one set.
    uint8_t record[kRecipeRecordSize] = {};
    bytes::StoreLe16(record + recipefield::kTools + 2, 3811);
    bytes::StoreLe16(record + recipefield::kTools + 4, 3812);
    // Puts a recipe into the window; the container takes ownership. The inlay flag selects a
    // different operation byte when the recipe is confirmed.
    auto recipe = [&](int slot, int id, bool inlay, int sourceContainer, int sourceSlot) {
        auto r = std::make_unique<CRecipeItem>(id, record, kRecipeRecordSize, inlay);
        r->LinkSource(sourceContainer, sourceSlot);
        recipes->PutAt(slot, std::move(r));
    };
    // An id of -1 means no record may leave. A null line means the system lines are not checked,
    // not that none may appear.
    struct ModRow {
        const char* name;
        std::function<void()> call;
        int id;
        std::string golden;
        const char* line;
    };
    // Row order matters: the open service window and the recipes carry over from one row to the
    // next. The "combine" row, for instance, uses the window and the recipe set up by the two rows
    // before it.
    const ModRow rows[] = {
        {"outside a service window", [&] { data->npcInteract() = NpcInteract(); CmdItemModConfirm(true, 0, false); }, -1, "", nullptr},
        {"combine without a recipe chosen", [&] { OpenService(0); CmdItemModConfirm(true, -1, false); }, -1, "",
         "请选择一个物品进行合成加工"},
        {"combine without materials", [&] { recipe(0, 3001, false, 0, 0); CmdItemModConfirm(true, 0, false); }, -1, "", nullptr},
        {"combine", [&] { Stage(kItemModMaterials, 0, 3002, 2, 1, 6); Stage(kItemModMaterials, 1, 3003, 1, 2, 0);
                          // Items take 8 bytes: source container, source slot, 32-bit id, 16-bit
                          // count. Thus 0106ba0b00000200 is container 1, slot 6, id 3002 (0x0bba),
                          // count 2. Byte 13 counts the materials, and the final true adds the
                          // tool value 3811 (0x0ee3) at byte 54.
                          CmdItemModConfirm(true, 0, true); }, 30,
         "0:01 5:0000b90b00000100 13:02 14:0106ba0b00000200 22:0200bb0b00000100 54:e30e0000", nullptr},
        {"refine", [&] { OpenService(1); recipe(0, 1001, false, 3, 2); Stage(kItemModMaterials, 0, 3002, 1, 1, 6);
                         CmdItemModConfirm(true, 0, false); }, 30, "0:03 5:0302e90300000100 13:01 14:0106ba0b00000100", nullptr},
        {"refine by an inlay recipe", [&] { recipe(1, 1001, true, 3, 2); Stage(kItemModMaterials, 0, 3002, 1, 1, 6);
                                            // The window is still the refine one from the row
                                            // above; the recipe's inlay flag alone turns the
                                            // operation byte from 3 into 5.
                                            CmdItemModConfirm(true, 1, false); }, 30,
         "0:05 5:0302e90300000100 13:01 14:0106ba0b00000100", nullptr},
        {"cancel", [&] { CmdItemModConfirm(false, 0, false); }, 30, "0:06", nullptr},
        {"inlay without a target", [&] { OpenService(2); recipes->ClearRange(0, recipes->GetCapacity()); CmdItemModConfirm(true, 0, false); },
         -1, "", "请选择一个物品进行镶嵌"},
    };
    for (const ModRow& r : rows) {
        SCOPED_TRACE(r.name);
        sent.clear();
        ui.chat.clear();
        // Materials are emptied before a row runs, so a row stages its own; the recipes are
        // deliberately left in place.
        materials->ClearRange(0, materials->GetCapacity());
        r.call();
        if (r.id < 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            ExpectRecord(sent[0], r.id, r.golden);
        }
        if (r.line) {
            ASSERT_FALSE(ui.chat.empty());
            EXPECT_EQ(ui.chat.back(), r.line);
        }
    }
    // State 5 was set by the service window opened in the last row, and the refused confirmation
    // must not end it.
    EXPECT_EQ(data->npcInteract().state, 5);
}

TEST_F(SharedState, EachGemOfAnInlayGoesOnceIntoTheNextHole) {
    OpenService(2);
    CItemContainer* recipes = g_pItemMgr->GetContainer(kItemModRecipes);
    static const uint8_t kRecord[kRecipeRecordSize] = {};
    // The equipment put into the window.
    auto putTarget = [&] {
        auto target = std::make_unique<CRecipeItem>(1001, kRecord, kRecipeRecordSize, true);
        target->LinkSource(3, 2);
        recipes->PutAt(0, std::move(target));
    };
    putTarget();
    Stage(kItemModMaterials, 0, 3002, 1, 1, 6);
    Stage(kItemModMaterials, 1, 3003, 1, 2, 1);
    // One confirmation sends one message 23 per gem. Bytes 1 and 2 locate the equipment (3, 2),
    // bytes 113 and 114 the gem's source, and byte 225 is the hole, counted from 0.
    CmdItemModConfirm(true, 0, false);
    ASSERT_EQ(sent.size(), 2u);
    ExpectRecord(sent[0], 23, "0:0d 1:03 2:02 113:01 114:06 225:00");
    ExpectRecord(sent[1], 23, "0:0d 1:03 2:02 113:02 114:01 225:01");
    // The first two gems are still in the window, yet only the new one may leave, and it takes
    // hole 2. Both the gems already sent and the next hole are therefore remembered between
    // confirmations.
    Stage(kItemModMaterials, 2, 3004, 1, 1, 9);
    CmdItemModConfirm(true, 0, false);
    ASSERT_EQ(sent.size(), 3u) << "only the gem not sent yet";
    ExpectRecord(sent[2], 23, "0:0d 1:03 2:02 113:01 114:09 225:02");
    // The window opening again starts over: empty, its equipment put again.
    OpenService(2);
    EXPECT_EQ(recipes->GetAt(0), nullptr);
    putTarget();
    // The first gem has the same source (1, 6) as one sent before. All three leaving, for a total
    // of 3 + 3 = 6, shows that reopening the window forgot the gems already sent.
    for (int i = 0; i < 3; ++i) Stage(kItemModMaterials, i, 3002 + i, 1, 1, 6 + i);
    CmdItemModConfirm(true, 0, false);
    EXPECT_EQ(sent.size(), 6u);
}

}  // namespace
}  // namespace reqtest

namespace reqtest {
namespace {

TEST_F(SharedState, AMessengerBuddyAcceptanceCountsOnlyForANameAskedFor) {
    auto accepted = [&](const char* name) {
        std::vector<uint8_t> b(ov_cs::SvrBuddy::kSize, 0);
        b[0] = 6;
        std::memcpy(&b[1], name, std::strlen(name));
        OnBuddyMsg(b.data(), static_cast<int>(b.size()));
    };
    // Nobody asked for this name, so the acceptance is dropped without a line. The request below
    // records "friend" as pending, which makes the same message count.
    accepted("stranger");
    EXPECT_TRUE(SystemLines().empty());
    CmdYxBuddyAdd("friend", "hi");
    accepted("friend");
    // The messenger is not running: the player is told, nobody is added.
    ASSERT_EQ(SystemLines().size(), 1u);
    EXPECT_EQ(SystemLines()[0], "加好友失败，请检查外部Yx是否启动！");
}

}  // namespace
}  // namespace reqtest

namespace reqtest {
namespace {

TEST_F(SharedState, TheShopNpcLeavingViewCancelsTheSale) {
    // State 3 with NPC 9 is a shop interaction. The NPC id in the leave message must match it: 9
    // sends the cancelling record and resets the state, while 8 later leaves both the state and
    // the record count as they were.
    data->npcInteract() = NpcInteract{3, 9, 32};
    std::vector<uint8_t> leave(actor_leave::kBodySize, 0);
    leave[actor_leave::kActorId] = 9;
    OnActorDisappear(leave.data(), static_cast<int>(leave.size()));
    ASSERT_EQ(sent.size(), 1u);
    ExpectRecord(sent[0], 25, "0:09000000 4:00 5:00");
    EXPECT_EQ(data->npcInteract().state, 0);
    // Another NPC leaving changes nothing.
    data->npcInteract() = NpcInteract{3, 9, 32};
    leave[actor_leave::kActorId] = 8;
    OnActorDisappear(leave.data(), static_cast<int>(leave.size()));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(data->npcInteract().state, 3);
}

}  // namespace
}  // namespace reqtest
