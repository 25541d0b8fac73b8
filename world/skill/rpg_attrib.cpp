/*
 * Stores attribute values and serves the names, effects and modes of attributes and states. The
 * names sit in one static table shared by all callers: built-in rows fill it on first use, and
 * BuildAttribNames then lays the description records over them once, until ResetAttribNames
 * returns to the built-in rows. The getters return pointers into that table or into static
 * buffers, so a caller that keeps a text across a rebuild must copy it.
 */
#include "world/skill/rpg_attrib.h"

#include <cstring>
#include <map>
#include <string>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "core/text_util.h"

namespace {

struct AttribNameRow {
    int type;
    const char* name;
};

// SetBuiltInNames uses the type as an index without a check, so each must stay below kAttribCount.
// A type with no row, such as 41, is shown by GetAttribName as "[41]".
const AttribNameRow kAttribNames[] = {
    {1, "力量"}, {2, "力量"}, {3, "智慧"}, {4, "智慧"}, {5, "体质"}, {6, "体质"}, {7, "敏捷"}, {8, "敏捷"},
    {9, "灵巧"}, {10, "灵巧"}, {11, "幸运"}, {12, "幸运"}, {13, "防御"}, {14, "防御"}, {15, "魔法攻击"},
    {16, "魔法攻击"}, {17, "魔法防御"}, {18, "魔法防御"}, {19, "命中"}, {20, "命中"}, {21, "躲避"},
    {22, "躲避"}, {23, "爆击率"}, {24, "爆击率"}, {25, "攻击速度"}, {26, "攻击速度"}, {27, "移动速度"},
    {28, "移动速度"}, {29, "最小攻击"}, {30, "最小攻击"}, {31, "最大攻击"}, {32, "最大攻击"},
    {33, "当前生命"}, {34, "最大生命"}, {35, "当前法力"}, {36, "最大法力"}, {37, "法力恢复"},
    {38, "生命恢复"}, {39, "负重"}, {40, "最大负重"}, {42, "等级"}, {43, "经验"}, {44, "升级经验"},
    {45, "点数"}, {47, "攻击"}, {48, "攻击距离"}, {49, "伤害抗性"}, {50, "SPDEC"}, {51, "技能吟唱"},
    {52, "耐久度"}, {53, "异常"}, {54, "移动速度"}, {55, "攻击速度"}, {58, "饥饿"}, {59, "信任"},
    {61, "精神"}, {62, "精神"}, {63, "耐力"}, {64, "念力"}, {65, "疲劳度"}, {66, "魔法爆击率"},
    {68, "名誉"}, {69, "伤害抗性"}, {70, "魔法抗性"}, {71, "增加地象伤害(概率使沉默)"},
    {72, "增加泽象伤害(概率使减速)"}, {73, "增加天象伤害(概率使昏迷)"}, {74, "增加火象伤害(概率使灼烧)"},
    {75, "增加雷象伤害(概率使停)"}, {76, "增加山象伤害(概率使流血)"}, {77, "增加风象伤害(概率使睡眠)"},
    {78, "增加水象伤害(概率使冻结)"}, {80, "震退"}, {101, "NEW"}, {102, "REVOKE"}, {103, "VIEW"},
    {104, "魔法抗性"}, {105, "仇恨"}, {106, "陷阱躲避"}, {107, "魔法躲避"}, {108, "跳跃"},
    {115, "攻击时吸取生命值"}, {116, "攻击时吸取法力值"}, {118, "不良状态抗性提升"}, {124, "护甲"},
    {125, "魔抗"}, {132, "太极经验"}, {133, "太极等级"}, {134, "物理暴击等级"}, {135, "魔法暴击等级"},
    {425, "伤害吸收无视"}, {441, "攻击时回复生命"}, {442, "攻击时回复法力"}, {443, "攻击时攻击力增加"},
    {444, "攻击时魔法攻击力增加"}, {445, "攻击时魔法防御增加"}, {459, "金行属性"}, {460, "木行属性"},
    {461, "水行属性"}, {462, "火行属性"}, {463, "土行属性"},
};

// The array holds 15 characters and the terminator; a longer literal does not compile.
struct KeywordRow {
    char name[16];
    int32_t type;
};

// The rows fill the stated size exactly, so adding one means raising the number too.
const KeywordRow kKeywords[66] = {
    {"STR", 1}, {"STRADD", 2}, {"INT", 3}, {"INTADD", 4}, {"VIT", 5}, {"VITADD", 6}, {"AGI", 7},
    {"AGIADD", 8}, {"DEX", 9}, {"DEXADD", 10}, {"LUK", 11}, {"LUKADD", 12}, {"DEF", 13}, {"DEFADD", 14},
    {"MATK", 15}, {"MATKADD", 16}, {"MDEF", 17}, {"MDEFADD", 18}, {"HITRATE", 19}, {"HITRATEADD", 20},
    {"FLEE", 21}, {"FLEEADD", 22}, {"CRITICAL", 23}, {"CRITICALADD", 24}, {"ASPD", 25}, {"ASPDADD", 26},
    {"MINATK", 29}, {"MINATKADD", 30}, {"MAXATK", 31}, {"MAXATKADD", 32}, {"CURHP", 33}, {"MAXHP", 34},
    {"CURSP", 35}, {"MAXSP", 36}, {"WEIGHT", 39}, {"MAXWEIGHT", 40}, {"HAIR", 41}, {"LEVEL", 42},
    {"EXP", 43}, {"EXPUP", 44}, {"POINTS", 45}, {"CONTRIBUTION", 80}, {"HONOR", 68}, {"ATK", 47},
    {"STARVE", 58}, {"TRUST", 59}, {"SPI", 61}, {"SPIADD", 62}, {"STAMINA", 63}, {"MANA", 64},
    {"TIRE", 65}, {"TJEXP", 132}, {"TJLEVEL", 133}, {"PRESIST", 124}, {"MRESIST", 125},
    {"HURTABSORB", 69}, {"MHURTABSORB", 70}, {"MCRITICAL", 66}, {"FINALHIT", 126}, {"FINALFLEE", 127},
    {"HURTABSORBADD", 128}, {"HURTABSORBMUL", 130}, {"MHURTABSORBADD", 129}, {"MHURTABSORBMUL", 131},
    {"MCLEVEL", 135}, {"PCLEVEL", 134},
};

struct BuiltInState {
    int index;
    const char* name;
    int mode;
};

// The index counts from kStateIdFirst. An index with no row, such as 35, keeps an empty name and
// mode -1.
const BuiltInState kBuiltInStates[] = {
    {0, "神明", -1}, {1, "中毒", 1}, {2, "昏迷", 3}, {3, "封印", 1}, {4, "冰冻", 3}, {5, "石化", 3},
    {6, "衰弱", 1}, {7, "降幅", 1}, {8, "致盲", 1}, {9, "减速", 2}, {10, "攻击反射", 1},
    {11, "魔法反弹", 1}, {12, "钢铁", 1}, {13, "狂暴", 1}, {14, "强化", 1}, {15, "增幅", 1},
    {16, "加速", 2}, {17, "心眼", 1}, {18, "淬毒", -1}, {19, "防御增加", 1}, {20, "攻速增加", 2},
    {21, "伤害吸收", 3}, {22, "锁灵", 3}, {23, "补血", 3}, {24, "补魔法", 3}, {25, "杀意", 2},
    {26, "集中", 2}, {27, "释能", 2}, {28, "鹰眼", 2}, {29, "混沌", 1}, {30, "生命吸收", -1},
    {31, "魔法吸收", -1}, {32, "隐身", -1}, {33, "反射", -1}, {34, "定身", 2}, {36, "燃烧1", 3},
    {37, "火之盾", 3}, {38, "冰之盾", 3}, {43, "补血", 3}, {200, "齐天大圣", 1}, {201, "罗汉", 1},
    {202, "堕天使", 1}, {203, "胜利女神", 1}, {204, "战争之神", 1}, {205, "大地女神", 1},
    {206, "TFX305", 1}, {207, "TFX306", 1}, {208, "TFX307", 1}, {209, "TFX308", 1}, {210, "TFX309", 1},
    {211, "TFX310", 1}, {212, "TFX311", 1}, {213, "TFX312", 1}, {214, "TFX9028", 1},
};

// In both maps key 0 comes from the built-in row and keys 1 to 40 from a description record. The
// plain name and mode answer for a level that has no key.
struct StateInfo {
    std::string name;  // at most 15 bytes
    std::map<int, std::string> levelEffect;
    std::string description;  // at most 31 bytes
    int32_t mode = -1;
    bool freeze = false;
    std::map<int, int> levelMode;
};

struct NameTables {
    // Also set when the description table turns out to be missing or too short, so a second
    // BuildAttribNames does nothing until a reset.
    bool built = false;
    const char* attribNames[kAttribCount] = {};
    StateInfo states[kStateCount];
};

NameTables& Tables() {
    static NameTables tables;
    return tables;
}

// Stops at the limit, so a fixed-width field without a terminator is not read past its end.
std::string Bounded(const char* text, size_t limit) { return std::string(text, strnlen(text, limit)); }

void SetBuiltInNames(NameTables& t) {
    for (const char*& n : t.attribNames) n = nullptr;
    for (const AttribNameRow& r : kAttribNames) t.attribNames[r.type] = r.name;
    // Drops everything read from records and invalidates state texts that the getters returned
    // earlier.
    for (StateInfo& s : t.states) s = StateInfo();
    for (const BuiltInState& b : kBuiltInStates) {
        StateInfo& s = t.states[b.index];
        s.name = Bounded(b.name, 15);
        s.mode = b.mode;
        s.levelEffect[0] = s.name;
        s.levelMode[0] = b.mode;
    }
}

// Names are needed before the description table has been read (tooltips of
// the log-in screens); the built-in part is set on first use.
NameTables& Names() {
    NameTables& t = Tables();
    // A flag of its own, because setting built here would make BuildAttribNames return before
    // reading any record.
    static bool builtIn = false;
    if (!builtIn) {
        SetBuiltInNames(t);
        builtIn = true;
    }
    return t;
}

const StateInfo* StateOf(int id) {
    if (id < kStateIdFirst || id >= kStateIdFirst + kStateCount) return nullptr;
    return &Names().states[id - kStateIdFirst];
}

// The effect of level n is read at byte 308 * n and its mode two bytes later, so 616 and 618 for
// level 2. The furthest byte touched is 308 * 40 + 3 = 12323, which the caller's record size check
// has to cover.
void ReadDescRecord(NameTables& t, const uint8_t* rec) {
    const int32_t id = bytes::LoadLeI32(rec);
    if (id < kStateIdFirst || id >= kStateIdFirst + kStateCount) return;
    StateInfo& s = t.states[id - kStateIdFirst];
    const std::string description = Bounded(reinterpret_cast<const char*>(rec + 260), 31);
    const bool freeze = rec[307] == 1;
    const int firstMode = bytes::LoadLe16(rec + 308 + 2);
    for (int level = 1; level <= 40; ++level) {
        const uint8_t* entry = rec + 308 * level;
        const int effect = bytes::LoadLe16(entry);
        // The first zero effect ends the list. If level 1 is already zero, the built-in name and
        // mode remain.
        if (effect == 0) break;
        const int levelMode = bytes::LoadLe16(entry + 2);
        char name[16];
        // Pads to three digits: 7 becomes TFX007, while 1234 becomes TFX1234.
        SafeSprintf(name, sizeof name, "TFX%03d", effect);
        s.levelEffect[level] = name;
        // Overwritten on each pass, like the mode below, so the last level read becomes the
        // fallback. With levels 1 to 3 giving TFX010, TFX011 and TFX012, a request for level 7
        // gets TFX012.
        s.name = name;
        // A mode above 6 is replaced by that of level 1: modes 2, 9, 3 are stored as 2, 2, 3.
        const int mode = levelMode <= 6 ? levelMode : firstMode;
        s.levelMode[level] = mode;
        s.mode = mode;
    }
    s.description = description;
    s.freeze = freeze;
}

}  // namespace

