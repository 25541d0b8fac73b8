// The item-use modules on a game data over the demo tables: cooldowns,
// auto-supply, the special-use cursor, suits and equip checks, and the
// pending targeted uses, from the player's pick to the request bytes.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/account_data.h"
#include "net/map_enter.h"
#include "net/net_client.h"
#include "net/proto/codec.h"
#include "features/base/feature_modules.h"
#include "features/items/auto_supply.h"
#include "features/items/cooldowns.h"
#include "features/items/item_use_target.h"
#include "features/items/special_use.h"
#include "features/items/suit_tips.h"
#include "features/pets/pet_grow.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/slots/item_use.h"
#include "gameapi/slots/slot_hooks.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/pet_records.h"
#include "features/social/other_player.h"
#include "net/requests/request_writer.h"
#include "net/secu_lock.h"
#include "net/world_requests_net.h"
#include "gameapi/secu_lock_api.h"
#include "net/world/service_msgs.h"
#include "tools/testserver/request_check.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/box_answers.h"
#include "world/input_mgr.h"
#include "world/item/item_attr_layout.h"
#include "world/player/world_input.h"
#include "world/skill/skill_mgr.h"
#include "world/world_modules.h"

namespace itemuse_test {

struct Sent {
    int id;
    std::vector<uint8_t> rec;
    int U8(int at) const { return rec[static_cast<size_t>(at)]; }
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
    int U16(int at) const { return bytes::LoadLe16(rec.data() + at); }
};

class ItemUse : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        WorldMsgTest::SetUp();
        cool = new ItemCoolDowns();
        supply = new AutoItemMgr();
        special = new ItemSpecialUse();
        suits = new SuitTips();
        target = new ItemUseTarget();
        for (FeatureModule* m : std::initializer_list<FeatureModule*>{cool, supply, special, suits, target})
            hub.Add(std::unique_ptr<FeatureModule>(m));
        AddModules();
        hub.Install();
        ASSERT_NE(data_->scriptHost(), nullptr);
        hub.RegisterAll(*data_->scriptHost());
        ReloadCoolDownTable();
        SetRequestObserver([this](int id, const uint8_t* r) {
            const int size = std::max(256, ClientMessageMeta(id) ? ClientMessageMeta(id).RecordSize() : 0);
            sent.push_back({id, std::vector<uint8_t>(r, r + size)});
        });
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        ClearCoolDowns();
        hub.Uninstall();
        ClearBoxAnswers();
        WorldMsgTest::TearDown();
    }
    // Further modules a case's fixture needs, added before the hub installs.
    virtual void AddModules() {}
    CItem* Put(int container, int slot, int id, int count = 1) { return C(container).SetAt(slot, id, kItemBag, count); }
    // Answers the open box as the script's MsgBoxReturn does.
    void Answer(bool yes) { data_->OnMessageBoxAnswer(yes ? 1 : 0); }
    // Opens the box of a row asking about the item at a place.
    void AskAbout(int code, int sub, int container, int slot, int itemId) {
        BoxContext box;
        box.place = {container, slot};
        box.itemId = itemId;
        data_->ShowMessageBox(code, "?", sub, box);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const auto& l : events.lines) out.push_back(l.text);
        return out;
    }

    FeatureModules hub;
    ItemCoolDowns* cool = nullptr;
    AutoItemMgr* supply = nullptr;
    ItemSpecialUse* special = nullptr;
    SuitTips* suits = nullptr;
    ItemUseTarget* target = nullptr;
    std::vector<Sent> sent;
};

// Yes to the bind-on-equip question repeats the equip: whatever refuses
// the equip by then refuses it still, and only an unhindered yes wears.
TEST_F(ItemUse, BindAnswerRepeatsTheEquipRefusals) {
    // The server's stance for the player (message 17: 2 sits, 0 stands).
    auto stance = [&](int code) {
        worldmsg::Body b(actor_state::kBodySize);
        b.I32(actor_state::kActorId, me->GetId()).U16(actor_state::kCode, code);
        Send(17, b);
    };
    struct Case {
        const char* what;
        std::function<void()> hinder;
        const char* line;  // the refusal shown, "" none
        size_t wears;
    } cases[] = {
        {"staged in an offer", [&] { C(3).AddReserved(4, 1); }, "", 0},
        {"weapon cooldown", [] { StartCoolDown(2863); }, "法宝技能冷却中，无法更换此装备", 0},
        {"sitting", [&] { stance(2); }, "坐下状态不能换服装", 0},
        {"unhindered", [] {}, "", 1},
    };
    for (const Case& c : cases) {
        ReloadCoolDownTable();
        stance(0);
        C(3).ClearReserved();
        C(3).RemoveAt(4);
        bytes::StoreLe16(Put(3, 4, 2863)->MutableAttribs() + itemattr::kDurability, 10);
        c.hinder();
        events.lines.clear();
        sent.clear();
        EXPECT_EQ(CheckEquipRequirements(4, 9), 1) << c.what;  // asked first
        Answer(true);
        const size_t wears = std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.id == 23 && s.U8(0) == 3; });
        EXPECT_EQ(wears, c.wears) << c.what;
        if (*c.line) EXPECT_TRUE(events.HasLine(c.line)) << c.what;
        else EXPECT_TRUE(Lines().empty()) << c.what << ": " << Lines().back();
    }
    C(3).ClearReserved();
}

// ---- cooldowns ---------------------------------------------------------------

TEST_F(ItemUse, PotionsOfOneGroupShareOneCooldown) {
    ASSERT_TRUE(HasCoolDownGroup(3001));
    StartCoolDown(3002);  // 10 s, group 1
    EXPECT_TRUE(IsCoolingDown(3001));
    EXPECT_EQ(FindCoolDown(3001)->total, 10000);
    // An id without a group is its own.
    EXPECT_FALSE(HasCoolDownGroup(777));
    StartCoolDown(777);  // no time: over at once, gone 500 ms later
    EXPECT_FALSE(IsCoolingDown(777));
    ASSERT_NE(FindCoolDown(777), nullptr);
    TickCoolDowns(499);
    ASSERT_NE(FindCoolDown(777), nullptr);
    TickCoolDowns(1);
    EXPECT_EQ(FindCoolDown(777), nullptr);
    // The entry of group 1 stays through the flash, not cooling down then.
    TickCoolDowns(9500);
    EXPECT_FALSE(IsCoolingDown(3001));
    EXPECT_NE(FindCoolDown(3001), nullptr);
    TickCoolDowns(500);
    EXPECT_EQ(FindCoolDown(3001), nullptr);
}

TEST_F(ItemUse, RemainingTimesWithoutASkillRecord) {
    struct Case {
        int remaining, total, elapsed;
    } cases[] = {{4000, 4000, 0}, {0, 20, 0}, {1500, 1500, 0}};
    for (const Case& c : cases) {
        SetCoolDownRemaining(888, c.remaining);
        ASSERT_NE(FindCoolDown(888), nullptr);
        EXPECT_EQ(FindCoolDown(888)->total, c.total) << c.remaining;
        EXPECT_EQ(FindCoolDown(888)->elapsed, c.elapsed) << c.remaining;
    }
}

// A skill's remaining time counts from its own cooldown: the clock shows
// how much of it has passed; a fresh one is padded by 20 ms.
TEST_F(ItemUse, RemainingTimesOfASkillCountFromItsCooldown) {
    ASSERT_NE(g_pSkillMgr, nullptr);
    g_pSkillMgr->ResetSkills(1);
    CSkill* skill = g_pSkillMgr->FindSkill(10002);
    ASSERT_NE(skill, nullptr);
    skill->s.cooldownMs = 3000;
    struct Case {
        int remaining, total, elapsed;
    } cases[] = {{1000, 3000, 2000}, {3000, 3020, 0}, {4000, 4000, 0}, {0, 3000, 3000}};
    for (const Case& c : cases) {
        SetCoolDownRemaining(10002, c.remaining);
        ASSERT_NE(FindCoolDown(10002), nullptr);
        EXPECT_EQ(FindCoolDown(10002)->total, c.total) << c.remaining;
        EXPECT_EQ(FindCoolDown(10002)->elapsed, c.elapsed) << c.remaining;
    }
    EXPECT_TRUE(IsCoolingDown(10002) == false);
    SetCoolDownRemaining(10002, 1000);
    EXPECT_TRUE(IsCoolingDown(10002));
    // A skill without a cooldown of its own takes the time as it comes.
    skill->s.cooldownMs = 0;
    SetCoolDownRemaining(10002, 1000);
    EXPECT_EQ(FindCoolDown(10002)->total, 1000);
    EXPECT_EQ(FindCoolDown(10002)->elapsed, 0);
}

