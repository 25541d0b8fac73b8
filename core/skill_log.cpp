/*
 * Formats a skill result as one tab-separated row and appends it to the log file. The caller fills
 * record, the player fields and targets, then calls WriteRow, which builds the text with FormatRow
 * and empties targets for the next result. WriteHeader appends a time-stamped block of column
 * titles. Small word tables turn numeric fields into readable words. The file is opened and closed
 * within each write, so no handle is kept between calls.
 */
#include "core/skill_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

struct Word {
    int value;
    const char* word;
};
struct FieldWords {
    const char* field;
    const Word* words;
    int count;
};

constexpr Word kSkillTypes[] = {{1, "目标型"}, {2, "面积型"}, {17, "蓄力型"}, {18, "被动型"}};
constexpr Word kAttackTypes[] = {{1, "物理"}, {2, "魔法"}};
constexpr Word kHurtTypes[] = {{0, "默认"}, {1, "普通攻击"}, {2, "枪击"}, {3, "剑击"}, {4, "刃击"},
                               {5, "飞击"}, {6, "杖击"},     {7, "地击"}, {8, "火击"}, {9, "冰击"},
                               {10, "风击"}, {11, "雷击"},   {12, "圣击"}, {13, "暗击"}};
constexpr Word kRangeTypes[] = {{0, "单点"}, {1, "矩形"}, {2, "圆形"}, {3, "扇形"}};
// These values are bits that TargetMaskWords tests one by one, so a mask of 3 gives the first two
// words. FieldWord compares whole values instead and would find no word for 3. The slash belongs
// to the word, so joined words need no separator.
constexpr Word kTargetBits[] = {{0x01, "自己/"},       {0x02, "队友/"},       {0x04, "怪物/"},
                                {0x08, "主人/"},       {0x10, "宠物/"},       {0x20, "非队友中立/"},
                                {0x40, "非队友敌人/"}, {0x80, "敌对宠物/"}, {0x100, "没有目标/"}};
// Indexed by the actor kind; the bound in ActorKindWord must match the number of entries.
constexpr const char* kKindWords[] = {"玩家/", "NPC/", "怪物/", "物品/", "宠物/"};

// Takes the count from the array itself, so a word can be added to a table without touching a
// number.
#define YX_WORDS(f, t) {f, t, static_cast<int>(sizeof(t) / sizeof(t[0]))}
constexpr FieldWords kFieldWords[] = {
    YX_WORDS("cSkillType", kSkillTypes), YX_WORDS("cAttackType", kAttackTypes), YX_WORDS("iHurtType", kHurtTypes),
    YX_WORDS("RangeType", kRangeTypes),  YX_WORDS("Target", kTargetBits),
};
#undef YX_WORDS

// The strings are written one after another as a single line, which is why each ends with its own
// tab.
constexpr const char* kColumnTitles[] = {
    "技能ID\t技能名称\t技能等级\t",
    "人物等级\t",
    "人物当前HP\\最大HP\t人物当前SP\\人物最大SP\t人物物理功击(最小:最大)\\魔法功击\t",
    "技能类别\t攻击类别\t伤害类型\t100%命中率\t",
    "目标类型\t范围类型\t攻击距离\t攻击角度\t攻击半径\t",
    "技能最大目标个数\t吟唱时间\t动作时间\t攻击间隔\t",
    "SP消耗\t耐力消耗\t念力消耗\t持续时间\t",
    "前置技能\\等级\t伴随技能\t",
    "效果激活技能\t",
    "目标对象(人或怪)\t目标等级\t目标魔法防御\t目标护甲类型\t",
    "目标当前状态\t目标携带技能\\等级\t目标伤害值\\目标最大HP\t目标当前SP\\目标最大SP\t",
    "技能魔法功击力\t",
    "目标1效果1\t目标1效果2\t目标1效果3\t目标1效果4\t目标1效果5\t目标1效果6\t",
    "目标2效果1\t目标2效果2\t目标2效果3\t目标2效果4\t目标2效果5\t目标2效果6\t",
    "目标3效果1\t目标3效果2\t目标3效果3\t目标3效果4\t目标3效果5\t目标3效果6\t",
    "目标4效果1\t目标4效果2\t目标4效果3\t目标4效果4\t目标4效果5\t目标4效果6\t",
    // The fifth group's fifth title reads "目标1" in the files players already have.
    "目标5效果1\t目标5效果2\t目标5效果3\t目标5效果4\t目标1效果5\t目标5效果6\t",
    "调用特效个数\t特效编号列表\t特效播放时间\t",
};

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& out, const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted, not what it stored: a 600-byte result appends its
    // first 511 bytes and loses the rest, including the closing tab. A negative return appends
    // nothing.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

}  // namespace