void CRPGAttrib::Clear() { std::memset(values_, 0, sizeof values_); }

void CRPGAttrib::CopyFrom(const CRPGAttrib& other) { std::memcpy(values_, other.values_, sizeof values_); }

void CRPGAttrib::SetValue(int type, int32_t value) {
    // The cast turns a negative type into a huge number, so one test covers both ends of the
    // range.
    if (static_cast<unsigned>(type) >= kAttribCount) {
        LogError("CRPGAttrib::SetValue out of range: type=%d", type);
        type = kAttribCount - 1;
    }
    values_[type] = value;
}

int32_t CRPGAttrib::GetValueByName(const char* keyword) const {
    const int type = GetAttribIdByName(keyword);
    // Odd types up to 31, and 61, are base values whose added part sits in the next slot. STR
    // returns slot 1 plus slot 2, while STRADD returns slot 2 alone.
    const bool paired = (type >= 1 && type <= 31 && (type & 1)) || type == 61;
    return paired ? values_[type] + values_[type + 1] : values_[type];
}

// The match is exact and case-sensitive. Null and unknown keywords give 0, which no keyword row
// uses.
int GetAttribIdByName(const char* keyword) {
    if (!keyword) return 0;
    for (const KeywordRow& r : kKeywords)
        if (std::strcmp(r.name, keyword) == 0) return r.type;
    return 0;
}