TEST_F(ItemUse, ClockFramesAndLongCooldowns) {
    struct Case {
        int total, elapsed, frame;
    } cases[] = {{1000, 0, 0}, {1000, 500, 18}, {1000, 999, 35}, {3600000, 1800000, 18},
                 // 20 hours: elapsed × 36 passes int32.
                 {72000000, 71000000, 35}, {72000000, 60000000, 30}};
    for (const Case& c : cases) EXPECT_EQ(CoolDownFrame({c.total, c.elapsed}), c.frame) << c.total << "/" << c.elapsed;
}

TEST_F(ItemUse, ServerResetAndArenaClearReachTheCooldowns) {
    StartCoolDown(3001);
    GameEventSink plain;  // the world's default answer of ClearCoolDown
    plain.ClearCoolDown(3002);
    EXPECT_FALSE(IsCoolingDown(3001));
    StartCoolDown(3001);
    hub.ClearCoolDowns();  // what the arena calls
    EXPECT_FALSE(IsCoolingDown(3001));
    // World entry reloads and forgets running cooldowns.
    StartCoolDown(3001);
    hub.OnEnterWorld();
    EXPECT_EQ(FindCoolDown(3001), nullptr);
}

// A first map entry starts the character afresh, then its record's
// cooldowns (remaining tenths of a second) run: a potion of the group is
// still cooling down after the entry; one running before it is forgotten.
TEST_F(ItemUse, TheMapEntrysCooldownsOutliveTheEntry) {
    StartCoolDown(777);
    std::vector<uint8_t> body(map_enter::kBodySize);
    std::memcpy(body.data() + map_enter::kName, "Hero", 4);
    std::memcpy(body.data() + map_enter::kTemplate, "A141", 4);
    body[map_enter::kCoolDownCount] = 1;
    bytes::StoreLe16(body.data() + map_enter::kCoolDowns, 3002);
    bytes::StoreLe16(body.data() + map_enter::kCoolDowns + 2, 45);
    OnMapEnter(body.data(), static_cast<int>(body.size()));
    ASSERT_NE(data_->mainPlayer(), nullptr);
    EXPECT_TRUE(IsCoolingDown(3001));
    ASSERT_NE(FindCoolDown(3002), nullptr);
    EXPECT_EQ(FindCoolDown(3002)->total, 4500);
    EXPECT_EQ(FindCoolDown(777), nullptr);
    TickCoolDowns(4499);
    EXPECT_TRUE(IsCoolingDown(3002));
    TickCoolDowns(1);
    EXPECT_FALSE(IsCoolingDown(3002));
}

// ---- auto-supply -------------------------------------------------------------

class AutoSupply : public ItemUse {
protected:
    void SetUp() override {
        ItemUse::SetUp();
        data_->OnEnterWorld("Hero");
        role = GetAccountData()->GetRoleRecord();
        ASSERT_NE(role, nullptr);
        me->Attrib().SetValue(42, 20);
        me->SetLifeState(1);
    }
    void Choose(int hp1, int p1, int hp2, int p2) {
        using namespace autosupply;
        role->SetSetting(kEnabled, 1);
        role->SetSetting(kHpItem1, hp1);
        role->SetSetting(kHpPercent1, p1);
        role->SetSetting(kHpItem2, hp2);
        role->SetSetting(kHpPercent2, p2);
        supply->Reload(20, false);
    }
    void Hp(int hp, int max) {
        me->Attrib().SetValue(33, hp);
        me->Attrib().SetValue(34, max);
    }
    RoleRecord* role = nullptr;
    uint32_t now = 100000;
};

TEST_F(AutoSupply, TheLowestReachedThresholdDrinksItsPotion) {
    Put(1, 4, 3001, 5);  // A
    Put(1, 6, 3002, 5);  // B
    Choose(3001, 20, 3002, 40);
    struct Case {
        int hp, slot;  // slot -1: nothing
    } cases[] = {{30, 6}, {15, 4}, {41, -1}, {40, 6}};
    for (const Case& c : cases) {
        ClearCoolDowns();
        sent.clear();
        Hp(c.hp, 100);
        supply->Update(now += 1000);
        if (c.slot < 0) {
            EXPECT_TRUE(sent.empty()) << c.hp;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.hp;
        EXPECT_EQ(sent[0].id, 23);
        EXPECT_EQ(sent[0].U8(0), 2);
        EXPECT_EQ(sent[0].U8(2), c.slot);
        EXPECT_EQ(sent[0].I32(3), 7);
    }
}

TEST_F(AutoSupply, ACoolingPotionEndsThePassAndOneCheckASecond) {
    Put(1, 4, 3001, 5);
    Put(1, 6, 3002, 5);
    Choose(3001, 20, 3002, 40);
    Hp(15, 100);
    supply->Update(now += 1000);
    ASSERT_EQ(sent.size(), 1u);  // A, and its group cools down
    supply->Update(now + 999);  // the same second: nothing
    supply->Update(now += 1000);  // A cools down: B is not tried
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AutoSupply, HugeHpValuesAndUsedUpNotices) {
    Choose(3001, 40, 0, 40);
    // HP × 100 passes int32: still 25 %.
    Hp(500000000, 2000000000);
    supply->Update(now += 1000);
    EXPECT_TRUE(sent.empty());  // none in the bag
    EXPECT_EQ(Lines(), (std::vector<std::string>{"你所选择的道具小还丹已经使用完了, 请尽快补充."}));
    supply->Update(now += 1000);  // within 10 s: no second notice
    EXPECT_EQ(Lines().size(), 1u);
    Put(1, 0, 3001, 1);
    supply->Update(now += 1000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].U8(2), 0);
}

TEST_F(AutoSupply, StoredChoicesAreCorrectedAndTheListsOffered) {
    using namespace autosupply;
    role->SetSetting(kHpItem1, 3001);
    role->SetSetting(kHpPercent1, 50);
    role->SetSetting(kHpItem2, 3003);  // an SP item
    role->SetSetting(kSpItem1, 3003);
    data_->scriptHost()->DoString("LoadAutoItemAccount()");
    EXPECT_EQ(role->GetSetting(kHpPercent1), 40);
    EXPECT_EQ(role->GetSetting(kHpItem2), 0);
    EXPECT_EQ(role->GetSetting(kSpItem1), 3003);
    EXPECT_EQ(supply->ListRows(3, "30"), (std::vector<std::string>{"40%", "20%"}));
    // Level 20 offers both HP potions; the second is grey when not in the bag.
    Put(1, 0, 3001, 1);
    EXPECT_EQ(supply->ListRows(1, ""), (std::vector<std::string>{"/C00小还丹", "/C18大还丹"}));
    EXPECT_TRUE(supply->ListRows(9, "").empty());
    lua_State* L = data_->scriptHost()->GetLuaState();
    ASSERT_EQ(data_->scriptHost()->DoString("__t, __n = GetAutoItemListItem(5)"), 0);
    lua_getglobal(L, "__n");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    // Level 5: only the level-1 potion.
    supply->Reload(5, true);
    EXPECT_EQ(supply->GetHpCandidateCount(), 1);
}

TEST_F(AutoSupply, NothingWithoutARoleOrWhenDisabled) {
    Put(1, 4, 3001, 5);
    Choose(3001, 40, 0, 40);
    role->SetSetting(autosupply::kEnabled, 0);
    Hp(10, 100);
    supply->Update(now += 1000);
    EXPECT_TRUE(sent.empty());
}

