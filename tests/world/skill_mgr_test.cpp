// The skill manager on the demo skill tables: records and fallbacks, server
// skill lists, the simulation, the mount skill bar, limits, pages and shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/world/support/item_fixture.h"
#include "world/skill/rpg_state.h"
#include "world/actor/actor_template.h"
#include "world/skill/skill_mgr.h"

using worldtest::ItemTest;

namespace {

// Runs a CSkillMgr on the demo tables, on top of the item fixture. The tests play the server: they
// fill SkillEntry values, turn them into the bytes of a skill list and apply them, then look at
// the CSkill objects that the manager hands out.
class SkillTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // The files have to be in place before the manager is made, because its constructor loads
        // them.
        UseGameFiles({"resbin/ov_skilldesc.bin", "resbin/ov_skillshow.bin", "resbin/ov_skilllimit.bin",
                      "resbin/ov_sound.bin", "res/skillconfig.lua"});
        skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
    }
    void TearDown() override {
        // The skill manager goes before the item fixture it was built on, the reverse of SetUp.
        skills.reset();
        ItemTest::TearDown();
    }
    // Writes the entries back to back with no count in front, so entry i starts at i *
    // kSkillEntrySize. The count is passed to ApplySkillList separately, which lets a test make
    // the two disagree.
    static std::string Entries(const std::vector<SkillEntry>& list) {
        std::string out;
        for (const SkillEntry& e : list) {
            uint8_t b[kSkillEntrySize];
            e.Write(b);
            out.append(reinterpret_cast<const char*>(b), sizeof b);
        }
        return out;
    }
    void Apply(const std::vector<SkillEntry>& list) {
        const std::string bytes = Entries(list);
        skills->ApplySkillList(bytes.data(), bytes.size(), static_cast<int>(list.size()));
    }
    // Sets the id and level and leaves the rest at its defaults, which make the skill learned and
    // usable. Tests add flag 0x1 for a skill that is not usable, 0x2 to forget it and 0x4 to clear
    // usable2.
    static SkillEntry Entry(int id, int level) {
        SkillEntry e;
        e.id = static_cast<uint16_t>(id);
        e.level = static_cast<int8_t>(level);
        return e;
    }
    std::unique_ptr<CSkillMgr> skills;
};

TEST_F(SkillTest, SkillObjectsFromLevelOneRecords) {
    EXPECT_EQ(g_pSkillMgr, skills.get());
    EXPECT_EQ(skills->GetMasterCount(), 14);  // the demo table's level-1 records
    const CSkill* circle = skills->FindSkill(10003);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->kind, kItemSkill);
    EXPECT_TRUE(circle->IsSkill());
    EXPECT_EQ(circle->s.level, 1);
    EXPECT_EQ(circle->s.kind, 2);
    EXPECT_EQ(circle->s.areaShape, 2);
    EXPECT_EQ(circle->s.areaSize1, 120);
    EXPECT_EQ(circle->s.targetLimit, 5);
    EXPECT_EQ(circle->s.manaCost, 20);
    EXPECT_EQ(circle->s.range, 60);
    EXPECT_EQ(circle->GetPictureImageId(), 5003);
    EXPECT_EQ(skills->FindSkill(10002)->s.targetFlags, 0x101);
    EXPECT_EQ(skills->FindSkill(13002)->s.specialBar, 1);
    // FindSkill has no fallback: an id it does not know gives null, where FindResRecord would
    // answer with another skill's record.
    EXPECT_EQ(skills->FindSkill(0), nullptr);
    EXPECT_EQ(skills->FindSkill(10007), nullptr);
    // The cache answers the same object again.
    EXPECT_EQ(skills->FindSkill(10003), circle);
}

TEST_F(SkillTest, RecordFallbacks) {
    // Skill 5 has no record, so the lookup answers with that of 10001. Level 0 is raised to 1
    // first, as the logged (5, 1) shows. A record starts with its level in bytes 0 and 1 and its
    // skill id in bytes 2 and 3.
    const uint8_t* r = skills->FindResRecord(5, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RecU16(r, 2), 10001);
    EXPECT_EQ(RecU16(r, 0), 1);
    EXPECT_EQ(CountInLog("CSkillMgr::FindResRecord(5, 1) return NULL"), 1);
    EXPECT_EQ(RecU16(skills->FindResRecord(10002, 3), 0), 3);
    // A negative level is raised to 1 as well.
    EXPECT_EQ(RecU16(skills->FindResRecord(10002, -4), 0), 1);
}