const char* GetAttribName(int id) {
    // Each buffer is overwritten by the next call that formats the same kind of text, so copy the
    // result before asking for another id.
    static char attribBuffer[64];
    static char immuneBuffer[64];
    if (id >= 0 && id < kAttribCount) {
        if (const char* n = Names().attribNames[id]) return n;
        SafeSprintf(attribBuffer, sizeof attribBuffer, "[%d]", id);
        return attribBuffer;
    }
    // Empty for a state that has only its built-in row, since descriptions come from the records
    // alone.
    if (const StateInfo* s = StateOf(id)) return s->description.c_str();
    // An id 400 above a state's own id names the immunity to that state.
    if (const StateInfo* s = StateOf(id - 400)) {
        SafeSprintf(immuneBuffer, sizeof immuneBuffer, "对%s免疫", s->description.c_str());
        return immuneBuffer;
    }
    return "";
}

void BuildAttribNames(const CResTable* descs) {
    NameTables& t = Names();
    if (t.built) return;
    t.built = true;
    SetBuiltInNames(t);
    // Without a usable table the built-in names set above stay in force.
    if (!descs || descs->count <= 0 || !descs->RequireRecordSize(kExceptDescRecordSize)) return;
    for (int i = 0; i < descs->count; ++i)
        ReadDescRecord(t, static_cast<const uint8_t*>(descs->GetAt(i)));
}