// Scans for the field name, then for an exact value: "cAttackType" with 2 gives the second word
// and a tab. The lone tab for an unknown value keeps the following cells in place.
std::string SkillLog::FieldWord(const char* field, int value) {
    for (const FieldWords& f : kFieldWords) {
        if (std::strcmp(f.field, field) != 0) continue;
        for (int i = 0; i < f.count; ++i) {
            if (f.words[i].value == value) return std::string(f.words[i].word) + "\t";
        }
    }
    return "\t";
}

std::string SkillLog::TargetMaskWords(int mask) {
    std::string out;
    for (const Word& w : kTargetBits) {
        if (mask & w.value) out += w.word;
    }
    return out;
}

const char* SkillLog::ActorKindWord(int kind) {
    return kind >= 0 && kind < 5 ? kKindWords[kind] : "";
}

// Appends without testing the file size; the size limit is applied in WriteRow. If the file cannot
// be opened, the header is skipped silently.
void SkillLog::WriteHeader(const char* loginName) {
    FILE* f = std::fopen(path_.c_str(), "at");
    if (!f) return;
    platform::LocalTime t = platform::GetLocalTime();
    std::fprintf(f, "\n\n[%d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d] ID: %s\n", t.year, t.month, t.day, t.hour, t.minute,
                 t.second, t.millisecond, loginName ? loginName : "");
    for (const char* title : kColumnTitles) std::fputs(title, f);
    std::fputs("\n", f);
    std::fflush(f);
    std::fclose(f);
}

bool SkillLog::IsLoggedAccount(const char* loginName) {
    // atoi reads leading digits and gives 0 for other text, so "15abc" counts as 15 and a name
    // made of letters is not logged.
    const int n = loginName ? std::atoi(loginName) : 0;
    if (n == -1) {
        LogError("Error Name!");
        return false;
    }
    return (n > 4000 && n < 5000) || (n > 10 && n < 20);
}

