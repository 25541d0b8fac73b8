// Who a skill may be used on (with the refusal lines), and which actors a
// skill cast into a crowd collects: the first ones in list order up to the
// limit, nearest first, with a limit byte of 255 bounded by the request.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/world/actor/actor_query_fixture.h"
#include "world/actor/actor_query.h"
#include "world/actor/skill_area.h"
#include "world/client_info.h"
#include "world/item/item_desc.h"
#include "world/skill/skill_mgr.h"

using querytest::QueryTest;

namespace {

// The client-info table gives each refusal its own text, so the line a test reads back shows which
// check refused.
class SkillTargetTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this return the
        // rest would run on a half-built world.
        if (HasFatalFailure()) return;
        Put("res/clientinfo.txt",
            "error = { skilltarget = \"无目标\", skillonnpc = \"对NPC\", skillonitem = \"对物品\", skillonpet = \"对宠物\","
            " skillonenemy = \"对敌人\", skillonme = \"对自己\", skillonteam = \"对队友\" }\n"
            "value = { }\n");
        ASSERT_TRUE(LoadCLInfo("res/clientinfo.txt")) << Log();
    }
    // The client info is released first and the world of the base fixture afterwards, the reverse
    // of the order in SetUp.
    void TearDown() override {
        FreeCLInfo();
        QueryTest::TearDown();
    }
    // Hands out the address of the one member skill, so a later call also changes the flags seen
    // through an earlier pointer. Each check below therefore needs only one set of flags at a
    // time.
    CSkill* Skill(int32_t flags) {
        skill.s.targetFlags = flags;
        return &skill;
    }
    // Declared before the skill because members are initialized in order of declaration: the bytes
    // are zeroed by the time the skill's constructor gets them.
    uint8_t record[kSkillDescSize] = {};
    CSkill skill{10003, record};
};

