/*
 * Gives actor cases a world whose inputs they set by hand and whose outward calls they read back.
 * SetUp points the global context, requests and features at members of the fixture, then builds
 * the template table, the item manager and the actor manager; TearDown takes these down in reverse
 * and clears the globals. A case can make a main player, set fields on the fakes, call Frame to
 * move the clock and the manager together, then check the recorded lists and counters.
 */
#pragma once
// An actor case: the demo templates, actor tables and item tables copied in
// (a missing one fails the case), an item manager, an actor manager, a world
// context on a hand-driven clock, and recording fakes for the requests and
// the feature questions.
#include <memory>
#include <string>
#include <vector>

#include "gfx/path/path_finder.h"
#include "tests/world/support/world_fixture.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/player_actor.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_requests.h"

namespace worldtest {

struct RecordedMove {
    int32_t walkNumber = 0;
    std::vector<PathPoint> points;  // empty: a stop
    bool pet = false;
};

class RecordingRequests : public WorldRequests {
public:
    // The points are copied, so a record stays as it was whatever the caller later does with its
    // path. A null path leaves the list empty, and a path without points is recorded the same way.
    void CmdMove(int32_t walkNumber, const MovePath* path, bool pet) override {
        RecordedMove m;
        m.walkNumber = walkNumber;
        if (path) m.points = path->points;
        m.pet = pet;
        moves.push_back(m);
    }
    void CmdSuitChange(int32_t value) override { suitChanges.push_back(value); }
    void CmdSetShowBigAvatar(int32_t flag) override { bigAvatar.push_back(flag); }

    std::vector<RecordedMove> moves;
    std::vector<int32_t> suitChanges;
    std::vector<int32_t> bigAvatar;
};

// Feature answers a case sets by hand; everything starts "not active".
class FakeFeatures : public WorldFeatures {
public:
    bool IsInArenaRoom() override { return inArena; }
    bool IsArenaWatching() override { return watching; }
    int ArenaSlotByName(const char*) override { return arenaSlot; }
    bool IsLandWarActiveHere() override { return landWar; }
    // Both outputs are written even while landWar is false, so only the result tells whether they
    // count.
    bool GetLandWarAttacker(int32_t& k0, int32_t& k1) override {
        k0 = attacker[0];
        k1 = attacker[1];
        return landWar;
    }
    int GetBattleCamp() override { return battleCamp; }
    bool IsShanheInBattle() override { return shanhe; }
    bool IsInBattleFight() override { return battleFight; }
    int GetPkZoneType() override { return pkZone; }
    // pkActive alone is not enough: with pkZone left at 0 the answer stays false, while pkZone 98
    // with pkActive set gives true.
    bool IsPkZoneActive() override { return pkActive && (pkZone == 2 || pkZone == 98 || pkZone == 99); }
    uint32_t GetPkNameColor(int32_t) override { return 0xFFFFFFFFu; }
    bool CanAttackPlayer(int) override { return false; }
    int GetFamilyRelation(const char*) override { return -1; }
    // A task the case never set answers -2; looking it up with find keeps the query from adding an
    // entry to the map.
    int GetTaskAcceptState(int task) override {
        auto it = taskStates.find(task);
        return it == taskStates.end() ? -2 : it->second;
    }
    int CompareTaskLevel(int task) override {
        auto it = taskLevels.find(task);
        return it == taskLevels.end() ? 0 : it->second;
    }
    void SetTaskNpc(int task, int npc) override { taskNpcs[task] = npc; }
    void RemoveTaskNpc(int npc) override { removedNpcs.push_back(npc); }
    // On a miss, out is left as the caller passed it.
    bool FindPetGrow(int monsterId, PetGrowLooks& out) override {
        auto it = grows.find(monsterId);
        if (it == grows.end()) return false;
        out = it->second;
        return true;
    }
    bool IsHonorTitle(int) override { return false; }
    int GetHonorTitleIcon(int) override { return 0; }
    int GetAvatarArmValue(int item) override { return item; }
    int GetPropertyBarA(int, int) override { return -1; }
    int GetNpcInteractState() override { return npcState; }
    int GetNpcInteractNpcId() override { return npcId; }
    uint32_t GetQualityColor(int) override { return qualityColour; }

