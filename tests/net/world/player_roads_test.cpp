// The main player's roads from the server and the script table into his
// actions: the states the server starts limit his skills, the battle-soul
// line goes by the item a drop carries, and the search for enemies fights
// the nearest monster until it is pressed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "net/world_requests_net.h"
#include "net/world/actor_msg_layout.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"
#include "tests/net/world/world_msg_fixture.h"
#include "ui/script/script_host.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_requests.h"

namespace {

using worldmsg::Body;
namespace aa = actor_appear;

struct SentRequest {
    int id;
    std::vector<uint8_t> rec;
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(&rec.at(static_cast<size_t>(at)))); }
};

class PlayerRoads : public worldmsg::WorldMsgTest {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        clock.AdvanceMs(100000);
        WorldMsgTest::SetUp();
        if (HasFatalFailure()) return;
        // The world's requests go out through the network's builders, seen as they leave.
        InstallNetWorldRequests();
        SetRequestObserver([this](int id, const uint8_t* r) { sent.push_back({id, std::vector<uint8_t>(r, r + 64)}); });
        RegisterGameApiTable(*data_->scriptHost());
        me->SetLifeState(kLifeAlive);
        me->Attrib().SetValue(40, 5000);  // the load limit: an empty bag is no overweight
        me->Attrib().SetValue(28, 200);   // the move speed
        me->Attrib().SetValue(48, 60);    // the attack range
    }
    void TearDown() override {
        SetRequestObserver(nullptr);
        SetWorldRequests(nullptr);
        WorldMsgTest::TearDown();
        platform::SetClock(nullptr);
    }
    // Message 19 with one attribute change of type 53: a state of the
    // player's own, at level 1, for the seconds given (0 ends it).
    void State(int32_t id, int32_t seconds) {
        Body b(ov_cs::SvrAttribList::kSize);
        b.U16(0, 1).U16(2, 53).I32(4, id).I32(8, seconds).I32(12, 1);
        Send(19, b);
    }
    // The demo character's skills (profession 1) with one learned.
    void Learn(int skill) {
        if (g_pSkillMgr->GetSkillCount(100) == 0) g_pSkillMgr->ResetSkills(1);
        SkillEntry e;
        e.id = static_cast<uint16_t>(skill);
        e.level = 1;
        e.kind = 1;
        g_pSkillMgr->ApplySkillEntry(e, false);
    }
    bool Usable(int skill) { return Lua("SkillGetStatus(100, " + std::to_string(skill) + ").busable") == "true"; }
    // Message 4: a ground item or a monster at a point.
    void Drop(int32_t id, int32_t item, int x, int y) {
        Body b(aa::kBodySize);
        b.I32(aa::kActorId, id).I32(aa::kX, x).I32(aa::kY, y).U16(aa::kKind, 4).I32(aa::kDropTemplate, item);
        Send(4, b);
    }
    void Monster(int32_t id, int x, int y) {
        Body b(aa::kBodySize);
        b.I32(aa::kActorId, id).I32(aa::kX, x).I32(aa::kY, y).U16(aa::kKind, 2).I32(aa::kMonsterTemplate, 2001);
        b.U8(aa::kMonsterLevel, 5).U8(aa::kMonsterLife, 100);
        Send(4, b);
    }
    std::vector<SentRequest> Sent(int id) const {
        std::vector<SentRequest> out;
        for (const SentRequest& s : sent)
            if (s.id == id) out.push_back(s);
        return out;
    }
    // One frame of the actors (the main player among them).
    void Frame(int ms = 29) {
        clock.AdvanceMs(static_cast<uint32_t>(ms));
        data_->actorMgr()->Update(ms);
    }

    platform::ManualClock clock;
    std::vector<SentRequest> sent;
};

// ---- states and skills -------------------------------------------------------------------------

// The demo's limits: 10004 is off while state 1002 lasts; 10003 needs 1016
// or 1032. A state the server starts or ends (type 53) and one the clock
// ends both decide again at once.
TEST_F(PlayerRoads, TheStatesOfThePlayerTurnHisSkillsOffAndOn) {
    Learn(10004);
    Learn(10003);
    EXPECT_TRUE(Usable(10004));
    EXPECT_FALSE(Usable(10003)) << "none of the states it needs";

    State(1002, 2);
    EXPECT_FALSE(Usable(10004));
    EXPECT_EQ(g_pSkillMgr->FindSkill(10004)->s.disabled, 1);
    // The clock ends it.
    Frame(1500);
    EXPECT_FALSE(Usable(10004));
    Frame(600);
    EXPECT_FALSE(me->States().HasState(2));
    EXPECT_TRUE(Usable(10004));
    // The server ends it: 0 seconds.
    State(1002, 30);
    EXPECT_FALSE(Usable(10004));
    State(1002, 0);
    EXPECT_TRUE(Usable(10004));

    for (int32_t needed : {1016, 1032}) {
        State(needed, 30);
        EXPECT_TRUE(Usable(10003)) << needed;
        State(needed, 0);
        EXPECT_FALSE(Usable(10003)) << needed;
    }
}

