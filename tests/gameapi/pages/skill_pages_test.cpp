// The skill window's functions on the demo skills: status and the learn
// test, requests and the simulated mode, the tree page's icon places.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/res_table.h"
#include "gameapi/pages/pages.h"
#include "gameapi/pages/skill_page_layout.h"
#include "tests/gameapi/pages/page_events.h"
#include "tests/support/test_support.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_query.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/item/item_mgr.h"
#include "world/player/state_actions.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"

namespace apitest {
namespace {

// Drives the skill window's script functions against the demo skills, then checks the script's
// answers as well as the requests, events and player state they leave behind. Each fixture test
// starts with profession 1, 12 skill points, 100 money, and skills 10002 and 10003 at level 1.
// Script values are read as text through Call, while changes are made directly on the skill
// manager, the item manager and the player. Those changes carry over within a test, so a step that
// breaks a condition has to restore it before the next check. The layout test needs none of this
// and builds its pages by hand.
class SkillPagesTest : public SlotsTest {
protected:
    // The base runs first because the player and the managers used here must exist by then. The
    // event sink goes in last, so pageEvents holds nothing from the setup itself.
    void SetUp() override {
        SlotsTest::SetUp();
        ASSERT_NE(g_pSkillMgr, nullptr);
        const std::filesystem::path pages = yxtest::GameDir() / "res/skillconfig.lua";
        ASSERT_TRUE(std::filesystem::exists(pages)) << "demo content missing: " << pages;
        // Both the copy and the load use a path relative to the working directory. Overwriting
        // lets the setup repeat for every test, since copy_file would otherwise fail on the file
        // left by the one before.
        std::filesystem::create_directories("res");
        std::filesystem::copy_file(pages, "res/skillconfig.lua", std::filesystem::copy_options::overwrite_existing);
        g_pSkillMgr->LoadSkillPages("res/skillconfig.lua");
        me->SetProfession(1);
        // The profession is set on the player and on the skill manager separately; the learn test
        // below refuses a skill that is not in the profession's list.
        g_pSkillMgr->SetProfession(1);
        g_pSkillMgr->skillPoints = 12;
        g_pItemMgr->SetMoney(100, 0, -1);
        Learn(10002, 1);
        Learn(10003, 1);
        // Drops whatever the steps above may have recorded, so tests can count requests from zero.
        requests.clear();
        SetGameEventSink(&pageEvents);
    }
    // The skill pages keep state outside the fixture, such as the page that SelectedSkillTreePage
    // returns. It is reset here so that one test's choice does not reach the next, and before the
    // base takes its own objects down.
    void TearDown() override {
        ResetSkillPageState();
        SlotsTest::TearDown();
    }
    // Applies an entry straight to the skill manager, without a request. Calling it again for a
    // known id replaces the level, which is how tests raise 10003 from 1 to 2. The casts mean that
    // the id must fit 16 bits and the level 8 signed bits.
    void Learn(int id, int level) {
        SkillEntry e;
        e.id = static_cast<uint16_t>(id);
        e.level = static_cast<int8_t>(level);
        e.targetLow = 0x1;  // usable on oneself
        g_pSkillMgr->ApplySkillEntry(e, false);
    }
    // Stores the expression in the Lua global r and reads it back as text, so numbers and booleans
    // compare as "1" or "true". A later call overwrites r, and only the first of several results
    // is kept.
    std::string Call(const std::string& expr) {
        Run("r = " + expr);
        return Global("r");
    }

