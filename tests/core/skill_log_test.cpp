/*
 * Checks the tab-separated log of skill use: which accounts are logged, how codes turn into words,
 * how a row is laid out, and how the file grows. A caller fills the record, the player's figures
 * and the targets on a SkillLog; FormatRow turns them into one line without writing, and WriteRow
 * appends that line and empties the targets. Rows are compared as exact text, so a changed cell,
 * padding or tab shows up as a failure.
 */
#include "core/skill_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/core_test_util.h"

namespace {

// The six cells of one target group when there is no state to show.
std::string SixNone() {
    std::string s;
    for (int i = 0; i < 6; ++i) s += "无\t";
    return s;
}

SkillLogRecord Fireball() {
    SkillLogRecord r;
    r.skillId = 1201;
    r.name = "火球";
    r.level = 3;
    r.skillType = 1;
    r.attackType = 2;
    r.hurtType = 8;
    // Bits 0 and 2, which the row spells as 自己/怪物/.
    r.targetMask = 0x05;
    r.rangeType = 2;
    r.attackDistance = 7;
    r.range1 = 4;
    r.range2 = 9;
    r.maxTargets = 5;
    r.chantTime = 1000;
    r.actionTime = 800;
    r.attackInterval = 1500;
    r.cost = 30;
    r.prerequisites[0] = {1100, 2};
    r.prerequisites[1] = {1101, 1};
    r.prerequisites[3] = {1199, 9};  // after a 0 entry: not shown
    r.accompanying = 0;
    r.hasEffects = true;
    // With 0 here each entry's own group names the file: {12, 3} gives TFX012_3.eff. Phase 1 stays
    // empty and adds nothing to the count of 3.
    r.effectGroup = 0;
    r.effectPhases[0] = {{12, 3, 0, 0}};
    r.effectPhases[2] = {{7, 1, 0, 0}, {8, 2, 0, 0}};
    return r;
}

}  // namespace

TEST(SkillLog, LoggedAccounts) {
    yxtest::TempDir dir;
    coretest::InFolder in(dir.path());
    SkillLog log((dir / "skill.log").string());
    const struct {
        const char* name;
        // The limits themselves are not logged: 4000 and 5000 are refused while 4001 and 4999
        // pass, and 10 and 20 are refused while 15 passes.
        bool logged;
    } cases[] = {{"4500", true}, {"4001", true}, {"4999", true}, {"5000", false}, {"4000", false},
                 {"20", false},  {"10", false},  {"15", true},   {"abc", false},  {"", false}};
    for (const auto& c : cases) EXPECT_EQ(log.IsLoggedAccount(c.name), c.logged) << c.name;
    // Must come before the "-1" call, which does write the message. Text that is no number, or
    // empty, is refused silently.
    EXPECT_EQ(in.Log().find("Error Name!"), std::string::npos);
    EXPECT_FALSE(log.IsLoggedAccount("-1"));
    EXPECT_NE(in.Log().find("Error Name!"), std::string::npos);
}

TEST(SkillLog, Words) {
    EXPECT_EQ(SkillLog::FieldWord("cSkillType", 17), "蓄力型\t");
    // An unknown value or field still gives its tab, so later columns stay in place.
    EXPECT_EQ(SkillLog::FieldWord("cSkillType", 3), "\t");
    EXPECT_EQ(SkillLog::FieldWord("iHurtType", 13), "暗击\t");
    EXPECT_EQ(SkillLog::FieldWord("RangeType", 3), "扇形\t");
    EXPECT_EQ(SkillLog::FieldWord("nothing", 1), "\t");
    EXPECT_EQ(SkillLog::TargetMaskWords(0x05), "自己/怪物/");
    EXPECT_EQ(SkillLog::TargetMaskWords(0), "");
    // 0x1FF sets nine bits, one for each of the nine words.
    EXPECT_EQ(SkillLog::TargetMaskWords(0x1FF), "自己/队友/怪物/主人/宠物/非队友中立/非队友敌人/敌对宠物/没有目标/");
    EXPECT_STREQ(SkillLog::ActorKindWord(4), "宠物/");
    EXPECT_STREQ(SkillLog::ActorKindWord(5), "");
}