TEST_F(SkillTest, MissingFallbackSkillRecord) {
    Put("resbin/nofallback.bin", worldtest::MakeTable(kSkillDescSize, 1, [](int, uint8_t* r) {
            bytes::StoreLe16(r, 1);
            bytes::StoreLe16(r + 2, 20001);
        }));
    // The fixture's manager has to go first, because making and destroying a manager both change
    // g_pSkillMgr.
    skills.reset();
    CSkillMgr skillMgr("nofallback.bin");
    EXPECT_EQ(skillMgr.FindResRecord(77, 1), nullptr);
    // The logged id is 10001 and not 77: the fallback was looked up in its turn and was missing
    // too.
    EXPECT_EQ(CountInLog("CSkillMgr::FindResRecord(10001, 1) return NULL"), 1);
    // A skill shortcut whose skill and fallback are missing keeps its id.
    auto sc = CItem::MakeShortcut(99999, 100);
    EXPECT_EQ(CountInLog("Cannot find shortcut skill 99999"), 1);
    // Shortcuts fall back to skill 11001, not to the 10001 that record lookups use.
    EXPECT_EQ(CountInLog("Cannot find shortcut skill 11001"), 1);
    // The record's id field has 16 bits, so 99999 is kept as 99999 - 65536 = 34463.
    EXPECT_EQ(RecU16(sc->Record(), 2), static_cast<uint16_t>(99999));
}

TEST_F(SkillTest, ShortTablesCountAsMissing) {
    Put("resbin/ov_skilllimit.bin", worldtest::MakeTable(40, 1, [](int, uint8_t* r) { bytes::StoreLe32(r, 10003); }));
    // Little-endian storage puts level 1 in bytes 0 and 1 and id 10001 in bytes 2 and 3. The
    // record would match a lookup for 10001, so it is the record size alone that makes the table
    // count as missing.
    Put("resbin/short.bin", worldtest::MakeTable(400, 1, [](int, uint8_t* r) { bytes::StoreLe32(r, 10001 << 16 | 1); }));
    skills.reset();
    CSkillMgr skillMgr("short.bin");
    EXPECT_EQ(skillMgr.GetMasterCount(), 0);
    EXPECT_EQ(skillMgr.FindSkill(10001), nullptr);
    EXPECT_NE(Log().find("resbin\\short.bin: record size 400, 402 needed"), std::string::npos);
    EXPECT_NE(Log().find("resbin\\ov_skilllimit.bin: record size 40, 84 needed"), std::string::npos);
}

TEST_F(SkillTest, ShortcutsOfSkills) {
    mgr->SetShortcut(2, 100, 10002);
    CItem* sc = mgr->GetItem(0, 2);
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->IsSkill());
    EXPECT_EQ(sc->count, 1);
    EXPECT_EQ(sc->GetPictureImageId(), 5002);
    mgr->SetShortcut(3, 100, 10099);  // no such skill: nothing
    EXPECT_EQ(mgr->GetItem(0, 3), nullptr);
    // MakeShortcut still returns an item for an unknown skill, whereas SetShortcut above left the
    // slot empty.
    auto missing = CItem::MakeShortcut(10099, 101);
    EXPECT_EQ(CountInLog("Cannot find shortcut skill 10099"), 1);
    EXPECT_EQ(missing->GetPictureImageId(), 5101);  // shown as skill 11001
}

TEST_F(SkillTest, ResetClearsTheHighTargetFlagUntilAServerEntrySetsIt) {
    skills->ResetSkills(1);
    CSkill* s = skills->FindSkill(10002);
    // The table gives this skill 0x101; the reset keeps the low part and drops 0x100.
    EXPECT_EQ(s->s.targetFlags, 0x1);
    EXPECT_EQ(s->s.learned, 0);
    SkillEntry e = Entry(10002, 2);
    e.targetHigh = 1;
    e.targetLow = 0x3;
    Apply({e});
    // targetHigh 1 supplies 0x100 and targetLow supplies 0x3, together 0x103. The pointer taken
    // before the entry is still the skill's object, since entries update it in place.
    EXPECT_EQ(s->s.targetFlags, 0x103);
    EXPECT_EQ(s->s.learned, 1);
}