    PageEvents pageEvents;
};

TEST_F(SkillPagesTest, TheLearnTest) {
    // 10005 needs level 1, 100 in money, a free point and, of 10099 (no such
    // skill) and 10003, the first the player has: 10003.
    EXPECT_TRUE(g_pSkillMgr->PassesLearnTest(10005));
    // The changes are plain function pointers, so the lambdas cannot capture: they reach the
    // managers through globals and get the player as an argument.
    struct Case {
        const char* what;
        void (*change)(CMainPlayer&);
    } kRefusals[] = {
        {"no free point", [](CMainPlayer&) { g_pSkillMgr->skillPoints = 0; }},
        {"money short", [](CMainPlayer&) { g_pItemMgr->SetMoney(99, 0, -1); }},
        {"level short", [](CMainPlayer& player) { player.Attrib().SetValue(42, 0); }},
        {"prerequisite not learned", [](CMainPlayer&) {
             // Replaces the learned 10003 with an entry whose level is left at its default. 10005
             // then has no prerequisite that counts, until Learn(10003, 1) writes the skill again.
             SkillEntry e;
             e.id = 10003;
             e.flags = 0x2;
             g_pSkillMgr->ApplySkillEntry(e, false);
         }},
    };
    // Each round breaks one condition, expects a refusal from both the C++ test and the script,
    // then restores all four conditions. The closing check shows that the refusal came from that
    // one change and that nothing leaks into the next round.
    for (const Case& c : kRefusals) {
        c.change(*me);
        EXPECT_FALSE(g_pSkillMgr->PassesLearnTest(10005)) << c.what;
        EXPECT_EQ(Call("SkillGetStatus(100, 10005).bcanlearn"), "0") << c.what;
        g_pSkillMgr->skillPoints = 12;
        g_pItemMgr->SetMoney(100, 0, -1);
        me->Attrib().SetValue(42, 10);
        Learn(10003, 1);
        EXPECT_TRUE(g_pSkillMgr->PassesLearnTest(10005)) << c.what;
    }
    // Money is compared in 64 bits.
    g_pItemMgr->SetMoney(0, 1, -1);
    // The amount is 0 in the low half and 1 in the high half, which is 4294967296. A comparison of
    // the low half alone would see 0 against 100 and refuse.
    EXPECT_TRUE(g_pSkillMgr->PassesLearnTest(10005));
    // Tier 6 needs 3 points spent on its page: 10002 and 10003 make 2, then 3.
    EXPECT_FALSE(g_pSkillMgr->PassesLearnTest(10006));
    Learn(10003, 2);
    EXPECT_TRUE(g_pSkillMgr->PassesLearnTest(10006));
    // Not in the profession's list, or no such skill.
    EXPECT_FALSE(g_pSkillMgr->PassesLearnTest(14001));
    EXPECT_FALSE(g_pSkillMgr->PassesLearnTest(777));
}

TEST_F(SkillPagesTest, StatusOfASkill) {
    Run("s = SkillGetStatus(100, 10003)");
    const std::pair<const char*, const char*> kLearned[] = {
        {"s.blearned", "true"}, {"s.bupgrade", "true"},  {"s.busable", "true"},      {"s.bstudy", "false"},
        {"s.name", "旋风斩"},   {"s.level", "1"},        {"s.maxlevel", "3"},        {"s.bcanlearn", "1"},
        {"s.bupgradepoint", "1"}, {"s.bupgradelevel", "1"},
    };
    for (const auto& [expr, want] : kLearned) EXPECT_EQ(Call(expr), want) << expr;
    // The level stays at 1 for the rest of the test. That is still enough for 10005, which needs
    // level 1, so the checks below find it learnable.
    me->Attrib().SetValue(42, 1);  // level 2 of 10003 needs level 2
    EXPECT_EQ(Call("SkillGetStatus(100, 10003).bupgradelevel"), "0");
    // Unlearned but learnable; a slot kind counts from 1 and always "can learn".
    EXPECT_EQ(Call("SkillGetStatus(100, 10005).bstudy"), "true");
    EXPECT_EQ(Call("SkillGetStatus(100, 10005).blearned"), "false");
    EXPECT_EQ(Call("SkillGetStatus(101, 10005).bcanlearn"), "1");
    EXPECT_EQ(Call("SkillGetStatus(102, 1).bcanlearn"), "1");
    // No skill: the neutral table.
    Run("s = SkillGetStatus(100, 777)");
    // An unknown id still yields a filled table, so a script can read its fields without testing
    // for nil. Note that maxlevel is 5 here, not 0.
    const std::pair<const char*, const char*> kNone[] = {
        {"s.blearned", "false"}, {"s.name", ""}, {"s.level", "0"}, {"s.maxlevel", "5"}, {"s.bcanlearn", "0"},
    };
    for (const auto& [expr, want] : kNone) EXPECT_EQ(Call(expr), want) << expr;
    // A skill not usable yet, linked to a usable one, reports that one.
    SkillEntry linked;
    linked.id = 10004;
    linked.level = 1;
    // With this flag the entry is learned but not usable yet, so the status follows linkedSkill.
    // The name expected below is therefore that of 10002, and busable is true.
    linked.flags = 0x1;
    linked.linkedSkill = 10002;
    g_pSkillMgr->ApplySkillEntry(linked, false);
    EXPECT_EQ(Call("SkillGetStatus(100, 10004).name"), "重击");
    EXPECT_EQ(Call("SkillGetStatus(100, 10004).busable"), "true");
    EXPECT_EQ(Call("SkillGetNumber(119)"), Call("SkillGetNumber(100)"));
    EXPECT_EQ(Call("SkillGetNumber(7)"), "0");
    EXPECT_EQ(Call("SkillGetPoints()"), "12");
    EXPECT_EQ(Call("SkillCanForget()"), "false");
}

TEST_F(SkillPagesTest, RequestsAndTheSimulatedMode) {
    // Four calls make three requests: the unknown skill 777 sends nothing. Upgrade and forget
    // share id 14 and differ in their first byte, 3 against 2.
    Run("SkillLearn(100, 10005) SkillUpgrade(100, 10003) SkillForget(100, 10002) SkillLearn(100, 777)");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].id, 28);
    EXPECT_EQ(requests[0].U8(0), 5);
    // The skill id follows the first byte, low byte first: 10005 is 0x2715, so the bytes are 21
    // and 39, and 21 + 39 * 256 gives 10005. The shift binds tighter than the bitwise or.
    EXPECT_EQ(requests[0].U8(1) | requests[0].U8(2) << 8, 10005);
    EXPECT_EQ(requests[1].id, 14);
    EXPECT_EQ(requests[1].U8(0), 3);
    EXPECT_EQ(requests[2].id, 14);
    EXPECT_EQ(requests[2].U8(0), 2);
    requests.clear();
    // Simulated: at least 50 points to try with, nothing sent, all restored.
    Run("StartSimuSkill()");
    EXPECT_EQ(pageEvents.Take(), "1317 1238 ");
    EXPECT_EQ(Call("SkillGetPoints()"), "50");
    // In the simulation both calls act at once on the local skills. 10003 goes from 1 to 2, not to
    // 3, because the real upgrade request above changed nothing locally. The two steps cost 2 of
    // the 50 points and raise the points used on page 1 from 2 to 4.
    Run("SkillUpgrade(100, 10003) SkillLearn(100, 10005)");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(Call("SkillGetStatus(100, 10003).level"), "2");
    EXPECT_EQ(Call("SkillGetStatus(100, 10005).blearned"), "true");
    EXPECT_EQ(Call("SkillGetPoints()"), "48");
    EXPECT_EQ(Call("GetUsedPoints(100, 1)"), "4");
    // Empties the events raised while trying skills out, so the next Take shows only those of
    // EndSimuSkill.
    pageEvents.Take();
    Run("EndSimuSkill()");
    EXPECT_EQ(pageEvents.Take(), "1317 1238 ");
    EXPECT_EQ(Call("SkillGetPoints()"), "12");
    EXPECT_EQ(Call("SkillGetStatus(100, 10003).level"), "1");
    EXPECT_EQ(Call("SkillGetStatus(100, 10005).blearned"), "false");
    EXPECT_EQ(Call("GetUsedPoints(100, 1)"), "2");
    EXPECT_EQ(Call("GetUsedPoints(100, 2)"), "0");
    EXPECT_EQ(Call("GetUsedPoints(99, 1)"), "0");
}