TEST(SkillLog, RowLayout) {
    SkillLog log("unused.log");
    log.record = Fireball();
    log.playerLevel = 45;
    log.hp = 1234;
    log.maxHp = 2000;
    log.sp = 50;
    log.maxSp = 300;
    log.minPhysical = 10;
    log.maxPhysical = 20;
    log.magicAttack = 99;
    log.playerStates[0].active = true;
    // The first and last of the states used here; a state prints as its index plus 1000, so these
    // give 1000/1239/.
    log.playerStates[239].active = true;
    SkillLogTarget t;
    t.kind = 2;
    t.level = 40;
    t.magicDefence = 17;
    t.maxHp = 900;
    t.sp = 5;
    t.maxSp = 6;
    t.values = {321, 0, 0};
    // Two more than the six cells of a group, so only states 10 to 15 appear; state 10 prints as
    // 1010/10/-10.
    for (int i = 10; i < 18; ++i) t.states[static_cast<size_t>(i)] = {true, i, -i};  // eight states
    SkillLogTarget u;
    u.kind = 0;
    u.level = 41;
    u.magicDefence = 3;
    u.maxHp = 50;
    u.values = {7, 0, 0};
    log.targets = {t, u};
    std::string six;
    for (int i = 10; i < 16; ++i) six += std::to_string(1000 + i) + "/" + std::to_string(i) + "/" + std::to_string(-i) + "\\\t";
    // Numbers are padded with zeros to their column's width, such as level 45 as 045 and hp 1234
    // as 01234. The row has five target groups: t fills the first, u has no states, and the last
    // three have no target.
    const std::string want = std::string("1201\t火球\t03\t045\t") + "01234/02000\t00050/00300\t00010/00020/00099\t" +
                             "目标型\t魔法\t火击\t100%命中率NULL\t" + "自己/怪物/\t" + "圆形\t007\t0\t4\t0/0\t" +
                             "5\t1000\t800\t1500\t0\t30\t0\t0\t持续时间NULL\t" + "1100\\2\\1101\\1\\\t" +
                             "无\t效果激活技能NULL\t" + "怪物/玩家/\t40/41/\t17/3/\t目标护甲类型NULL\t" +
                             "1000/1239/\t目标携带技能&等级NULL\t" + "321/900\\7/50\\\t5/6\\0/0\\\t技能魔法功击力NULL\t" +
                             six + SixNone() + SixNone() + SixNone() + SixNone() +
                             "3\tTFX012_3.eff/TFX007_1.eff/TFX008_2.eff/\t0/0/0/\t\n";
    EXPECT_EQ(log.FormatRow(), want);

    // No target found: empty per-target fields, five groups of six 无; the
    // block's own group wins over the entries'; no block writes 0 and two tabs.
    log.targets.clear();
    log.record.targetMask = 0;
    log.record.effectGroup = 4;
    std::string row = log.FormatRow();
    EXPECT_NE(row.find("100%命中率NULL\t\t圆形"), std::string::npos);
    EXPECT_NE(row.find("效果激活技能NULL\t\t\t\t目标护甲类型NULL\t"), std::string::npos);
    EXPECT_NE(row.find("目标携带技能&等级NULL\t\t\t技能魔法功击力NULL\t" + SixNone() + SixNone() + SixNone() + SixNone() +
                       SixNone() + "3\tTFX004_3.eff/TFX004_1.eff/TFX004_2.eff/"),
              std::string::npos)
        << row;
    log.record.hasEffects = false;
    log.record.prerequisites = {};
    log.record.accompanying = 1300;
    log.playerStates = {};
    row = log.FormatRow();
    EXPECT_NE(row.find("持续时间NULL\t无\t1300\t"), std::string::npos);
    EXPECT_NE(row.find("NULL\t无\t目标携带"), std::string::npos);
    // The leading tab closes the cell before; then come the count 0 with its tab, two empty cells
    // and the line end.
    EXPECT_EQ(row.substr(row.size() - 6), "\t0\t\t\t\n");
    // Range types pick their fields; another type writes none.
    const struct {
        int type;
        const char* fields;
    } ranges[] = {{0, "单点\t007\t0\t0\t0/0\t5\t"},
                  {1, "矩形\t007\t0\t0\t4/9\t5\t"},
                  {3, "扇形\t007\t4\t9\t0/0\t5\t"},
                  {7, "\t007\t5\t"}};
    // All types print the distance 7 as 007. Type 1 puts 4 and 9 in the paired cell, type 3 in the
    // two single cells, and type 0 leaves them at 0. Type 7 drops all three range cells, so its
    // row is three columns shorter.
    for (const auto& c : ranges) {
        log.record.rangeType = c.type;
        EXPECT_NE(log.FormatRow().find(c.fields), std::string::npos) << c.type;
    }
}

TEST(SkillLog, FileHeaderRowsAndSizeLimit) {
    yxtest::TempDir dir;
    const std::string path = (dir / "skill.log").string();
    SkillLog log(path);
    log.WriteHeader("4500");
    std::string text = yxtest::ReadFile(path);
    EXPECT_EQ(text.rfind("\n\n[", 0), 0u);
    EXPECT_NE(text.find("] ID: 4500\n技能ID\t技能名称\t技能等级\t人物等级\t人物当前HP\\最大HP\t"), std::string::npos);
    EXPECT_NE(text.find("目标5效果4\t目标1效果5\t目标5效果6\t调用特效个数\t特效编号列表\t特效播放时间\t\n"), std::string::npos);
    log.record = Fireball();
    log.targets.resize(2);
    ASSERT_TRUE(log.WriteRow());
    EXPECT_TRUE(log.targets.empty());
    std::string after = yxtest::ReadFile(path);
    // The row is appended: everything written before it must still be there unchanged.
    EXPECT_EQ(after.substr(0, text.size()), text);
    EXPECT_EQ(after.substr(text.size()).rfind("1201\t", 0), 0u);
    // Past 1 MB the next row starts a new file with itself alone.
    yxtest::WriteFile(path, std::string(1200 * 1024, 'x'));
    // 1200 x 1024 is 1,228,800 bytes, above the 1,048,576 of 1 MB.
    ASSERT_TRUE(log.WriteRow());
    std::string fresh = yxtest::ReadFile(path);
    // Formatting again gives the same line because WriteRow keeps the record, and the targets were
    // already empty before this row.
    EXPECT_EQ(fresh, log.FormatRow());
    // A header goes on whatever the size.
    yxtest::WriteFile(path, std::string(1200 * 1024, 'x'));
    log.WriteHeader("15");
    EXPECT_GT(yxtest::ReadFile(path).size(), 1200u * 1024u);
    // A file that cannot be opened: no row, false.
    SkillLog nowhere((dir / "missing" / "skill.log").string());
    // The folder "missing" was never created, so opening the file fails.
    EXPECT_FALSE(nowhere.WriteRow());
}