// ---- special use ---------------------------------------------------------------

TEST_F(ItemUse, FunctionListsEndAtTheirFirstZero) {
    Put(1, 0, 3612);
    Put(1, 1, 3613);
    Put(1, 2, 3610);
    EXPECT_EQ(special->FunctionAt(1, 0), kSpecialRepair);
    EXPECT_EQ(special->FunctionAt(1, 1), 0);
    Put(5, 2, 3610);  // worn equipment is no bag
    special->Begin(5, 2);
    EXPECT_EQ(special->mode(), 0);
}

TEST_F(ItemUse, RepairAsksAndSendsBothItemsPlaces) {
    Put(1, 2, 3610);
    CItem* sword = Put(3, 5, 1002);
    special->Begin(1, 2);
    ASSERT_TRUE(special->IsPickingTarget());
    special->ChooseTarget(1, 2);  // not equipment
    EXPECT_EQ(Lines().back(), "只能用于恢复装备的耐久度！");
    EXPECT_TRUE(special->IsPickingTarget());
    special->ChooseTarget(3, 5);
    Answer(true);
    ASSERT_EQ(sent.size(), 1u);
    const Sent& s = sent[0];
    EXPECT_EQ(s.id, 30);
    EXPECT_EQ(s.U8(0), 19);
    EXPECT_EQ(s.I32(1), 0);
    EXPECT_EQ(s.U8(6), 5);
    EXPECT_EQ(s.I32(7), sword->id);
    EXPECT_EQ(s.U16(11), 1);
    EXPECT_EQ(s.U8(13), 1);
    EXPECT_EQ(s.U8(15), 2);
    EXPECT_EQ(s.I32(16), 3610);
    EXPECT_EQ(s.U16(20), 1);
    EXPECT_EQ(special->mode(), 0);
}

TEST_F(ItemUse, UnbindNeedsABoundEquipmentAndAStaleAnswerSendsNothing) {
    Put(1, 3, 3611);
    CItem* sword = Put(3, 5, 1002);
    special->Begin(1, 3);
    special->ChooseTarget(3, 5);
    EXPECT_EQ(Lines().back(), "只能用于绑定的装备！");
    bytes::StoreLe16(sword->MutableAttribs() + itemattr::kStateWord, itemattr::kStateBound);
    special->ChooseTarget(3, 5);
    Put(1, 3, 3001);  // message 23 replaced the unbinding item
    Answer(true);
    EXPECT_TRUE(sent.empty());
    // After a reset a confirm sends nothing either.
    special->Begin(1, 3);
    special->Reset();
    special->Confirm();
    EXPECT_TRUE(sent.empty());
}

TEST_F(ItemUse, UnbindSendsSub20AndARightPressLeavesTheCursor) {
    Put(1, 3, 3611);
    CItem* sword = Put(3, 5, 1002);
    bytes::StoreLe16(sword->MutableAttribs() + itemattr::kStateWord, itemattr::kStateBound);
    special->Begin(1, 3);
    EXPECT_TRUE(hub.DrawSpecialUseCursor(10, 10));
    special->ChooseTarget(3, 5);
    Answer(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].U8(0), 20);
    special->Begin(1, 3);
    EXPECT_TRUE(hub.OnRightPress());
    EXPECT_FALSE(hub.DrawSpecialUseCursor(10, 10));
    EXPECT_FALSE(hub.OnRightPress());
}

// A box whose item moved before the answer is answered "no" for its owner:
// the repair cursor goes and slot clicks pick nothing more, the pending
// equipment and wardrobe uses end. Nothing is sent.
TEST_F(ItemUse, ABoxDroppedForAMovedItemEndsWhatItsOwnerBegan) {
    Put(1, 2, 3610);
    Put(3, 5, 1002);
    special->Begin(1, 2);
    special->ChooseTarget(3, 5);
    Put(3, 5, 1010);  // message 23 put another piece where the sword was
    Answer(true);
    EXPECT_EQ(special->mode(), 0);
    EXPECT_FALSE(hub.DrawSpecialUseCursor(10, 10));
    EXPECT_FALSE(special->IsPickingTarget());

    Put(1, 4, 10141);
    Put(3, 2, 2001);
    target->BeginEquipUse(1, 4, 10141);
    AskAbout(129, 0, 3, 2, 2001);
    Put(3, 2, 2002);
    Answer(true);
    EXPECT_FALSE(target->IsEquipUsePending());

    Put(1, 1, 13580);
    Put(45, 0, 2002);
    target->BeginWardrobeUse(1, 1, 13580);
    AskAbout(2, 19, 45, 0, 2002);
    C(45).RemoveAt(0);
    Answer(true);
    EXPECT_FALSE(target->IsWardrobeItemPending());
    EXPECT_TRUE(sent.empty());
}

// Leaving the world with the cursor on: the pick ends, so the log-in and
// character pages draw the plain cursor and a later answer sends nothing.
TEST_F(ItemUse, LeavingTheWorldEndsThePick) {
    Put(1, 3, 3611);
    Put(3, 5, 1002);
    special->Begin(1, 3);
    ASSERT_TRUE(hub.DrawSpecialUseCursor(10, 10));
    hub.OnReturnToLogin();
    EXPECT_FALSE(hub.DrawSpecialUseCursor(10, 10));
    EXPECT_FALSE(special->IsPickingTarget());
    special->Confirm();
    EXPECT_TRUE(sent.empty());
}

// ---- suits and equip checks ---------------------------------------------------------

TEST_F(ItemUse, SuitListsWornPiecesAndReachedAttributes) {
    me->SetGender(1);
    Put(5, 1, 2001);
    CItem* cloth = Put(5, 7, 2002);
    const std::string text = BuildSuitTooltip(5, *cloth);
    EXPECT_EQ(text.rfind("\n/C23青铜套装(2/3)/C00\n  /C10皮帽/C00\n  /C10布衣/C00\n  /C09皮靴/C00", 0), 0u) << text;
    // Two pieces reach the first card (6001) only: one attribute line.
    const size_t head = text.find("/C12\n/C23套装属性：\n  ");
    ASSERT_NE(head, std::string::npos) << text;
    std::string card;
    WriteCardAttribs(card, g_pItemMgr->FindCardDesc(6001));
    EXPECT_EQ(text.substr(head + std::strlen("/C12\n/C23套装属性：\n  ")), card);
    // All three worn: both cards.
    Put(5, 8, 2004);
    std::string both;
    WriteCardAttribs(both, g_pItemMgr->FindCardDesc(6002));
    EXPECT_NE(BuildSuitTooltip(5, *cloth).find("  " + card + "  " + both), std::string::npos);
    C(5).RemoveAt(8);
    // The bag item alone: itself worn, no attribute lines.
    CItem* loose = Put(3, 0, 2004);
    EXPECT_EQ(BuildSuitTooltip(3, *loose), "\n/C23青铜套装(1/3)/C00\n  /C09皮帽/C00\n  /C09布衣/C00\n  /C10皮靴/C00");
    EXPECT_EQ(BuildSuitTooltip(59, *loose), "");
    EXPECT_EQ(BuildSuitTooltip(3, *Put(3, 1, 1002)), "");  // no suit
}

TEST_F(ItemUse, QualityColoursAndGenderCodes) {
    CItem* item = Put(3, 0, 1002);
    const int colours[10] = {12, 13, 14, 15, 16, 17, 28, 5, 12, 12};
    for (int q = 0; q < 10; ++q) {
        item->MutableAttribs()[itemattr::kQuality] = static_cast<uint8_t>(q == 9 ? -3 : q);
        char want[8];
        std::snprintf(want, sizeof want, "/C%.2d", colours[q]);
        EXPECT_EQ(GetItemQualityColorText(*item), want) << q;
    }
    EXPECT_EQ(SuitGenderCode(1), 1);
    EXPECT_EQ(SuitGenderCode(0), 2);
    EXPECT_EQ(SuitGenderCode(2), 2);
}