// ---- the battle souls ----------------------------------------------------------------------------

// Picking up item 3127 with fifteen of it in the bag tells the player to
// hand them in; the line looks at the item the drop carries, not at the
// drop's actor id. The pick-up request goes out in every case, at once
// within reach and by the pick task from farther.
TEST_F(PlayerRoads, TheBattleSoulLineGoesByTheItemOnTheGround) {
    const char* const kLine = "你已拥有15个战魂，交纳给战场祭司将会获得他的祝福！";
    struct Case {
        const char* what;
        int32_t actorId, itemId;
        int held;
        bool near, line;
    } const cases[] = {
        {"within reach, fifteen held", 50101, 3127, 15, true, true},
        {"within reach, fourteen held", 50101, 3127, 14, true, false},
        {"within reach, item 1002 on actor 3127", 3127, 1002, 15, true, false},
        {"by the task, fifteen held", 50101, 3127, 15, false, true},
        {"by the task, fourteen held", 50101, 3127, 14, false, false},
        {"by the task, item 1002 on actor 3127", 3127, 1002, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C(1).ClearRange(0, C(1).GetCapacity());
        C(1).SetAt(0, 3127, kItemBag, c.held);
        me->SetPosition(500, 400);
        me->ClearTasks();
        Drop(c.actorId, c.itemId, c.near ? 530 : 700, 400);
        Actor* drop = data_->actorMgr()->FindActor(c.actorId);
        ASSERT_NE(drop, nullptr);
        ASSERT_EQ(static_cast<DropActor*>(drop)->GetItemId(), c.itemId);
        notices.notices.clear();
        sent.clear();
        me->PickUp(drop);
        if (!c.near) {
            ASSERT_TRUE(Sent(23).empty());
            // The player has come up to it.
            me->SetPosition(680, 400);
            Frame();
        }
        const auto picks = Sent(23);
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0].rec[0], 0);
        EXPECT_EQ(picks[0].I32(1), c.actorId);
        bool said = false;
        for (const auto& [kind, text] : notices.notices) said = said || text == kLine;
        EXPECT_EQ(said, c.line);
        data_->actorMgr()->RemoveActor(c.actorId);
    }
}

// ---- the search for enemies ----------------------------------------------------------------------

// ToggleSearchEnemy starts the automatic fight with the search state: the
// nearest living monster in view is attacked, and the next once it has
// struck; pressed again, the fight ends and the player stands as before.
TEST_F(PlayerRoads, TheSearchForEnemiesFightsTheNearestMonsterUntilPressedAgain) {
    Monster(40001, 530, 400);
    Monster(40002, 900, 400);
    Run("ToggleSearchEnemy()");
    EXPECT_EQ(me->GetAutoMode(), kAutoFight);
    EXPECT_EQ(me->GetActionState(), 5);
    for (int f = 0; f < 100 && Sent(15).empty(); ++f) Frame();
    const auto attacks = Sent(15);
    ASSERT_FALSE(attacks.empty());
    EXPECT_EQ(attacks[0].I32(4), 40001) << "the nearer monster";

    Run("ToggleSearchEnemy()");
    EXPECT_EQ(me->GetAutoMode(), kAutoNone);
    // The blow under way ends; no other follows.
    for (int f = 0; f < 100 && !me->Tasks().IsEmpty(); ++f) Frame();
    ASSERT_TRUE(me->Tasks().IsEmpty());
    EXPECT_EQ(me->GetActionState(), 0);
    const size_t struck = Sent(15).size();
    for (int f = 0; f < 40; ++f) Frame();
    EXPECT_EQ(Sent(15).size(), struck);
    EXPECT_EQ(me->GetAutoMode(), kAutoNone);

    // Off before any blow: the state and the mode both end at once.
    Run("ToggleSearchEnemy()");
    Run("ToggleSearchEnemy()");
    EXPECT_EQ(me->GetAutoMode(), kAutoNone);
    EXPECT_EQ(me->GetActionState(), 0);
}

}  // namespace