// During a simulation the player's trial changes are made on the ordinary skill objects, while
// separate copies hold the server's state. Ending it writes the copies back, so trial upgrades
// vanish and entries that arrived meanwhile take effect. The pointers h and c stay good
// throughout.
TEST_F(SkillTest, RoundTripThroughASimulation) {
    skills->skillPoints = 3;
    skills->ResetSkills(1);
    SkillEntry heavy = Entry(10002, 2);
    heavy.castTime = 450;
    heavy.cooldown = 25;
    heavy.targetHigh = 1;
    SkillEntry circle = Entry(10003, 1);
    circle.areaSize1 = 130;
    circle.flags = 0x4;
    // An entry with id 0 names no skill. It stands between two real ones to show that the entry
    // after it is still read.
    SkillEntry none = Entry(0, 3);
    Apply({heavy, none, circle});
    CSkill* h = skills->FindSkill(10002);
    CSkill* c = skills->FindSkill(10003);
    EXPECT_EQ(h->s.level, 2);
    // The entry counts cooldown in units of 100 ms: 25 becomes 2500.
    EXPECT_EQ(h->s.cooldownMs, 2500);
    EXPECT_EQ(h->s.castTime, 450);
    EXPECT_EQ(h->s.usable, 1);
    EXPECT_EQ(c->s.usable2, 0);
    EXPECT_EQ(c->s.areaSize1, 130);

    skills->StartSimulation();
    // The simulation has its own 50 points to spend; the real 3 come back when it ends.
    EXPECT_EQ(skills->skillPoints, 50);
    events.dispatched.clear();
    skills->UpgradeSkill(10002);
    EXPECT_EQ(h->s.level, 3);
    // An upgrade takes its values from the table, so the 450 the server had sent is replaced until
    // the simulation ends.
    EXPECT_EQ(h->s.castTime, 500);  // from the level-3 record
    EXPECT_EQ(h->s.usable, 1);
    EXPECT_EQ(skills->skillPoints, 49);
    ASSERT_EQ(events.dispatched.size(), 2u);
    EXPECT_EQ(events.dispatched[0].id, 1317u);
    EXPECT_EQ(events.dispatched[1].id, 1238u);
    skills->LearnSkill(10005);
    EXPECT_EQ(skills->FindSkill(10005)->s.learned, 1);
    // Learning raises two more events on top of the upgrade's two.
    EXPECT_EQ(events.dispatched.size(), 4u);
    // The server's word during the simulation goes to the copies.
    SkillEntry circle2 = Entry(10003, 2);
    circle2.areaSize1 = 140;
    Apply({circle2});
    EXPECT_EQ(c->s.level, 1);
    EXPECT_EQ(skills->FindSimSkill(10003)->s.level, 2);

    skills->EndSimulation();
    EXPECT_FALSE(skills->IsSimulating());
    EXPECT_EQ(skills->skillPoints, 3);
    EXPECT_EQ(h->s.level, 2);
    EXPECT_EQ(h->s.castTime, 450);
    EXPECT_EQ(c->s.level, 2);
    EXPECT_EQ(c->s.areaSize1, 140);
    // 10005 was learned in the simulation alone, so it is unlearned again.
    EXPECT_EQ(skills->FindSkill(10005)->s.learned, 0);
    EXPECT_EQ(skills->FindSimSkill(10003), nullptr);
}

TEST_F(SkillTest, ActionHintsOfLearningAndGrowing) {
    skills->ResetSkills(0);
    struct Step {
        int id, level, extra;
        std::vector<int> hints;
    };
    // The steps build on one another, because a hint depends on what the step before left.
    // Learning 10002 gives hint 7, the same entry again gives none, and level 2 gives 9. For 11005
    // the level stays at 1 and the growing extra value raises the hints, until 700 after 600
    // brings nothing new.
    const Step steps[] = {
        {10002, 1, 0, {7}},       {10002, 1, 0, {}},        {10002, 2, 0, {9}},
        {11005, 1, 0, {7}},       {11005, 1, 150, {36}},    {11005, 1, 250, {37}},
        {11005, 1, 600, {38}},    {11005, 1, 700, {}},      {11002, 1, 0, {7}},
        {11002, 1, 600, {39}},
    };
    for (const Step& s : steps) {
        // Cleared for each step, so the comparison sees just the hints of that step.
        notices.hints.clear();
        SkillEntry e = Entry(s.id, s.level);
        e.extraValue = static_cast<int16_t>(s.extra);
        Apply({e});
        EXPECT_EQ(notices.hints, s.hints) << s.id << " " << s.level << " " << s.extra;
    }
}