// A piece of the other gender is left out by the gender of whoever wears the
// suit: for another player's equipment (container 6) that player's, mapped
// like the own one (1 man, anything else woman), and woman while out of sight.
TEST_F(ItemUse, ViewedEquipmentListsPiecesByTheViewedPlayersGender) {
    OtherPlayerView view;
    me->SetGender(1);
    Actor* ann = g_pActorMgr->CreateActor(601, kActorPlayer, 141, 0, 0);
    ASSERT_NE(ann, nullptr);
    ann->SetName("Ann");
    view.SetOtherPlayerName("Ann");
    CItem* hat = Put(6, 1, 2001);
    struct Case {
        int gender;
        const char* listed;
        const char* left;
    } cases[] = {{0, "/C09绸衣", "布衣"}, {1, "/C09布衣", "绸衣"}, {2, "/C09绸衣", "布衣"}};
    for (const Case& c : cases) {
        ann->SetGender(c.gender);
        std::string text;
        hub.BuildSuitTooltip(*hat, text);
        EXPECT_NE(text.find(c.listed), std::string::npos) << c.gender << text;
        EXPECT_EQ(text.find(c.left), std::string::npos) << c.gender << text;
    }
    // The own equipment keeps the own gender (a man: the cloth).
    CItem* own = Put(5, 1, 2001);
    std::string text;
    hub.BuildSuitTooltip(*own, text);
    EXPECT_NE(text.find("/C09布衣"), std::string::npos) << text;
    g_pActorMgr->RemoveActor(601);
    hub.BuildSuitTooltip(*hat, text);
    EXPECT_NE(text.find("/C09绸衣"), std::string::npos) << text;
}

TEST_F(ItemUse, BoundBindOnEquipItemsStayNearThePlayer) {
    CItem* item = Put(3, 0, 1002);
    EXPECT_TRUE(CanMoveBoundItem(*item, 8));  // not bound
    bytes::StoreLe16(item->MutableAttribs() + itemattr::kStateWord, itemattr::kStateBound);
    EXPECT_TRUE(CanMoveBoundItem(*item, 8));  // bound, but not bind-on-equip
}

// A pet card waiting for its answer belongs to the world being left.
TEST_F(ItemUse, LeavingTheWorldForgetsAPendingPetCard) {
    Put(1, 2, 10760, 3);
    Put(24, 0, kPetItemId)->MutableAttribs()[petrec::kAwakening] = 1;
    g_pItemMgr->SelectPet(0);
    me->SetPetActor(30500);
    UseSlotItem(1, 2);
    ASSERT_EQ(PendingPetCard(), 10760);
    data_->OnLeaveWorld();
    EXPECT_EQ(PendingPetCard(), 0);
}

// ---- targeted uses ---------------------------------------------------------------

TEST_F(ItemUse, SoulRowsComeFromOneMemberTable) {
    struct Row {
        SoulItemKind part;
        int position, compose, sub, tooltip;
    } rows[] = {{SoulItemKind::FaceSoul, 1, 42645, 29, 3},   {SoulItemKind::CapSoul, 2, 25095, 30, 4},
                {SoulItemKind::NeckRing, 3, 14912, 28, 2},   {SoulItemKind::GloveSoul, 6, 42012, 25, 1},
                {SoulItemKind::ClothSoul, 8, 42984, 27, 6},  {SoulItemKind::ShoeRing, 9, 14924, 22, 0},
                {SoulItemKind::WingSoul, 10, 42656, 26, 5}};
    for (const Row& r : rows) {
        EXPECT_EQ(SoulMember(r.part).kind, r.part);
        EXPECT_EQ(SoulMember(r.part).position, r.position);
        EXPECT_EQ(SoulMember(r.part).composeItem, r.compose);
        EXPECT_EQ(SoulMember(r.part).boxSub, r.sub);
        EXPECT_EQ(SoulMember(r.part).tooltipPart, r.tooltip);
        target->BeginSoulItemUse(r.part, 3, 0, r.compose);
        EXPECT_TRUE(target->IsSoulComposeItem(r.part));
        target->BeginSoulItemUse(r.part, 3, 0, 1);
        EXPECT_TRUE(target->IsSoulItemPending(r.part));
        target->CancelSoulItemUse(r.part);
        EXPECT_FALSE(target->IsSoulItemPending(r.part));
    }
    target->BeginFaceSoulItemUse(3, 0, 42645);
    EXPECT_TRUE(target->IsFaceSoulComposeItem());
    EXPECT_EQ(hub.SoulItemUsesPending(), 1);
}

TEST_F(ItemUse, EquipTargetChecks) {
    CItem* sword = Put(3, 1, 1002);
    CItem* cap = Put(3, 2, 2001);
    CItem* pill = Put(3, 3, 3001);
    CItem* worn = Put(5, 3, 1005);
    auto holy = [](CItem* i, int v) { bytes::StoreLe32(i->MutableAttribs() + itemattr::kHolyFire, uint32_t(v)); };
    auto cloak = [](CItem* i, int v) { bytes::StoreLe32(i->MutableAttribs() + itemattr::kMagicCloak, uint32_t(v)); };
    struct Case {
        int32_t tool;
        CItem* item;
        int container;
        bool ok;
        const char* line;  // "" none
    };
    // Tool 10137: holy fire or a cloak, in the bag.
    holy(sword, 5);
    target->BeginEquipUse(1, 0, 10137);
    Case inlaid[] = {{10137, sword, 3, true, ""},
                     {10137, worn, 5, false, "该道具只能对镶有圣火元素或魔法斗篷的武器或装备使用"},
                     {10137, pill, 3, false, "该道具只能对镶有圣火元素或魔法斗篷的武器或装备使用"}};
    for (const Case& c : inlaid) {
        events.lines.clear();
        EXPECT_EQ(target->CheckEquipUseTarget(c.item, c.container), c.ok) << c.line;
        EXPECT_EQ(Lines().empty() ? std::string() : Lines().back(), c.line);
    }
    holy(worn, 1);
    events.lines.clear();
    EXPECT_FALSE(target->CheckEquipUseTarget(worn, 5));
    EXPECT_EQ(Lines().back(), "请将物品放入背包后再使用");
    target->CancelEquipUse();
    // Tool 12581: only a cloak.
    target->BeginEquipUse(1, 0, 12581);
    EXPECT_TRUE(target->IsInlaidEquipItemPending());
    events.lines.clear();
    EXPECT_FALSE(target->CheckEquipUseTarget(sword, 3));
    EXPECT_EQ(Lines().back(), "该道具只能对镶有武器外形魔法斗篷的武器使用");
    cloak(cap, 3);
    EXPECT_TRUE(target->CheckEquipUseTarget(cap, 3));
    target->CancelEquipUse();
    // Plain use: the two-hole item refuses a cloaked target without a line.
    target->BeginEquipUse(1, 0, 10140);
    events.lines.clear();
    EXPECT_FALSE(target->CheckEquipUseTarget(cap, 3));
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(target->CheckEquipUseTarget(sword, 3));
    target->CancelEquipUse();
    // Plain use: equipment without holy fire; otherwise only a weapon-look cloak.
    target->BeginEquipUse(1, 0, 10141);
    EXPECT_TRUE(target->CheckEquipUseTarget(cap, 3));
    EXPECT_TRUE(target->CheckEquipUseTarget(pill, 3));
    target->CancelEquipUse();
    target->BeginEquipUse(1, 0, 10142);
    events.lines.clear();
    EXPECT_FALSE(target->CheckEquipUseTarget(pill, 3));
    EXPECT_EQ(Lines().back(), "该道具只能对未镶有魔法斗篷的装备使用");
    EXPECT_FALSE(target->CheckEquipUseTarget(nullptr, 3));
    target->CancelEquipUse();
    EXPECT_TRUE(target->CheckEquipUseTarget(pill, 3));  // nothing pending
}