TEST_F(SkillPagesTest, LearntByProfessionGradeAndThePendingSkill) {
    EXPECT_EQ(Call("IsSkillLearnt(10003, 100)"), "true");
    EXPECT_EQ(Call("IsSkillLearnt(10005, 100)"), "false");
    // For kind 1 the answer depends on the player's professions, not on a learned entry. While the
    // profession is 0, base 5 has 13601 and base 2 has 13602. The last row keeps base 5 but sets
    // profession 1, and 13601 no longer counts.
    struct Case {
        int profession, base, id;
        const char* want;
    } kGrades[] = {{0, 5, 13601, "true"}, {0, 5, 13602, "false"}, {0, 2, 13602, "true"},
                   {0, 2, 13601, "false"}, {1, 5, 13601, "false"}};
    for (const Case& c : kGrades) {
        me->SetProfession(c.profession);
        me->SetBaseProfession(c.base);
        EXPECT_EQ(Call("IsSkillLearnt(" + std::to_string(c.id) + ", 1)"), c.want) << c.base << " " << c.id;
    }
    EXPECT_EQ(Call("CancelCurSkill()"), "false");
    me->SetPendingSkill(10003);  // an area skill: not used on oneself
    EXPECT_EQ(Call("CheckUseSkillOnOneself()"), "false");
    // The refusal just before left the area skill waiting, so there is something to cancel and the
    // answer is true.
    EXPECT_EQ(Call("CancelCurSkill()"), "true");
    EXPECT_EQ(me->GetPendingSkill(), 0);
    me->SetPendingSkill(10002);
    features.cooling.insert(10002);
    EXPECT_EQ(Call("CheckUseSkillOnOneself()"), "false");
    EXPECT_EQ(me->GetTargetId(), 0);
    features.cooling.clear();
    // Waiting for the pointer to pick a target: not turned on oneself.
    me->SetPendingSkill(10002, true);
    EXPECT_EQ(Call("CheckUseSkillOnOneself()"), "false");
    EXPECT_EQ(me->GetTargetId(), 0);
    // The same skill, now neither cooling nor waiting for a pick, goes through. This shows that
    // the two refusals above came from those conditions alone.
    me->SetPendingSkill(10002);
    EXPECT_EQ(Call("CheckUseSkillOnOneself()"), "true");
    EXPECT_EQ(me->GetTargetId(), me->GetId());
}