TEST_F(SkillTest, ForgettingAndLinks) {
    skills->ResetSkills(1);
    SkillEntry a = Entry(10004, 1);
    a.linkedSkill = 10005;
    SkillEntry b = Entry(10003, 1);
    b.linkedSkill = 10005;  // 10005 is linked to already
    // The order decides who gets the link: 10004 comes before 10003 and claims 10005, so the later
    // claim is ignored. A link is stored at both ends, as linkedId on the skill that points and
    // linkerId on its target.
    Apply({Entry(10005, 1), a, b});
    CSkill* target = skills->FindSkill(10005);
    EXPECT_EQ(target->s.linkerId, 10004);
    EXPECT_EQ(skills->FindSkill(10004)->s.linkedId, 10005);
    EXPECT_EQ(skills->FindSkill(10003)->s.linkedId, 0);
    SkillEntry forget = Entry(10004, 1);
    // Forgetting overrides the level in the entry: level 1 is sent, yet the skill ends at level 0.
    // It also frees the target's end of the link and clears the skill's cooldown.
    forget.flags = 0x2;
    Apply({forget});
    EXPECT_EQ(target->s.linkerId, 0);
    EXPECT_EQ(skills->FindSkill(10004)->s.learned, 0);
    EXPECT_EQ(skills->FindSkill(10004)->s.level, 0);
    EXPECT_EQ(events.clearedCooldowns, std::vector<int>{10004});
    // A list announcing more entries than it holds applies what is there.
    const std::string two = Entries({Entry(10002, 1), Entry(10003, 2)});
    // Dropping one byte spoils the second entry, so one whole entry is left of the 50 announced.
    // 10003 therefore keeps level 1 from the earlier list instead of rising to 2.
    skills->ApplySkillList(two.data(), two.size() - 1, 50);
    EXPECT_EQ(skills->FindSkill(10002)->s.learned, 1);
    EXPECT_EQ(skills->FindSkill(10003)->s.level, 1);
    EXPECT_NE(Log().find("skill list: 50 entries announced, 1 present"), std::string::npos);
}

TEST_F(SkillTest, SkillLimitsByThePlayersStates) {
    skills->ResetSkills(1);
    Apply({Entry(10003, 1), Entry(10004, 1), Entry(10002, 1)});
    CSkill* needsOne = skills->FindSkill(10003);  // needs 1016 or 1032
    CSkill* barred = skills->FindSkill(10004);    // barred by 1002
    // Without a main player nothing is disabled.
    EXPECT_EQ(needsOne->s.disabled, 0);
    CRPGStateTable states;
    skills->SetPlayerStates(&states);
    // The manager reads the states through the pointer and is not told when a slot changes, so the
    // test asks for a new pass after setting durations.
    skills->UpdateAllDisabled();
    // With no state running, the skill that needs one is disabled and the skill that is barred by
    // one is not. The checks after the next update show both turned round.
    EXPECT_EQ(needsOne->s.disabled, 1);
    EXPECT_EQ(barred->s.disabled, 0);
    EXPECT_EQ(skills->FindSkill(10002)->s.disabled, 0);
    states.GetSlot(32)->duration = 100;  // 1032
    states.GetSlot(2)->duration = 100;   // 1002
    skills->UpdateAllDisabled();
    // One of the two listed states is enough: 1032 runs while 1016 does not.
    EXPECT_EQ(needsOne->s.disabled, 0);
    EXPECT_EQ(barred->s.disabled, 1);
    // A skill that is not usable is never disabled.
    SkillEntry off = Entry(10004, 1);
    off.flags = 0x1;
    // Applying the entry settles the disabled mark by itself; no UpdateAllDisabled call follows.
    Apply({off});
    EXPECT_EQ(barred->s.disabled, 0);
    // states is a local that dies before the fixture's manager, so the pointer to it must not be
    // left behind.
    skills->SetPlayerStates(nullptr);
}