TEST_F(ItemUse, EquipBoxSendsTheUseOrNothingWhenTheItemMoved) {
    Put(1, 4, 10141);
    CItem* cap = Put(3, 2, 2001);
    target->BeginEquipUse(1, 4, 10141);
    BoxContext box;
    box.place = {3, 2};
    box.itemId = cap->id;
    data_->ShowMessageBox(129, "您是否确认为该装备进行变装操作?", 0, box);
    Answer(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 108);
    EXPECT_EQ(sent[0].I32(2), 10141);
    EXPECT_EQ(sent[0].U8(6), 5);
    EXPECT_EQ(sent[0].U8(8), 2);
    EXPECT_EQ(sent[0].I32(9), 2001);
    EXPECT_FALSE(target->IsEquipUsePending());
    // Begun again; message 23 puts another item where the tool was.
    target->BeginEquipUse(1, 4, 10141);
    Put(1, 4, 3001);
    data_->ShowMessageBox(129, "?", 0, box);
    Answer(true);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(target->IsEquipUsePending());
}

TEST_F(ItemUse, TransportRowsAndCalledNpcs) {
    Put(1, 0, 3600);
    Put(1, 1, 3601);
    target->BeginTransportListUse(1, 0, 3600);
    EXPECT_EQ(target->CountTransportDestinations(3600), 3);
    EXPECT_STREQ(target->GetTransportDestinationName(0), "长安城");
    EXPECT_EQ(target->GetTransportDestinationName(3), nullptr);
    EXPECT_TRUE(hub.SendTranPkg(0));
    EXPECT_FALSE(hub.SendTranPkg(1));  // destination -1
    EXPECT_FALSE(hub.SendTranPkg(3));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 108);
    EXPECT_EQ(sent[0].U8(1), 0);
    EXPECT_EQ(sent[0].I32(2), 3600);
    EXPECT_EQ(sent[0].U8(6), 0);
    EXPECT_EQ(sent[0].I32(7), 101);
    target->BeginCallNpcUse(1, 1, 3601);
    EXPECT_EQ(target->GetCallNpcCount(), 2);
    EXPECT_EQ(target->GetCallNpcRecord(-1), target->GetCallNpcRecord(0));
    EXPECT_TRUE(hub.SendCallNpcPkg(1));
    EXPECT_EQ(sent.back().U8(6), 3);
    EXPECT_EQ(sent.back().I32(7), 2);
    EXPECT_EQ(sent.back().I32(11), 5002);
    target->BeginTransportTextUse(2, 1, 0, 3600);
    EXPECT_TRUE(hub.SendTranInfoPkg("东门"));
    EXPECT_EQ(sent.back().U8(6), 1);
    EXPECT_EQ(sent.back().U8(7), 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(sent.back().rec.data() + 8), "东门");
}

// The NPC-call list and the pending scroll's destinations as the list rows
// hook 17 draws: nothing past the table, nothing before a scroll is used.
TEST_F(ItemUse, CalledNpcsAndDestinationsAreListRows) {
    ListRow row;
    ASSERT_TRUE(hub.GetListRow(169, 0, row));
    EXPECT_STREQ(row.text[0], "铁匠");
    ASSERT_TRUE(hub.GetListRow(169, 1, row));
    EXPECT_STREQ(row.text[0], "药师");
    EXPECT_FALSE(hub.GetListRow(169, 2, row));
    EXPECT_FALSE(hub.GetListRow(169, -1, row));
    EXPECT_FALSE(hub.GetListRow(170, 0, row));
    Put(1, 4, 3600);
    target->BeginTransportListUse(1, 4, 3600);
    ASSERT_TRUE(hub.GetListRow(170, 1, row));
    EXPECT_STREQ(row.text[0], "暂未开放");
    EXPECT_FALSE(hub.GetListRow(170, 3, row));
}

TEST_F(ItemUse, ActorUsesNeedTheRightKindAndTheSameItem) {
    Actor* wolf = g_pActorMgr->CreateActor(501, kActorMonster, 2002, 0, 0);
    Actor* npc = g_pActorMgr->CreateActor(502, kActorNpc, 1, 0, 0);
    auto* ann = static_cast<PlayerActor*>(g_pActorMgr->CreateActor(503, kActorPlayer, 141, 0, 0));
    ASSERT_TRUE(wolf && npc && ann);
    Put(1, 7, 3001, 3);
    target->BeginActorUse(1, 7, true);
    EXPECT_TRUE(hub.ItemUsePending());
    target->UseOnActor(502);
    EXPECT_EQ(Lines().back(), "请双击选择怪物使用该道具");
    EXPECT_TRUE(hub.OnDoubleClickActor(501));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 23);
    EXPECT_EQ(sent[0].U8(0), 2);
    EXPECT_EQ(sent[0].U8(2), 7);
    EXPECT_EQ(sent[0].I32(3), 501);
    EXPECT_TRUE(IsCoolingDown(3001));
    EXPECT_FALSE(hub.ItemUsePending());
    // A player-only item on a rider of a shared mount.
    Put(1, 8, 14971);
    target->BeginActorUse(1, 8, false);
    ann->AddRider(504, 1);
    target->UseOnActor(503);
    EXPECT_EQ(Lines().back(), "该道具不能对多人骑乘状态的玩家使用");
    ann->ClearRiders();
    Put(1, 8, 3002);  // replaced before the pick
    target->UseOnActor(503);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(target->IsActorUsePending());
}

// Riders as the server shows them on other players (message 17: 1020 a
// mount, 1042 boarding another's): the mount's pet-growth record says how
// many it carries (the demo's 2004 several, 2003 two).
class RideRefusal : public ItemUse {
protected:
    void AddModules() override { hub.Add(std::make_unique<PetGrowMgr>()); }
    void State(int32_t actorId, int code, std::initializer_list<std::pair<int, int32_t>> bytes4,
               std::initializer_list<std::pair<int, int>> bytes1) {
        worldmsg::Body b(actor_state::kBodySize);
        b.I32(actor_state::kActorId, actorId).U16(actor_state::kCode, code);
        for (const auto& [at, v] : bytes4) b.I32(actor_state::kData + at, v);
        for (const auto& [at, v] : bytes1) b.U8(actor_state::kData + at, v);
        Send(17, b);
    }
    void Mount(int32_t actorId, int32_t mount) { State(actorId, 1020, {{1, mount}}, {{0, mount ? 1 : 0}}); }
    void Board(int op, int32_t driver, int32_t passenger, int32_t mount) {
        State(passenger, 1042, {{2, driver}, {6, passenger}, {10, mount}}, {{0, op}, {1, 1}});
    }
};

// An item for other players' mounts (14971..14976) picked onto a player who
// drives a mount for several riders, or sits on another's, is refused and
// nothing is sent; on a two-person mount, or once off the mount, it is
// sent; item 14977 is never refused.
TEST_F(RideRefusal, MountItemsRefuseRidersOfMultiRiderMounts) {
    for (int32_t id : {601, 602, 603})
        ASSERT_NE(g_pActorMgr->CreateActor(id, kActorPlayer, 141, 0, 0), nullptr);
    const std::string refused = "该道具不能对多人骑乘状态的玩家使用";
    struct Case {
        const char* what;
        std::function<void()> ride;
        int32_t item, targetId;
        bool sent;
    } const cases[] = {
        {"driver of a multi-rider mount", [&] { Mount(601, 2004); }, 14971, 601, false},
        {"passenger of another's multi-rider mount", [&] { Mount(601, 2004); Board(1, 601, 602, 2004); }, 14976, 602, false},
        {"on a two-person mount", [&] { Mount(603, 2003); }, 14971, 603, true},
        {"the driver after the dismount", [&] { Mount(601, 2004); Mount(601, 0); }, 14971, 601, true},
        {"the passenger after the driver's dismount", [&] { Mount(601, 2004); Board(1, 601, 602, 2004); Mount(601, 0); },
         14971, 602, true},
        {"the passenger after leaving", [&] { Mount(601, 2004); Board(1, 601, 602, 2004); Board(2, 601, 602, 2004); },
         14971, 602, true},
        {"14977 on a multi-rider driver", [&] { Mount(601, 2004); }, 14977, 601, true},
    };
    for (const Case& c : cases) {
        for (int32_t id : {601, 603}) Mount(id, 0);
        c.ride();
        Put(1, 8, c.item);
        target->BeginActorUse(1, 8, false);
        sent.clear();
        events.lines.clear();
        EXPECT_TRUE(hub.OnDoubleClickActor(c.targetId)) << c.what;
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u) << c.what;
            EXPECT_EQ(sent[0].id, 23) << c.what;
            EXPECT_EQ(sent[0].U8(0), 2) << c.what;
            EXPECT_EQ(sent[0].U8(2), 8) << c.what;
            EXPECT_EQ(sent[0].I32(3), c.targetId) << c.what;
            const std::vector<std::string> lines = Lines();
            EXPECT_TRUE(std::find(lines.begin(), lines.end(), refused) == lines.end()) << c.what;
        } else {
            EXPECT_TRUE(sent.empty()) << c.what;
            ASSERT_FALSE(Lines().empty()) << c.what;
            EXPECT_EQ(Lines().back(), refused) << c.what;
        }
    }
}