// Runs every case twice, once silent and once with messages, and compares the permission both
// times and the refusal line the second time.
TEST_F(SkillTargetTest, RefusalsAndPermissions) {
    Npc(30, 600, 500);
    Add(new DropActor(40, 0), 600, 500, "剑");
    Add(new PetActor(50, Template(7)), 600, 500, "宠");
    Add(new PetGroupActor(51, Template(7)), 600, 500, "群");
    MonsterActor* monster = Monster(10, 600, 500);
    PlayerActor* other = Player(20, 600, 500, "路人");
    // The values index the targets array in the loop below, so both must keep the same order.
    enum Target { kNone, kSelf, kOther, kNpc, kDrop, kPet, kPetGroup, kMonster };
    // Rows are filled by position, so a new field belongs at the end or every row shifts. An empty
    // line means that no message is expected, which also covers the refusals that stay silent.
    struct Case {
        const char* what;
        Target target;
        int32_t flags;
        bool landWar = false;
        int32_t monsterKey = 0, myKey = 0;
        int monsterCamp = 0, myCamp = 0;
        bool fight = false, enemy = false, team = false;
        bool allowed = false;
        const char* line = "";
    };
    // Flag values are picked to isolate one bit. 0x7E has every bit below 0x80 except 0x1, and
    // 0x5F every one except 0x20, so these refusals can only come from the absent bit. The enemy
    // with 0x22 is a team mate too and both 0x2 and 0x20 are set, yet it is refused as an enemy,
    // so hostility is decided before the team. 0xFFFF shows that no flag opens up an NPC, an item
    // or a pet.
    const Case cases[] = {
        {"no target", kNone, 0xFFFF, false, 0, 0, 0, 0, false, false, false, false, "无目标"},
        {"an NPC", kNpc, 0xFFFF, false, 0, 0, 0, 0, false, false, false, false, "对NPC"},
        {"an item on the ground", kDrop, 0xFFFF, false, 0, 0, 0, 0, false, false, false, false, "对物品"},
        {"a pet", kPet, 0xFFFF, false, 0, 0, 0, 0, false, false, false, false, "对宠物"},
        {"a pet group is no pet", kPetGroup, 0, false, 0, 0, 0, 0, false, false, false, true, ""},
        {"a monster with 0x4", kMonster, 0x4, false, 0, 0, 0, 0, false, false, false, true, ""},
        {"a monster without 0x4", kMonster, 0x2, false, 0, 0, 0, 0, false, false, false, false, "对敌人"},
        {"own family's monster in a land war", kMonster, 0x4, true, 7, 7, 0, 0, false, false, false, false, ""},
        {"own family's monster without a war", kMonster, 0x4, false, 7, 7, 0, 0, false, false, false, true, ""},
        {"another family's monster in a war", kMonster, 0x4, true, 7, 8, 0, 0, false, false, false, true, ""},
        {"no family (key 0) in a war", kMonster, 0x4, true, 0, 0, 0, 0, false, false, false, true, ""},
        {"own camp with 0x100, no 0x4", kMonster, 0x100, false, 0, 0, 1, 1, false, false, false, true, ""},
        {"own camp with 0x100 in a fight", kMonster, 0x101, false, 0, 0, 2, 2, true, false, false, true, ""},
        {"own camp without 0x100", kMonster, 0x4, false, 0, 0, 1, 1, false, false, false, true, ""},
        {"own camp, 0x1 in a fight", kMonster, 0x5, false, 0, 0, 1, 1, true, false, false, false, ""},
        {"other camp, 0x1 in a fight", kMonster, 0x5, false, 0, 0, 2, 1, true, false, false, true, ""},
        {"own camp, 0x1 outside a fight", kMonster, 0x5, false, 0, 0, 1, 1, false, false, false, true, ""},
        {"camps without a camp of mine", kMonster, 0x100, false, 0, 0, 1, 0, false, false, false, false, "对敌人"},
        {"oneself with 0x1", kSelf, 0x1, false, 0, 0, 0, 0, false, false, false, true, ""},
        {"oneself without 0x1", kSelf, 0x7E, false, 0, 0, 0, 0, false, false, false, false, "对自己"},
        {"an enemy with 0x40", kOther, 0x40, false, 0, 0, 0, 0, false, true, false, true, ""},
        {"an enemy without 0x40", kOther, 0x22, false, 0, 0, 0, 0, false, true, true, false, "对敌人"},
        {"a team mate with 0x2", kOther, 0x2, false, 0, 0, 0, 0, false, false, true, true, ""},
        {"a team mate without 0x2", kOther, 0x20, false, 0, 0, 0, 0, false, false, true, false, "对队友"},
        {"anyone else with 0x20", kOther, 0x20, false, 0, 0, 0, 0, false, false, false, true, ""},
        {"anyone else without 0x20", kOther, 0x5F, false, 0, 0, 0, 0, false, false, false, false, ""},
    };
    // World state is shared between the cases, so each round sets every input again, even those
    // that its own case leaves at the default.
    for (const Case& c : cases) {
        query.landWar = c.landWar;
        query.battleCamp = c.myCamp;
        query.battleFight = c.fight;
        // 20 is the id of the other player created above.
        query.enemies = c.enemy ? std::vector<int>{20} : std::vector<int>{};
        monster->SetFamilyKey(c.monsterKey, c.monsterKey ? 1 : 0);
        me->SetFamilyKey(c.myKey, c.myKey ? 1 : 0);
        monster->SetCamp(c.monsterCamp);
        // Leaves the team of the previous case first, otherwise every case after a team case would
        // still see a team mate.
        me->ReleaseTeam();
        if (c.team) {
            PlayerTeamMember member;
            // The name equals that of player 20, and it is the only thing set here that ties this
            // member record to that player.
            std::strcpy(member.name, "路人");
            me->SetTeamFromList(&member, 1);
        }
        // The order follows the Target enum. The actors that were added without keeping a pointer
        // are looked up by id.
        Actor* targets[] = {nullptr, me, other, mgr->FindActor(30), mgr->FindActor(40), mgr->FindActor(50),
                            mgr->FindActor(51), monster};
        Actor* target = targets[c.target];
        ui.lines.clear();
        // The silent call comes first, while the list of lines is still empty, so a message from
        // it can't be mistaken for one from the second call.
        EXPECT_EQ(CheckSkillTarget(me, target, Skill(c.flags), false), c.allowed) << c.what;
        EXPECT_TRUE(ui.lines.empty()) << c.what << ": no line without show message";
        EXPECT_EQ(CheckSkillTarget(me, target, Skill(c.flags), true), c.allowed) << c.what;
        // Comparing the whole list catches a wrong line, a line shown twice and a line shown where
        // the refusal should be silent.
        const std::vector<std::string> expected = *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        EXPECT_EQ(ui.lines, expected) << c.what;
    }
}