TEST_F(SkillTest, ProfessionAndLifeSkillLists) {
    skills->SetProfession(1);
    EXPECT_EQ(skills->GetSkillCount(100), 5);
    EXPECT_EQ(skills->GetSkillCount(119), 5);
    EXPECT_EQ(skills->GetSkillAt(101, 0)->id, 10002);
    // List 119 reports a count of five but hands out no skill, so a count does not promise that
    // GetSkillAt will answer.
    EXPECT_EQ(skills->GetSkillAt(119, 0), nullptr);
    EXPECT_EQ(skills->GetSkillAt(100, 5), nullptr);
    EXPECT_EQ(skills->GetSkillAt(100, -1), nullptr);
    EXPECT_EQ(skills->GetSkillCount(102), 1);
    EXPECT_EQ(skills->GetSkillAt(102, 0)->id, 14001);
    // FindSkillInList picks its list by a letter: 'f' finds 14001 but not 10002, and a letter
    // without a list finds nothing.
    EXPECT_EQ(skills->FindSkillInList('x', 10006)->id, 10006);
    EXPECT_EQ(skills->FindSkillInList('f', 14001)->id, 14001);
    EXPECT_EQ(skills->FindSkillInList('f', 10002), nullptr);
    EXPECT_EQ(skills->FindSkillInList('z', 10002), nullptr);
    EXPECT_EQ(skills->GetSkillCount(77), 0);
    skills->RefreshLifeSkills(1);
    EXPECT_EQ(skills->GetSkillCount(121), 1);
    EXPECT_EQ(skills->GetSkillAt(121, 0)->s.greyed, 1);
    // A listed skill is greyed while it is not learned. 10002 loses the mark below, after an entry
    // teaches it and the lists are refreshed.
    EXPECT_EQ(skills->GetSkillAt(100, 0)->s.greyed, 1);
    Apply({Entry(10002, 1)});
    skills->RefreshLifeSkills(1);
    EXPECT_EQ(skills->GetSkillAt(100, 0)->s.greyed, 0);
}

TEST_F(SkillTest, MountSkillBar) {
    // A table of ten ordinary mount skills and two of the special part.
    Put("resbin/mount.bin", worldtest::MakeTable(kSkillDescSize, 12, [](int i, uint8_t* r) {
            bytes::StoreLe16(r, 1);
            bytes::StoreLe16(r + 2, static_cast<uint16_t>(13001 + i));
            // Byte 360 marks the special part of the bar: it is set for i 10 and 11, which are
            // skills 13011 and 13012.
            r[360] = i >= 10;
        }));
    skills.reset();
    CSkillMgr skillMgr("mount.bin");
    // The message is a count byte and then two bytes for each skill. The first of the two is the
    // skill's number above 13000, so 11 stands for 13011.
    std::string list(1, 11);
    for (int i = 0; i < 11; ++i) {
        list += static_cast<char>(i + 1 == 11 ? 11 : i + 1);  // 13001..13010, 13011
        list += '\0';
    }
    skillMgr.LoadActiveSkillBar(list.data(), list.size());
    // The count is that of the slots and not of the skills: slots 0 to 7 take ordinary skills and
    // the special ones start at slot 8, so slot 9 is empty here although the count is 12.
    EXPECT_EQ(skillMgr.GetSkillCount(99), 12);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(skillMgr.GetSkillAt(99, i)->id, 13001 + i) << i;
    EXPECT_EQ(skillMgr.FindSkillInList('c', 13009), nullptr);  // ninth ordinary skill left out
    // A skill left out for lack of room is still learned; it just has no slot.
    EXPECT_EQ(skillMgr.FindSkill(13009)->s.learned, 1);
    EXPECT_EQ(skillMgr.GetSkillAt(99, 8)->id, 13011);
    EXPECT_EQ(skillMgr.GetSkillAt(99, 9), nullptr);
    EXPECT_TRUE(skillMgr.has13011);
    EXPECT_EQ(skillMgr.GetSkillAt(99, 12), nullptr);
    // An empty list clears the bar; a cut list keeps its whole entries.
    const char none[1] = {0};
    skillMgr.LoadActiveSkillBar(none, 1);
    EXPECT_EQ(skillMgr.GetSkillCount(99), 0);
    // Clearing the bar also unlearns the skills that the earlier list had taught.
    EXPECT_EQ(skillMgr.FindSkill(13001)->s.learned, 0);
    // Announces 100 skills but holds one whole entry, 13002, and the first byte of another.
    const char cut[4] = {100, 2, 0, 3};
    skillMgr.LoadActiveSkillBar(cut, sizeof cut);
    EXPECT_EQ(skillMgr.GetSkillAt(99, 0)->id, 13002);
    EXPECT_EQ(skillMgr.GetSkillAt(99, 1), nullptr);
    // A null list of length 0 is treated like an empty one.
    skillMgr.LoadActiveSkillBar(nullptr, 0);
    EXPECT_EQ(skillMgr.GetSkillCount(99), 0);
}