TEST_F(SkillPagesTest, TreePagePlaces) {
    // Page 1: two lines of two; the fourth entry at its own place.
    const struct {
        int entry;
        const char* id;
        const char* ox;
        const char* oy;
    } kPlaces[] = {{0, "10002", "49", "5"}, {1, "10003", "149", "5"}, {2, "10004", "49", "61"}, {3, "10005", "149", "61"}};
    for (const auto& c : kPlaces) {
        Run("e = GetPageSkill(1, " + std::to_string(c.entry) + ")");
        EXPECT_EQ(Global("e") == "nil", false);
        EXPECT_EQ(Call("e.id"), c.id) << c.entry;
        EXPECT_EQ(Call("e.ox"), c.ox) << c.entry;
        EXPECT_EQ(Call("e.oy"), c.oy) << c.entry;
    }
    // An entry out of range or an unknown page gives an empty table, not nil: next raises an error
    // on nil, but returns nil for an empty table.
    EXPECT_EQ(Call("next(GetPageSkill(1, 4))"), "nil");
    EXPECT_EQ(Call("next(GetPageSkill(1, -1))"), "nil");
    EXPECT_EQ(Call("next(GetPageSkill(77, 0))"), "nil");
    EXPECT_EQ(Call("GetPageSkillInfo(1).name"), "基础");
    EXPECT_EQ(Call("GetPageSkillInfo(1).skillnum"), "4");
    EXPECT_EQ(Call("GetPageSkillInfo(1).height"), "150");
    EXPECT_EQ(Call("GetPageSkillInfo(77).name"), "");
    EXPECT_EQ(Call("GetPageSkillInfo(77).skillnum"), "0");
    EXPECT_EQ(Call("GetPageSkillInfo(77).height"), "150");
    Run("SetSkillTreePage(2)");
    EXPECT_EQ(SelectedSkillTreePage(), 2);
}

TEST(SkillPageLayoutTest, GapsAndHeights) {
    // The gap does not simply shrink as the count grows: 2 gives 68, while 1, 3 and 4 give 26.
    // From 8 on it is 0.
    const std::pair<int, int> kGaps[] = {{1, 26}, {2, 68}, {3, 26}, {4, 26}, {5, 14}, {6, 7}, {7, 1}, {8, 0}, {40, 0}};
    for (auto [n, gap] : kGaps) EXPECT_EQ(SkillPageLayout::Gap(n), gap) << n;
    // Height: the lowest fixed icon (y 200) or the last line, at least 150.
    const struct {
        int fixedY, line, height;
    } kHeights[] = {{200, 0, 248}, {-1, 0, 150}, {-1, 1, 150}, {-1, 2, 165}, {-1, 3, 221}};
    for (const auto& c : kHeights) {
        SkillPage page;
        SkillPageSkill fixed, placed;
        fixed.xabspos = 3;
        fixed.yabspos = c.fixedY;
        placed.xpos = 0;
        placed.ypos = c.line;
        page.skills = {fixed, placed};
        EXPECT_EQ(SkillPageLayout(page).Height(), c.height) << c.fixedY << " " << c.line;
    }
    // Hostile numbers from the page file stay within 32 bits.
    SkillPage wide;
    SkillPageSkill far;
    // At 56 per line this place would lie near 112 billion, far past the 32-bit limit of
    // 2147483647. Both the place and the height must stop at that limit instead of wrapping
    // around.
    far.xpos = 2000000000;
    far.ypos = 2000000000;
    wide.skills = {far};
    int ox = 0, oy = 0;
    SkillPageLayout layout(wide);
    layout.Place(far, ox, oy);
    EXPECT_EQ(oy, INT32_MAX);
    EXPECT_EQ(layout.Height(), INT32_MAX);
}