void ResetAttribNames() {
    NameTables& t = Names();
    // Lets the next BuildAttribNames read the records again.
    t.built = false;
    SetBuiltInNames(t);
}

// An id outside the states gives -1; a known state without an entry for the level gives its
// fallback mode.
int GetStateLevelMode(int id, int level) {
    const StateInfo* s = StateOf(id);
    if (!s) return -1;
    auto it = s->levelMode.find(level);
    return it != s->levelMode.end() ? it->second : s->mode;
}

const char* GetStateLevelEffect(int id, int level) {
    const StateInfo* s = StateOf(id);
    if (!s) return "";
    auto it = s->levelEffect.find(level);
    return it != s->levelEffect.end() ? it->second.c_str() : s->name.c_str();
}

bool GetStateFreezes(int id) {
    const StateInfo* s = StateOf(id);
    return s && s->freeze;
}


int HpPercent(int64_t hp, int64_t maxHp) {
    if (maxHp <= 0) return 0;
    // The product needs 128 bits, as hp * 100 overflows 64 bits from about 9.2e16. The division
    // truncates: 199 of 200 gives 99, and 1 of 200 gives 0 although some life is left.
    const __int128 p = static_cast<__int128>(hp) * 100 / maxHp;
    return int(p < 0 ? 0 : p > 100 ? 100 : p);
}

// Attributes 33 and 34 are the current and the maximum life.
int HpPercent(const CRPGAttrib& attributes) { return HpPercent(attributes.GetValue(33), attributes.GetValue(34)); }