// Builds a crowd whose list order is the reverse of its order by distance, so taking the first
// listed and taking the nearest give different results. A test has to call ServerEntry before the
// query, since that is what lists the skill for the caster.
class CollectTargetsTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        if (HasFatalFailure()) return;
        UseGameFiles({"resbin/ov_skilldesc.bin", "resbin/ov_skillshow.bin", "resbin/ov_skilllimit.bin"});
        skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
        // The caster and the row of monsters share y = 500, so a monster's distance to the caster
        // is its x minus 500. Monster 100 + i stands at x = 1100 - 10 * i: number 100 is 600 away
        // and number 119, at x = 910, is 410 away.
        me->SetPosition(500, 500);
        // In the circle around (1000, 500) but never taken: an NPC, a corpse,
        // a removed monster.
        Npc(30, 1000, 500);
        // This one and the next are 10 and 20 from the centre, far inside the radius of 120, so
        // only their life state can keep them out.
        Monster(31, 1000, 510)->SetLifeState(kLifeDead);
        Monster(32, 1000, 520)->SetLifeState(kLifeRemoved);
        // Twenty monsters listed from the farthest to the nearest.
        for (int i = 0; i < 20; ++i) Monster(100 + i, 1100 - 10 * i, 500);
        // 200 from the centre against a radius of 120. The line, sector and box tests further down
        // do reach it.
        Monster(200, 1200, 500);  // outside the circle
    }
    void TearDown() override {
        skills.reset();
        QueryTest::TearDown();
    }
    // Skill 10003 as the server lists it: a circle of radius 120 on monsters,
    // its limit byte as given.
    void ServerEntry(uint8_t limitByte) {
        SkillEntry e;
        e.id = 10003;
        e.level = 1;
        e.kind = 2;
        e.areaShape = 2;
        e.areaSize1 = 120;
        e.targetLow = 0x4;
        uint8_t bytes[kSkillEntrySize];
        // Write fills the whole entry, so the raw limit byte has to be patched in after it. Before
        // it, the patch would be overwritten.
        e.Write(bytes);
        bytes[27] = limitByte;
        // Goes through the list parser rather than setting the field, so the tests also cover how
        // the byte is turned into a limit. Calling it again replaces the earlier values, which the
        // loops over cases rely on.
        skills->ApplySkillList(bytes, sizeof bytes, 1);
    }
    std::unique_ptr<CSkillMgr> skills;
};

TEST_F(CollectTargetsTest, TheFirstInListOrderUpToTheLimitNearestFirst) {
    struct Case {
        uint8_t limitByte;
        int max;
        std::vector<int32_t> ids;
    };
    // With a limit of 3 the monsters 100, 101 and 102 are taken, at 600, 590 and 580 from the
    // caster. Sorting by distance then turns them into 102, 101, 100. The three nearest would have
    // been 119, 118 and 117.
    const Case cases[] = {
        {3, 16, {102, 101, 100}},  // the first three listed, not the three nearest
        {2, 16, {101, 100}},
        {5, 3, {102, 101, 100}},  // the caller's max is smaller
        {0, 16, {}},              // a limit of 0 collects none
        {1, 0, {}},               // nor does a max of 0
        {1, -1, {}},
    };
    for (const Case& c : cases) {
        ServerEntry(c.limitByte);
        // The stray 999 shows that the call replaces the list, also when it collects nothing.
        std::vector<int32_t> out{999};
        EXPECT_EQ(mgr->CollectSkillTargets(out, {1000, 500}, 10003, c.max), static_cast<int>(c.ids.size()))
            << int{c.limitByte} << "/" << c.max;
        EXPECT_EQ(out, c.ids) << int{c.limitByte} << "/" << c.max;
    }
}

TEST_F(CollectTargetsTest, LimitByte255IsNoSkillLimitButTheRequestBounds) {
    struct Case {
        uint8_t limitByte;
        int max;
        size_t count;
    };
    // The expected count is the smallest of the limit, the request and the 20 living monsters in
    // the circle. 255 drops out of that comparison: 255 with 40 gives 20, and 255 with 3 gives 3.
    const Case cases[] = {{255, 16, 16}, {255, 3, 3}, {255, 40, 20}, {20, 16, 16}, {30, 40, 20}};
    for (const Case& c : cases) {
        ServerEntry(c.limitByte);
        // Only 255 becomes the marker -1; 20 and 30 are stored as they are.
        ASSERT_EQ(skills->FindSkill(10003)->s.targetLimit, c.limitByte == 255 ? -1 : c.limitByte);
        std::vector<int32_t> out;
        mgr->CollectSkillTargets(out, {1000, 500}, 10003, c.max);
        // Has to stop the test on a mismatch, because the loop below indexes the list up to count.
        // For a count of 3 it expects 102, 101, 100.
        ASSERT_EQ(out.size(), c.count) << int{c.limitByte} << "/" << c.max;
        // The first `count` monsters listed, nearest to the caster first.
        for (size_t k = 0; k < c.count; ++k) EXPECT_EQ(out[k], static_cast<int32_t>(100 + c.count - 1 - k));
    }
}