// Picking a team member while a skill waits for its target casts that skill
// on the member, but only a skill that may take a team member, is not an
// area skill and is not cooling down; a skill waiting without the pick only
// has the member targeted.
TEST_F(SkillPagesTest, SelectingATeamMemberCastsTheSkillWaitingForItsTarget) {
    ASSERT_NE(g_pActorMgr, nullptr);
    // What each action state allows: a standing player may attack.
    const std::filesystem::path table = yxtest::GameDir() / "resbin/ov_action.bin";
    ASSERT_TRUE(std::filesystem::exists(table)) << "demo content missing: " << table;
    std::filesystem::create_directories("resbin");
    std::filesystem::copy_file(table, "resbin/ov_action.bin", std::filesystem::copy_options::overwrite_existing);
    CResTable actionsRes("ov_action.bin");
    StateActionTable actions(&actionsRes);
    ASSERT_TRUE(actions.IsLoaded());
    // The table is installed for the class, not for this one player, and it is a local object. The
    // last line of the test takes it out again before it goes out of scope.
    CMainPlayer::SetStateActions(&actions);
    RefPtr<PlayerActor> ann = RefPtr<PlayerActor>::Adopt(new PlayerActor(31, nullptr));
    ann->SetName("Ann");
    // 20 units away, well within the range of 60 that the entries below carry, so distance does
    // not decide any case.
    ann->SetPosition(me->X() + 20, me->Y());
    g_pActorMgr->AddActor(ann.get());
    me->SetName("我");
    std::vector<PlayerTeamMember> members(2);
    std::strncpy(members[0].name, "我", sizeof members[0].name - 1);
    members[0].flag = PlayerTeam::kLeaderFlag;
    std::strncpy(members[1].name, "Ann", sizeof members[1].name - 1);
    me->UpdateTeamFromList(members.data(), 2);
    // The list above is filled with names and a flag only; setting the id ties the second member
    // to Ann's actor.
    me->GetTeam()->At(1).id = 31;
    me->Attrib().SetValue(35, 1000);  // mana for any of them
    // 10001 strikes one target, 10005 an area; neither needs a weapon.
    struct Case {
        const char* what;
        int skill;
        int targets;       // the learnt skill's target bits
        bool pick;         // waiting for the pointer to pick the target
        bool cooling;
        bool cast;
    } const cases[] = {
        {"a single-target skill for team members", 10001, kTargetTeam, true, false, true},
        {"the same, cooling down", 10001, kTargetTeam, true, true, false},
        {"waiting without the pick: only targeted", 10001, kTargetTeam, false, false, false},
        {"a skill no team member may take", 10001, kTargetSelf, true, false, false},
        {"an area skill", 10005, kTargetTeam, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillEntry e;
        e.id = static_cast<uint16_t>(c.skill);
        e.level = 1;
        e.targetLow = static_cast<uint8_t>(c.targets);
        e.kind = static_cast<int8_t>(c.skill == 10005 ? kSkillArea : kSkillTargeted);
        e.range = 60;
        // Written again in each round, so the target bits of this case replace those the previous
        // case gave the same skill.
        g_pSkillMgr->ApplySkillEntry(e, false);
        features.cooling.clear();
        if (c.cooling) features.cooling.insert(c.skill);
        // Clears the attack, the target and the waiting skill left by the round before. Otherwise
        // a task queued by the first row could pass for one queued later.
        me->ClearTasks();
        me->SetTarget(0);
        me->SetPendingSkill(c.skill, c.pick);
        Run("TeamSelectMember('Ann')");
        // The member becomes the target in every case, cast or not.
        EXPECT_EQ(me->GetTargetId(), 31);
        const QueuedTask* task = me->Tasks().Front();
        if (c.cast) {
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->kind(), kTaskAttack);
            EXPECT_EQ(task->GetArg(1), 31) << "aimed at the member";
            EXPECT_EQ(task->GetArg(2), c.skill);
            EXPECT_EQ(me->GetPendingSkill(), 0) << "no longer waiting";
        } else {
            // Another kind of task may be queued; only an attack would mean that the skill was
            // cast.
            EXPECT_TRUE(task == nullptr || task->kind() != kTaskAttack);
            EXPECT_EQ(me->GetPendingSkill(), c.skill) << "still waiting";
        }
    }
    me->SetPendingSkill(0);
    me->ClearTeam();
    g_pActorMgr->RemoveActor(31);
    CMainPlayer::SetStateActions(nullptr);
}

}  // namespace
}  // namespace apitest