TEST_F(ItemUse, RightPressCancelsEveryPendingUse) {
    target->BeginComposeUse(1, 0, 3001);
    target->BeginWardrobeUse(1, 1, 13580);
    target->BeginGloveSoulItemUse(3, 0, 1);
    EXPECT_TRUE(hub.ItemOnItemPending());
    EXPECT_TRUE(hub.UseOnEquipPending());
    EXPECT_TRUE(hub.OnRightPress());
    EXPECT_FALSE(hub.ItemOnItemPending());
    EXPECT_FALSE(hub.UseOnEquipPending());
    EXPECT_EQ(hub.SoulItemUsesPending(), 0);
    EXPECT_FALSE(hub.OnRightPress());
}

TEST_F(ItemUse, WardrobeAndCardBoxesSendNothingForAMovedItem) {
    Put(1, 1, 13580);
    Put(45, 0, 2002);
    target->BeginWardrobeUse(1, 1, 13580);
    BoxContext box;
    box.place = {45, 0};
    box.itemId = 2002;
    data_->ShowMessageBox(2, "您是否确认要提取该变装?", 19, box);
    Put(1, 1, 3001);  // the wardrobe item was replaced
    Answer(true);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(target->IsWardrobeItemPending());
    Put(1, 1, 13580);
    target->BeginWardrobeUse(1, 1, 13580);
    data_->ShowMessageBox(2, "?", 19, box);
    Answer(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].U8(6), 7);
    EXPECT_EQ(sent[0].U8(7), 0);
    EXPECT_EQ(sent[0].I32(8), 2002);
    // An experience card moved before its box's answer.
    Put(1, 2, 3329);
    target->SetPlayerExpCardUse(2, 7);
    Put(1, 2, 3001);
    data_->ShowMessageBox(121, "?", 0, {});
    Answer(true);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ItemUse, SoulPlainAndComposeRequests) {
    Put(3, 4, 2001);  // a cap: class byte 2
    target->BeginCapSoulItemUse(3, 4, 2001);  // plain
    EXPECT_TRUE(target->IsCapSoulTargetItem(C(3).GetAt(4)));
    BoxContext box;
    box.place = {3, 4};
    box.itemId = 2001;
    data_->ShowMessageBox(2, "?", 30, box);
    Answer(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 23);
    EXPECT_EQ(sent[0].U8(0), 16);
    EXPECT_EQ(sent[0].U8(1), 4);
    EXPECT_EQ(sent[0].I32(2), 2001);
    EXPECT_EQ(sent[0].U8(6), 3);
    EXPECT_EQ(sent[0].U8(7), 4);
    EXPECT_FALSE(target->IsCapSoulItemPending());
}

// Every request the modules send, decoded by the test server's reading of
// the message descriptions.
TEST_F(ItemUse, EveryRequestDecodesAsTheServerReadsIt) {
    // With the descriptions loaded the writer also refuses a field outside them.
    ASSERT_EQ(CodecLoad("resbin/ov_cs.bin"), 0);
    struct Release {
        ~Release() { CodecRelease(); }
    } release;
    Put(1, 0, 3600);
    Put(1, 1, 3601);
    Put(1, 2, 3001, 3);
    Put(1, 3, 10141);
    Put(1, 4, 13580);
    Put(3, 4, 2001);
    Put(45, 2, 2002);
    Put(3, 6, 1002);
    Put(1, 5, 3610);
    Actor* wolf = g_pActorMgr->CreateActor(501, kActorMonster, 2002, 0, 0);
    ASSERT_NE(wolf, nullptr);
    struct Case {
        const char* what;
        std::function<void()> act;
        int id;
        std::vector<std::string> fields;
    };
    const std::string bag = std::to_string(ContainerToPackType(1)), equip = std::to_string(ContainerToPackType(3));
    std::vector<Case> cases = {
        {"108/0", [&] { target->BeginTransportListUse(1, 0, 3600); target->SendTransportChoice(2); }, 108,
         {"code=" + bag, "slot=0", "itemId=3600", "sub=0", "data.transport.actor=102"}},
        {"108/1", [&] { target->BeginTransportTextUse(1, 1, 0, 3600); target->SendTransportText("北门"); }, 108,
         {"sub=1", "data.transportInfo.value=7", "data.transportInfo.text=北门"}},
        {"108/2", [&] { target->BeginComposeUse(1, 2, 3001); target->SendComposeUse(3, 4, 2001); }, 108,
         {"slot=2", "itemId=3001", "sub=2", "data.onItem.value=2001", "data.onItem.code=" + equip, "data.onItem.slot=4"}},
        {"108/3", [&] { target->BeginCallNpcUse(1, 1, 3601); target->SendCallNpcChoice(0); }, 108,
         {"itemId=3601", "sub=3", "data.callNpc.a=1", "data.callNpc.b=5001"}},
        {"108/5", [&] { target->BeginEquipUse(1, 3, 10141); target->SendEquipUse(3, 4, 2001, 5); }, 108,
         {"itemId=10141", "sub=5", "data.ex.code=" + equip, "data.ex.slot=4", "data.ex.value=2001"}},
        {"108/6", [&] { target->BeginEquipUse(1, 3, 10141); target->SendEquipUse(3, 6, 1002, 6); }, 108,
         {"sub=6", "data.ex.slot=6", "data.ex.value=1002"}},
        {"108/7", [&] { target->BeginWardrobeUse(1, 4, 13580); target->SendWardrobeUse(45, 2, 2002, 7); }, 108,
         {"itemId=13580", "sub=7", "data.wardrobe.slot=2", "data.wardrobe.itemId=2002"}},
        {"108/9", [&] { target->BeginFaceSoulItemUse(3, 4, 42645); target->SendFaceSoulItemUse(3, 6, 1002, 9); }, 108,
         {"code=" + equip, "slot=4", "itemId=42645", "sub=9", "data.ex.slot=6", "data.ex.value=1002"}},
        {"23/16", [&] { Put(3, 4, 2001); target->BeginCapSoulItemUse(3, 4, 2001); target->SendCapSoulItemUse(3, 6, 1002, 16); }, 23,
         {"sub=16", "data.soul.slot=4", "data.soul.itemId=2001", "data.soul.kind=3", "data.soul.targetSlot=6",
          "data.soul.value=1002"}},
        {"23/2", [&] { target->BeginActorUse(1, 2, true); target->UseOnActor(501); }, 23,
         {"sub=2", "data.use.code=" + bag, "data.use.slot=2", "data.use.target=501"}},
        {"30/19", [&] { special->Begin(1, 5); special->ChooseTarget(3, 6); special->Confirm(); }, 30,
         {"sub=19", "value=0", "main.code=" + equip, "main.slot=6", "main.itemId=1002", "main.amount=1", "count=1",
          "materials[0].slot=5", "materials[0].itemId=3610", "materials[0].amount=1", "second=0"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        if (c.what == std::string("108/9")) Put(3, 4, 42645);  // the face soul's compose item
        c.act();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].id, c.id);
        const RequestFieldList fields = RequestRecordFields(c.id, sent[0].rec.data(), static_cast<int>(sent[0].rec.size()));
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(CheckRequestFields(fields, c.fields), "");
    }
    // The unbind sub.
    Put(3, 7, 1002);
    bytes::StoreLe16(C(3).GetAt(7)->MutableAttribs() + itemattr::kStateWord, itemattr::kStateBound);
    Put(1, 6, 3611);
    sent.clear();
    special->Begin(1, 6);
    special->ChooseTarget(3, 7);
    special->Confirm();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(CheckRequestFields(RequestRecordFields(30, sent[0].rec.data(), static_cast<int>(sent[0].rec.size())), {"sub=20", "main.slot=7"}), "");
}