TEST_F(SkillTest, SkillPages) {
    EXPECT_EQ(skills->GetPageCount(), 2);
    const SkillPage* p = skills->FindSkillPage(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "基础");
    ASSERT_EQ(p->skills.size(), 4u);
    EXPECT_EQ(p->skills[1].id, 10003);
    EXPECT_EQ(p->skills[1].xpos, 1);
    EXPECT_EQ(p->skills[1].flag, 2);
    EXPECT_EQ(p->skills[3].yabspos, 61);
    EXPECT_EQ(p->skills[2].flag, 0);
    EXPECT_EQ(skills->FindSkillPage(3), nullptr);
    // "skillnum" is capped and never read past its list; reading stops at a
    // page without skills.
    Put("pages.lua",
        "skillpage = { {pageid = 5, skillnum = 100000, name = 'big', skill = { {id = 1}, {id = 2, flag = 3} }},\n"
        "  {pageid = 6, skillnum = 1, name = 'none'},\n"
        "  {pageid = 7, skillnum = 1, name = 'late', skill = { {id = 9} }} }\n");
    skills->LoadSkillPages("pages.lua");
    // Page 6 has no skill list, so reading stops there and page 7 is not loaded, although it is
    // complete.
    EXPECT_EQ(skills->GetPageCount(), 1);
    const SkillPage* big = skills->FindSkillPage(5);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->skillCount, kMaxPageSkills);
    ASSERT_EQ(big->skills.size(), static_cast<size_t>(kMaxPageSkills));
    // A skill that is listed without a flag gets 0, whereas positions past the end of the list are
    // filled with -1.
    EXPECT_EQ(big->skills[0].flag, 0);
    EXPECT_EQ(big->skills[1].flag, 3);
    EXPECT_EQ(big->skills[2].id, -1);
    EXPECT_EQ(big->skills[255].flag, -1);
    // Loading replaces the pages held before, so a missing file leaves none.
    skills->LoadSkillPages("missing.lua");
    EXPECT_EQ(skills->GetPageCount(), 0);
}

TEST_F(SkillTest, LearningFieldsAndPointsSpentOnAPage) {
    // The table's learning columns land at the record's named offsets.
    const uint8_t* r = skills->FindDescRecord(10005, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[skillrec::kReqLevel], 2);
    EXPECT_EQ(r[skillrec::kPageKind], 7);
    EXPECT_EQ(RecI32(r, skillrec::kMoneyCost), 100);
    // Prerequisites repeat every kPrereqStep bytes from kPrereqs: the first names 10099 and the
    // second 10003.
    EXPECT_EQ(RecI32(r, skillrec::kPrereqs), 10099);
    EXPECT_EQ(RecI32(r, skillrec::kPrereqs + skillrec::kPrereqStep), 10003);
    const uint8_t* deep = skills->FindDescRecord(10006, 1);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep[skillrec::kTier], 6);
    EXPECT_EQ(RecI16(deep, skillrec::kPagePoints), 3);
    // An exact lookup never falls back and logs nothing.
    EXPECT_EQ(skills->FindDescRecord(10005, 4), nullptr);
    EXPECT_EQ(CountInLog("return NULL"), 0);

    // Kinds outside the known range, here 0, 16 and -1, give page 0.
    const std::pair<int, int> kPages[] = {{0, 0}, {1, 13}, {4, 11}, {6, 12}, {7, 1}, {15, 9}, {16, 0}, {-1, 0}};
    for (auto [kind, page] : kPages) EXPECT_EQ(CSkillMgr::PageIdOfKind(kind), page) << kind;

    skills->SetProfession(1);
    Apply({Entry(10002, 2), Entry(10003, 1), Entry(14001, 3)});
    // Points spent are the levels of the page's learned skills: 2 for 10002 plus 1 for 10003 is 3.
    // The three levels of 14001 are not part of this sum.
    EXPECT_EQ(skills->GetUsedPoints(100, 1), 3);
    EXPECT_EQ(skills->GetUsedPoints(120, 1), 3);
    EXPECT_EQ(skills->GetUsedPoints(100, 2), 0);
    EXPECT_EQ(skills->GetUsedPoints(99, 1), 0);
}