// Builds the row from left to right without changing any state. FieldWord brings its own tab,
// while TargetMaskWords does not and gets one added. Cells ending in NULL are fixed text, not
// values.
std::string SkillLog::FormatRow() const {
    const SkillLogRecord& r = record;
    std::string o;
    Appendf(o, "%d\t%s\t%02d\t%03d\t", r.skillId, r.name.c_str(), r.level, playerLevel);
    Appendf(o, "%05d/%05d\t%05d/%05d\t%05d/%05d/%05d\t", hp, maxHp, sp, maxSp, minPhysical, maxPhysical, magicAttack);
    o += FieldWord("cSkillType", r.skillType);
    o += FieldWord("cAttackType", r.attackType);
    o += FieldWord("iHurtType", r.hurtType);
    o += "100%命中率NULL\t";
    o += TargetMaskWords(r.targetMask) + "\t";
    o += FieldWord("RangeType", r.rangeType);
    Appendf(o, "%03d\t", r.attackDistance);
    // The shape decides which cells take the two ranges. With range1 3 and range2 5, type 1 writes
    // 0, 0 and 3/5, type 2 writes 0, 3 and 0/0, and type 3 writes 3, 5 and 0/0.
    switch (r.rangeType) {
        case 0: o += "0\t0\t0/0\t"; break;
        case 1: Appendf(o, "0\t0\t%d/%d\t", r.range1, r.range2); break;
        case 2: Appendf(o, "0\t%d\t0/0\t", r.range1); break;
        case 3: Appendf(o, "%d\t%d\t0/0\t", r.range1, r.range2); break;
        default: break;
    }
    Appendf(o, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t", r.maxTargets, r.chantTime, r.actionTime, r.attackInterval, 0, r.cost,
            0, 0);
    o += "持续时间NULL\t";
    bool anyPrereq = false;
    for (const auto& p : r.prerequisites) {
        // The first zero id ends the list, so entries behind it are not shown.
        if (p.skillId == 0) break;
        Appendf(o, "%d\\%d\\", p.skillId, p.level);
        anyPrereq = true;
    }
    if (!anyPrereq) o += "无";
    o += "\t";
    if (r.accompanying)
        Appendf(o, "%d\t", r.accompanying);
    else
        o += "无\t";
    o += "效果激活技能NULL\t";
    for (const SkillLogTarget& t : targets) o += ActorKindWord(t.kind);
    o += "\t";
    // All targets share one cell, in list order, so the nth level and the nth defence value belong
    // to the same target.
    for (const SkillLogTarget& t : targets) Appendf(o, "%d/", t.level);
    o += "\t";
    for (const SkillLogTarget& t : targets) Appendf(o, "%d/", t.magicDefence);
    o += "\t目标护甲类型NULL\t";
    bool anyState = false;
    for (int i = 0; i < kSkillLogStateCount; ++i) {
        if (!playerStates[static_cast<size_t>(i)].active) continue;
        // States are logged by id, not by index: index 5 appears as 1005.
        Appendf(o, "%d/", i + kSkillLogStateIdBase);
        anyState = true;
    }
    if (!anyState) o += "无";
    o += "\t目标携带技能&等级NULL\t";
    for (const SkillLogTarget& t : targets) Appendf(o, "%d/%d\\", t.values[0], t.maxHp);
    o += "\t";
    for (const SkillLogTarget& t : targets) Appendf(o, "%d/%d\\", t.sp, t.maxSp);
    o += "\t技能魔法功击力NULL\t";
    // Writes five groups of six cells however many targets there are. A target with two active
    // states gets two filled cells and four fillers; a missing target gets six fillers. Targets
    // after the fifth and active states after the sixth are left out.
    for (size_t g = 0; g < 5; ++g) {
        int fields = 0;
        if (g < targets.size()) {
            const SkillLogStates& states = targets[g].states;
            for (int i = 0; i < kSkillLogStateCount && fields < 6; ++i) {
                const SkillLogState& s = states[static_cast<size_t>(i)];
                if (!s.active) continue;
                Appendf(o, "%d/%d/%d\\\t", i + kSkillLogStateIdBase, s.second, s.third);
                ++fields;
            }
        }
        for (; fields < 6; ++fields) o += "无\t";
    }
    if (!r.hasEffects) {
        // Keeps the three cells that the other branch fills: effect count, names and times.
        o += "0\t\t\t";
    } else {
        std::vector<std::string> names;
        for (const auto& phase : r.effectPhases) {
            for (const SkillLogEffect& e : phase) {
                char name[64];
                // A group of 1 or more on the record overrides the effect's own. Group 12 with
                // effect 3 gives TFX012_3.eff; with record group 0 and effect group 7 it is
                // TFX007_3.eff.
                std::snprintf(name, sizeof name, "TFX%.3d_%d.eff", r.effectGroup >= 1 ? r.effectGroup : e.group,
                              e.effect);
                names.emplace_back(name);
            }
        }
        Appendf(o, "%d\t", static_cast<int>(names.size()));
        for (const std::string& n : names) o += n + "/";
        o += "\t";
        for (size_t i = 0; i < names.size(); ++i) o += "0/";
        o += "\t";
    }
    o += "\n";
    return o;
}

bool SkillLog::WriteRow() {
    // The size is tested before writing, so the file may pass the limit by what is appended next.
    // The following row then deletes the whole log, headers included, and starts a new one.
    if (platform::FileSize(path_) > kSkillLogMaxSize) platform::DeleteFile(path_);
    FILE* f = std::fopen(path_.c_str(), "at");
    if (!f) return false;
    const std::string row = FormatRow();
    std::fwrite(row.data(), 1, row.size(), f);
    std::fflush(f);
    std::fclose(f);
    // Cleared after the row is written; if the file did not open, the targets stay in the list.
    targets.clear();
    return true;
}

SkillLog& GetSkillLog() {
    static SkillLog log;
    return log;
}