// The world's input road: a right press the UI left goes to the pick modes
// first, and a double click with an item waiting uses it on the actor.
TEST_F(ItemUse, WorldInputAsksTheModulesFirst) {
    InputMgr input;
    me->SetLifeState(1);
    char cursor[16] = {};
    auto press = [&](int kind) {
        input.PushEvent({kind, 0, 0});
        data_->worldInput().Handle(cursor, sizeof cursor);
    };
    Put(1, 2, 3610);
    me->SetTarget(77);
    special->Begin(1, 2);
    press(kInRightDown);
    EXPECT_EQ(special->mode(), 0);
    EXPECT_EQ(me->GetTargetId(), 77);  // the press only left the cursor
    press(kInRightDown);
    EXPECT_EQ(me->GetTargetId(), 0);  // nothing on: the player selects (nothing)
    // A double click with nothing under the mouse still ends the waiting use.
    Put(1, 7, 3001);
    target->BeginActorUse(1, 7, true);
    press(kInLeftDouble);
    EXPECT_FALSE(target->IsActorUsePending());
    EXPECT_TRUE(sent.empty());
}

// The item slots ask their questions through the world's seam; each lands
// on its module.
TEST_F(ItemUse, TheSlotsQuestionsReachTheModules) {
    WorldFeatures& f = hub;
    Put(1, 0, 3600);
    Put(1, 2, 3610);
    Put(1, 3, 10141);
    Put(1, 7, 3001, 3);
    Put(3, 2, 2001);
    Put(3, 5, 1002);
    f.BeginItemUse(ItemUseMode::Transport, 0, 1, 0, 3600);
    EXPECT_EQ(f.CountTransportEntries(3600), 3);
    EXPECT_EQ(f.CountCallNpcs(), 2);
    EXPECT_TRUE(f.SendTranPkg(0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].I32(7), 101);
    // A monster-only use waits for an actor and holds its item in place.
    f.BeginActorUse(1, 7, 1);
    EXPECT_TRUE(target->IsActorUsePending());
    int c = -1, s = -1;
    EXPECT_TRUE(f.GetUseTargetRef(1, c, s));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(s, 7);
    target->CancelActorUse();
    EXPECT_FALSE(f.GetUseTargetRef(1, c, s));
    // The equipment pick remembers the target and checks it.
    f.BeginItemUse(ItemUseMode::Equip, 0, 1, 3, 10141);
    EXPECT_TRUE(f.PickEquipUseTarget(3, 2));
    EXPECT_TRUE(f.GetUseTargetRef(0, c, s));
    EXPECT_EQ(c, 3);
    EXPECT_EQ(s, 2);
    target->CancelEquipUse();
    // Soul parts by the slots' own order of kinds.
    f.BeginSoulItemUse(SoulItemKind::CapSoul, 3, 2, 2001);
    EXPECT_TRUE(target->IsCapSoulItemPending());
    EXPECT_TRUE(f.IsSoulItemUsePending(SoulItemKind::CapSoul));
    EXPECT_FALSE(f.IsSoulItemUsePending(SoulItemKind::ShoeRing));
    EXPECT_TRUE(f.PickSoulItemTarget(SoulItemKind::CapSoul, 3, 2));
    EXPECT_FALSE(f.PickSoulItemTarget(SoulItemKind::CapSoul, 3, 5));  // a sword is no cap
    target->CancelCapSoulItemUse();
    // Item on item: the next double-clicked item takes it.
    sent.clear();
    EXPECT_FALSE(f.SendItemOnItem(3, 2));
    f.BeginItemUse(ItemUseMode::Compose, 0, 1, 7, 3001);
    EXPECT_TRUE(f.SendItemOnItem(3, 2));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].U8(6), 2);
    EXPECT_FALSE(target->IsComposeUsePending());
    // Wardrobe.
    f.BeginItemUse(ItemUseMode::Wardrobe, 0, 1, 4, 13580);
    EXPECT_TRUE(f.IsWardrobePickPending());
    // Special use: items by id, the pick of a slot asks the box.
    EXPECT_TRUE(f.IsSpecialUseItem(3610));
    EXPECT_FALSE(f.IsSpecialUseItem(3001));
    f.BeginSpecialUse(1, 2);
    EXPECT_TRUE(f.IsSpecialUsePicking());
    EXPECT_TRUE(f.SpecialUsePickSlot(3, 5));
    EXPECT_FALSE(f.IsSpecialUsePicking());
    Answer(false);
    EXPECT_EQ(special->mode(), 0);
    // The cooldown clock through the seam draws nothing without a display.
    f.DrawCoolDownMask(3001, Rect{0, 0, 32, 32});
}

// Each refusal before the player wears an item, in order, and the
// bind-on-equip question that equips only the item it asked about.
TEST_F(ItemUse, EquipRequirementsRefuseInOrder) {
    me->SetGender(1);
    me->Attrib().SetValue(42, 10);
    me->Attrib().SetValue(1, 5);  // strength, and its bonus at 2
    me->Attrib().SetValue(2, 3);
    auto fresh = [&](int id) {
        C(3).RemoveAt(4);  // a new item, with no attributes of the last one
        CItem* i = Put(3, 4, id);
        bytes::StoreLe16(i->MutableAttribs() + itemattr::kDurability, 10);
        return i;
    };
    struct Case {
        int id;
        int need;  // index of the requirement set (-1 none)
        int value;
        bool broken;
        const char* line;  // "" passes
    } cases[] = {
        {2005, -1, 0, false, "您的职业不符，不能装备/C02圆框眼镜/C22"},
        {2003, -1, 0, false, "您的性别不符，不能装备/C02绸衣/C22"},
        {1002, 0, 11, false, "您的/C02等级/C22不符合要求，不能装备/C02青铜剑/C22"},
        {1002, 0, 10, false, ""},
        {1002, 1, 8, false, ""},  // strength 5 + 3
        {1002, 1, 9, false, "strength"},
        {1002, -1, 0, true, "/C02青铜剑/C22过度损耗需要进行修理，不能装备"},
    };
    for (const Case& c : cases) {
        events.lines.clear();
        CItem* item = fresh(c.id);
        if (c.need >= 0) bytes::StoreLe16(item->MutableAttribs() + itemattr::kRequirements + 2 * c.need, uint16_t(c.value));
        if (c.broken) bytes::StoreLe16(item->MutableAttribs() + itemattr::kDurability, 0);
        const int refused = CheckEquipRequirements(4, 3);
        EXPECT_EQ(refused, *c.line ? 1 : 0) << c.id << " " << c.line;
        if (std::string(c.line) == "strength") {
            ASSERT_FALSE(Lines().empty());
            EXPECT_NE(Lines().back().find("不符合要求"), std::string::npos);
        } else if (*c.line) {
            ASSERT_FALSE(Lines().empty()) << c.line;
            EXPECT_EQ(Lines().back(), c.line);
        } else {
            EXPECT_TRUE(Lines().empty()) << Lines().back();
        }
    }
    EXPECT_EQ(CheckEquipRequirements(-1, 3), 1);
    EXPECT_EQ(CheckEquipRequirements(999, 3), 1);
    // The demo's soul pieces and the Taiji amulet fit every profession.
    const int profession0 = me->GetProfession();
    for (int id : {2010, 2101, 2102, 2103, 2106, 2108, 2109, 2110, 2120})
        for (int profession = 0; profession < 11; ++profession) {
            me->SetProfession(profession);
            events.lines.clear();
            fresh(id);
            CheckEquipRequirements(4, 3);
            for (const std::string& line : Lines())
                EXPECT_EQ(line.find("职业不符"), std::string::npos) << id << " " << profession << " " << line;
        }
    me->SetProfession(profession0);
    // Gender: the player's value 0 is code 2.
    fresh(1002);
    me->SetGender(0);
    EXPECT_EQ(CheckEquipRequirements(4, 3), 0);
    // The amulet binds when worn: asked first; yes wears it, unless it moved.
    fresh(2863);
    sent.clear();
    EXPECT_EQ(CheckEquipRequirements(4, 9), 1);
    EXPECT_TRUE(sent.empty());
    Answer(true);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].U8(0), 3);
    EXPECT_EQ(sent[0].U8(1), 4);
    EXPECT_EQ(sent[0].U8(2), 9);
    EXPECT_EQ(CheckEquipRequirements(4, 9), 1);
    Put(3, 4, 1002);  // message 23 replaced it
    Answer(true);
    EXPECT_EQ(sent.size(), 1u);
    // Bound, it stays near the player.
    CItem* amulet = fresh(2863);
    bytes::StoreLe16(amulet->MutableAttribs() + itemattr::kStateWord, itemattr::kStateBound);
    EXPECT_EQ(CheckEquipRequirements(4, 9), 0);
    for (int to : {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 15, 20, 40, 113, 139}) EXPECT_TRUE(CanMoveBoundItem(*amulet, to)) << to;
    for (int to : {6, 8, 12, 23, 45}) EXPECT_FALSE(CanMoveBoundItem(*amulet, to)) << to;
}