TEST_F(SkillTest, ShowEntriesWithTheirSounds) {
    const SkillShowEntry* e = skills->FindSkillShow(10002);
    ASSERT_NE(e, nullptr);
    // The skill object points at the manager's own show entry and not at a copy.
    EXPECT_EQ(skills->FindSkill(10002)->show, e);
    const int32_t* v = e->v;
    EXPECT_EQ(v[0], 10002);
    EXPECT_EQ(v[3], 3);
    EXPECT_EQ(v[4], 1);
    EXPECT_EQ(v[5], 5);
    // v is one flat array: six leading values, then four phases of 19 values. Phase p starts at 6
    // + 19 * p, so phase 2 starts at 44.
    auto phase = [v](int p) { return std::vector<int32_t>(v + 6 + 19 * p, v + 6 + 19 * p + 19); };
    EXPECT_EQ(phase(0), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0}));
    EXPECT_EQ(phase(1), (std::vector<int32_t>{1, 1301, 20, 100, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 150}));
    EXPECT_EQ(phase(2), (std::vector<int32_t>{1, 1401, 30, 200, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 300}));
    EXPECT_EQ(phase(3), (std::vector<int32_t>{1, 1201, 40, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 100}));
    // The second hit effect replaces the first; no sound record: no sounds.
    const SkillShowEntry* c = skills->FindSkillShow(10003);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->v[6 + 19 * 2 + 1], 1501);
    EXPECT_EQ(c->v[6 + 19 * 2 + 2], 50);
    // Index 17 within a phase is the sound: 11 in phase 0 of skill 10002, and 0 here.
    EXPECT_EQ(c->v[6 + 17], 0);
    EXPECT_EQ(skills->FindSkillShow(0), nullptr);
    EXPECT_EQ(skills->FindSkillShow(10006), nullptr);
}

}  // namespace

namespace {

// The game data makes the templates, the item manager and the skill manager
// in this order and deletes them in the reverse one.
class GameDataOrderTest : public worldtest::WorldTest {};

TEST_F(GameDataOrderTest, ManagersInTheGameDataOrder) {
    UseGameFiles({"avatar/npc/_npc_.txt", "resbin/ov_desc.bin", "resbin/ov_itemrange.bin", "resbin/ov_skilldesc.bin",
                  "resbin/ov_skillshow.bin", "resbin/ov_skilllimit.bin", "resbin/ov_sound.bin", "res/skillconfig.lua"});
    auto templates = std::make_unique<CActorTemplateTable>();
    auto items = std::make_unique<ItemMgr>();
    auto skills = std::make_unique<CSkillMgr>("ov_skilldesc.bin");
    // Each constructor publishes its object through a global, which the matching reset below must
    // set back to null.
    EXPECT_EQ(g_pActorTemplates, templates.get());
    EXPECT_EQ(g_pItemMgr, items.get());
    EXPECT_EQ(g_pSkillMgr, skills.get());
    EXPECT_GT(templates->GetCount(), 0);
    EXPECT_NE(items->FindItemDesc(1001), nullptr);
    EXPECT_GT(skills->GetMasterCount(), 0);
    EXPECT_GT(skills->GetPageCount(), 0);
    // Items made before the containers exist, shortcuts of skills.
    items->CreateContainers();
    items->SetShortcut(0, 100, 10001);
    ASSERT_NE(items->GetItem(0, 0), nullptr);
    // The shortcut to skill 10001 is still in its container when the skill manager goes, so the
    // item manager has to be destroyed without a skill manager to ask.
    skills.reset();
    EXPECT_EQ(g_pSkillMgr, nullptr);
    items.reset();
    EXPECT_EQ(g_pItemMgr, nullptr);
    templates.reset();
    EXPECT_EQ(g_pActorTemplates, nullptr);
}

}  // namespace