TEST_F(CollectTargetsTest, NothingWithoutCasterSkillOrArea) {
    ServerEntry(5);
    std::vector<int32_t> out;
    EXPECT_EQ(mgr->CollectSkillTargets(out, {1000, 500}, 10004, 16), 0) << "a skill not listed for the caster";
    EXPECT_EQ(mgr->CollectSkillTargets(out, {1000, 500}, 99999, 16), 0) << "no such skill";
    // Changes the loaded skill in place, so this query fails on the kind alone.
    skills->FindSkill(10003)->s.kind = 1;
    EXPECT_EQ(mgr->CollectSkillTargets(out, {1000, 500}, 10003, 16), 0) << "not an area skill";
    // Lists the skill again to undo the changed kind. Otherwise the next query would return 0 for
    // the wrong reason.
    ServerEntry(5);
    ctx.mainPlayer = nullptr;
    EXPECT_EQ(mgr->CollectSkillTargets(out, {1000, 500}, 10003, 16), 0) << "no main player";
    EXPECT_TRUE(out.empty());
}

TEST_F(CollectTargetsTest, LineAndSectorAroundTheCaster) {
    // A line from the caster toward x: 80 wide, 700 long (to x = 1200).
    ServerEntry(255);
    // The limit of 255 and the request for 40 both lie above the 21 living monsters, so the counts
    // below depend on the shape alone. The pointer is kept and edited in place between the
    // queries.
    CSkill* s = skills->FindSkill(10003);
    s->s.areaShape = 1;
    s->s.areaSize1 = 80;
    s->s.areaSize2 = 700;
    std::vector<int32_t> out;
    // The 20 of the crowd plus number 200, which stands exactly at the far end: 500 + 700 = 1200.
    // The corpse and the removed monster lie 10 and 20 off the axis, inside the width, and are
    // still left out.
    EXPECT_EQ(mgr->CollectSkillTargets(out, {1000, 500}, 10003, 40), 21);
    EXPECT_EQ(out.front(), 119);
    EXPECT_EQ(out.back(), 200);
    // A sector cast on the caster's own spot has no axis and hits nothing.
    s->s.areaShape = 3;
    // 1000 is more than the 700 to the farthest monster, so the empty result comes from the
    // missing axis and not from too short a reach.
    s->s.areaSize1 = 1000;
    s->s.areaSize2 = 360;
    EXPECT_EQ(mgr->CollectSkillTargets(out, {500, 500}, 10003, 40), 0);
    // Aimed along x it takes everything within its radius.
    EXPECT_EQ(mgr->CollectSkillTargets(out, {600, 500}, 10003, 40), 21);
    // A line aimed at the caster cannot be built.
    s->s.areaShape = 1;
    EXPECT_EQ(mgr->CollectSkillTargets(out, {500, 500}, 10003, 40), 0);
}

TEST_F(CollectTargetsTest, CollectInAreaAppendsUntilTheListHoldsMax) {
    ServerEntry(255);
    SkillArea box;  // x 900..1200, y 450..550: every monster of the crowd
    // The box is a corner and two extents: 900 + 300 = 1200 and 450 + 100 = 550. Number 200 stands
    // right on the edge at x = 1200 and counts as inside.
    box.a = 900, box.b = 450, box.c = 300, box.d = 100;
    // An entry already in the list counts toward max, so a max of 4 leaves room for three
    // monsters.
    std::vector<Actor*> out{me};
    // The result is the length of the list afterwards, not the number added.
    EXPECT_EQ(CollectInArea(*mgr, me, out, box, skills->FindSkill(10003), 4, false), 4);
    EXPECT_EQ(Ids(out), (std::vector<int32_t>{1, 100, 101, 102})) << "list order, after what the list held";
    // Nothing more fits, yet the last argument still sorts the whole list, earlier entries
    // included. The caster, at distance 0 from itself, stays in front.
    EXPECT_EQ(CollectInArea(*mgr, me, out, box, skills->FindSkill(10003), 4, true), 4) << "already full";
    EXPECT_EQ(Ids(out), (std::vector<int32_t>{1, 102, 101, 100})) << "nearest to the caster first";
    out.clear();
    EXPECT_EQ(CollectInArea(*mgr, me, out, box, skills->FindSkill(10003), 100, false), 21);
    EXPECT_EQ(out.back()->GetId(), 200);
}

}  // namespace