// Dragging a piece onto the worn equipment and double-clicking it in the
// bag ask the same checks as the work tools: the refusals are said and
// nothing is sent; a bind-on-equip piece asks first and is worn on yes.
TEST_F(ItemUse, EveryWayOfWearingAsksTheEquipChecks) {
    me->SetGender(1);
    me->Attrib().SetValue(42, 10);
    auto drag = [](int slot, int to) {
        DropRequest r;
        r.drag.type = 3, r.drag.index = slot, r.drag.count = 1;
        r.target.dragtype = 5, r.target.index = to;
        CheckSlotDrop(&r, 1);
    };
    auto doubleClick = [](int slot, int) {
        UiItemIds ids;
        ids.dragtype = 3, ids.index = slot;
        HookSlotDoubleClick(ids);
    };
    struct Case {
        int id;
        const char* line;  // the refusal ("" for the bind question)
    } cases[] = {
        {2005, "您的职业不符，不能装备/C02圆框眼镜/C22"},
        {2003, "您的性别不符，不能装备/C02绸衣/C22"},
        {2863, ""},
    };
    for (const auto& wear : {std::function<void(int, int)>(drag), std::function<void(int, int)>(doubleClick)})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            C(3).RemoveAt(4);
            bytes::StoreLe16(Put(3, 4, c.id)->MutableAttribs() + itemattr::kDurability, 10);
            events.lines.clear();
            sent.clear();
            wear(4, 9);
            EXPECT_TRUE(sent.empty()) << "worn without the checks";
            if (*c.line) {
                ASSERT_FALSE(Lines().empty());
                EXPECT_EQ(Lines().back(), c.line);
                continue;
            }
            Answer(true);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].U8(1), 4);
        }
}

// The property lock over the answers the client installs at start-up, read
// from the real item manager, main player and storage state.
class LockWorld : public ItemUse {
protected:
    void SetUp() override {
        ItemUse::SetUp();
        ClearSecuLockState();
        InstallSecuLockWorld();
        RegisterSecuLockScripts(*data_->scriptHost());
        // The item manager's sweep sends through the client's requests.
        InstallNetWorldRequests();
    }
    void TearDown() override {
        RemoveNetWorldRequests();
        GetServicePanels().storageTwoPages = false;
        data_->npcInteract() = NpcInteract();
        SetSecuLockWorld(SecuLockWorld());
        ClearSecuLockState();
        ItemUse::TearDown();
    }
    // No answer of the lock's world went missing.
    void ExpectEveryAnswer() {
        const std::string log = Log();
        for (const char* what : {"marriage state", "action state", "storage kind", "item ids", "storage pages",
                                 "sensitive page"})
            EXPECT_EQ(log.find(std::string(what) + " not available"), std::string::npos) << what;
    }
    // The lock's requests leave from the request buffer, which keeps the
    // last record: cleared before a call, it shows what the call sent.
    static void ClearRecord() { std::memset(GetRequestBuffer(), 0, 64); }
    static Sent Record() { return {0, std::vector<uint8_t>(GetRequestBuffer(), GetRequestBuffer() + 64)}; }
};

TEST_F(LockWorld, TimedAndItemLocksNameWhatTheyLock) {
    Put(3, 4, 1002);
    CItem* pet = Put(24, 0, kPetItemId);
    bytes::StoreLe32(pet->MutableAttribs() + itemattr::kPetUid, 4242);
    Put(7, 30, 1002);
    GetServicePanels().storageTwoPages = true;
    struct Case {
        const char* call;
        int id;           // the request (90 or 52)
        int item;         // request 90: the id it carries
        int pack, slot;   // request 90: pack and slot; 52: slot (byte 5) and page (byte 6)
    } cases[] = {
        {"LockItemOnTime(3, 4, 3)", 90, 1002, 3, 4},
        {"LockItemOnTime(24, 0, 3)", 90, 4242, ContainerToPackType(24), 0},
        {"LockItemOnTime(7, 30, 3)", 90, 1002, 2, 5},
        {"StashItemSecuLock(1, 30)", 52, 0, 5, 2},
        {"ToggleSecuLock(7, 30)", 52, 0, 5, 2},
    };
    for (const Case& c : cases) {
        ClearRecord();
        ASSERT_EQ(data_->scriptHost()->DoString(c.call), 0) << c.call;
        const Sent record = Record();
        const Sent* r = &record;
        if (c.id == 90) {
            EXPECT_EQ(r->U8(0), 4) << c.call;
            EXPECT_EQ(r->I32(2), c.item) << c.call;
            EXPECT_EQ(r->U8(1), c.pack) << c.call;
            EXPECT_EQ(r->I32(7), c.slot) << c.call;
        } else {
            EXPECT_EQ(r->U8(0), 5) << c.call;
            EXPECT_EQ(r->U8(5), c.pack) << c.call;
            EXPECT_EQ(r->U8(6), c.slot) << c.call;
        }
    }
    // The sweep of a run-out timed lock names the piece too.
    CItem* piece = C(3).GetAt(4);
    data_->SetServerSeconds(1000);
    bytes::StoreLe32(piece->MutableAttribs() + itemattr::kEquipExpiry, 500);
    ClearRecord();
    g_pItemMgr->TickExpiry(1000);
    const Sent ended = Record();
    EXPECT_EQ(ended.U8(0), 4);
    EXPECT_EQ(ended.I32(2), 1002);
    EXPECT_EQ(ended.U8(6), 255);
    ExpectEveryAnswer();
}

TEST_F(LockWorld, MarriageStateAndFamilyStashGateTheLock) {
    SecuLock().hasLock = true;
    SecuLock().level = 0;
    me->SetMarriageInfo(0, 13, "");
    uint8_t* r = BeginRequest(1125);
    r[9] = 1;
    EXPECT_NE(SecuLockSendGate(1125, 500, 0, -1), kSecuSendNow);
    EXPECT_EQ(SecuLock().pendingType, 31);
    // Kind 7 takes an item lock unless the open storage is the family stash.
    Put(7, 0, 1002);
    EXPECT_EQ(GetItemLockFlags(7, 0), 0);
    data_->npcInteract().state = 2;
    data_->npcInteract().param = 10;
    EXPECT_EQ(GetItemLockFlags(7, 0), -1);
    ExpectEveryAnswer();
}

}  // namespace itemuse_test