    bool inArena = false, watching = false, landWar = false, shanhe = false, battleFight = false;
    int arenaSlot = -1, battleCamp = 0, pkZone = 0, npcState = 0, npcId = 0;
    bool pkActive = false;
    int32_t attacker[2] = {0, 0};
    uint32_t qualityColour = 0xFF00FFFFu;
    std::map<int, int> taskStates, taskLevels, taskNpcs;
    std::vector<int> removedNpcs;
    std::map<int, PetGrowLooks> grows;
};

// A main player whose target, pet and walking the case sets.
class TestMainPlayer : public PlayerActor {
public:
    TestMainPlayer(int32_t id, CActorTemplate* tmpl) : PlayerActor(id, tmpl) {}
    int32_t GetTargetId() const override { return target; }
    void ClearTarget() override { target = 0; }
    int32_t GetPetId() const override { return pet; }
    bool CanWalk() const override { return canWalk; }
    void OnRooted() override { ++rooted; }
    void OnGatherStarted() override { ++gatherStarts; }
    void OnGatherEnded() override { ++gatherEnds; }

    int32_t target = 0, pet = 0;
    bool canWalk = true;
    int rooted = 0, gatherStarts = 0, gatherEnds = 0;

protected:
    // Protected, so a case cannot delete a player through this type or put one on the stack; its
    // life ends through Release.
    ~TestMainPlayer() override = default;
};

class ActorTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        UseGameFiles({"avatar/npc/_npc_.txt", "resbin/ov_desc.bin", "resbin/ov_itemrange.bin", "resbin/ov_cmon.bin",
                      "resbin/ov_npc.bin", "resbin/ov_levelup.bin", "resbin/ov_hairstyle.bin",
                      "resbin/ov_haircolor.bin", "resbin/ov_spec.bin", "resbin/ov_avatarspec.bin",
                      "resbin/ov_avtaction.bin", "resbin/ov_footmark.bin", "resbin/ov_footmarkicon.bin",
                      "resbin/ov_exceptdetail.bin", "resbin/ov_itemshieldfunc.bin", "resbin/ov_souleffect.bin"});
        // A failed ASSERT in UseGameFiles returns only from that helper, so without this check the
        // tables would be built with files missing.
        if (HasFatalFailure()) return;
        // Reads now at each call, so a case that changes it moves the world's time at once.
        ctx.clock = [this] { return now; };
        ctx.view = Rect{0, 0, 1024, 768};
        SetWorldContext(&ctx);
        SetWorldRequests(&requests);
        SetWorldFeatures(&features);
        templates = std::make_unique<CActorTemplateTable>();
        items = std::make_unique<ItemMgr>();
        items->CreateContainers();
        mgr = std::make_unique<ActorMgr>(templates.get());
    }
    void TearDown() override {
        // The actor manager goes first, since it was given a raw pointer to the template table.
        // After a SetUp that stopped early these pointers are null and reset does nothing.
        mgr.reset();
        items.reset();
        templates.reset();
        SetWorldFeatures(nullptr);
        SetWorldRequests(nullptr);
        SetWorldContext(nullptr);
        WorldTest::TearDown();
    }
    // Advances the clock and runs one frame of the manager.
    void Frame(int ms) {
        // The clock moves before the update, so code run by it sees the new time: from 100000,
        // Frame(40) updates at 100040.
        now += static_cast<uint32_t>(ms);
        mgr->Update(ms);
    }
    // A main player registered with the manager, as the game data does it.
    TestMainPlayer* MakeMainPlayer(int32_t id = 1) {
        auto* p = new TestMainPlayer(id, templates->GetActorTemplate(141));
        mgr->AddActor(p);
        // Gives up the reference that came with new. The one the manager took keeps the player
        // alive, so the returned pointer is borrowed and the case must not release it again.
        p->Release();
        ctx.mainPlayer = p;
        return p;
    }

    uint32_t now = 100000;
    WorldContext ctx;
    RecordingRequests requests;
    FakeFeatures features;
    std::unique_ptr<CActorTemplateTable> templates;
    std::unique_ptr<ItemMgr> items;
    std::unique_ptr<ActorMgr> mgr;
};

}  // namespace worldtest
