/*
 * Maps small integer codes to fixed Chinese words through constant tables. The table lookups share
 * Pick, which shifts a code by the table's first valid value and returns a fallback word when the
 * result lands outside. Weapon kinds are searched by value instead, and card fitting flags are
 * tested mask by mask and written to a TextOut. The name functions return pointers to string
 * literals, so callers must not free them.
 */
#include "gameapi/describe/vocabulary.h"

#include <iterator>

#include "gameapi/describe/text_out.h"

namespace {

struct WeaponKind {
    int bits;
    const char* name;
};
// Matched by equality, not by bit test: 6 needs its own entry to name a weapon with both sword
// bits (2 and 4), and a mix such as 3 matches nothing and ends as "空手".
constexpr WeaponKind kWeaponKinds[] = {{1, "长枪"}, {2, "长剑"}, {4, "双手剑"}, {6, "剑"}, {8, "双刃"}, {16, "法杖"}, {32, "暗器"}};

// The size is written out, so raising it without adding a word leaves a null pointer that Pick
// would return as a name.
constexpr const char* kPositions[20] = {"无名", "面饰", "头盔", "项链", "武器", "盾牌", "手套", "戒指", "服装", "鞋子",
                                        "背包", "法宝", "飞空艇", "双手武器", "耳环", "手镯", "腰带", "玉佩", "护符", "胸针"};

constexpr const char* kProfessions[kProfessionCount] = {"初行者", "战士",     "剑客",     "刺客",     "药师",    "术士",
                                                        "飞天武者", "御剑圣者", "无双影者", "圣光使者", "冰火行者"};
constexpr const char* kAdvancedTitles[5] = {"天武战神", "轩辕剑神", "秘影邪神", "妙法灵仙", "诛魔法仙"};

constexpr const char* kSeries[15] = {"炎", "寒", "灵", "巫毒", "咒力", "仙术", "龙魂", "武斗",
                                     "领军", "磐石", "剑技", "英勇", "影刃", "暗器", "狩猎"};
constexpr const char* kElements[5] = {"金", "木", "水", "火", "土"};
constexpr const char* kDiets[3] = {"草食", "肉食", "杂食"};
constexpr const char* kPetSexes[3] = {"雌性", "雄性", "中性"};

// The card fitting flags in the order the list names them; the sword
// answers to either of its two flags.
struct Fitting {
    uint32_t mask;
    const char* name;
};
constexpr Fitting kFittings[] = {
    {0x0001, "枪"},   {0x0006, "剑"},   {0x0008, "双刃"}, {0x0010, "杖"},   {0x0020, "飞刀"}, {0x0040, "面饰"},
    {0x0080, "帽子"}, {0x0100, "项链"}, {0x0200, "盾牌"}, {0x0400, "手套"}, {0x0800, "戒指"}, {0x1000, "衣服"},
    {0x2000, "鞋子"}, {0x4000, "背包"}, {0x8000, "宠物"}, {0x10000, "飞艇"},
};

template <size_t N>
const char* Pick(const char* const (&table)[N], int index, int first, const char* fallback) {
    // For an advanced title with code 7 and first 6, this gives 1, the second word; code 5 gives
    // -1 and so the fallback.
    const int at = index - first;
    return at >= 0 && at < static_cast<int>(N) ? table[at] : fallback;
}

}  // namespace

const char* GetWeaponKindName(int kind) {
    // 104 becomes position 4, "武器". 100 itself is not above the limit, matches no kind and gives
    // "空手".
    if (kind > 100) return GetPositionName(kind - 100);
    for (const WeaponKind& w : kWeaponKinds)
        if (w.bits == kind) return w.name;
    return "空手";
}

const char* GetPositionName(int position) { return Pick(kPositions, position, 0, kPositions[0]); }

const char* GetEquipTypeName(int position, int weaponKind) {
    return position == 4 || position == 13 ? GetWeaponKindName(weaponKind) : GetPositionName(position);
}

const char* GetProfessionName(int profession) { return Pick(kProfessions, profession, 0, ""); }
const char* GetAdvancedTitle(int profession) { return Pick(kAdvancedTitles, profession, 6, ""); }
const char* GetSeriesName(int series) { return Pick(kSeries, series, 1, "未知"); }
const char* GetElementName(int element) { return Pick(kElements, element, 1, ""); }
const char* GetDietName(int diet) { return Pick(kDiets, diet, 1, ""); }
const char* GetPetSexName(int sex) { return Pick(kPetSexes, sex, 0, ""); }

void WriteCardFitting(TextOut& out, uint32_t flags) {
    out.Add("可镶嵌:");
    // A flag word of 0x0009 writes "可镶嵌: 枪 双刃". 0x0006 writes "剑" once, because one shared bit is
    // enough for a mask. With no flags only the heading and the newline are written.
    for (const Fitting& f : kFittings)
        if (flags & f.mask) {
            out.Add(" ");
            out.Add(f.name);
        }
    out.Add("\n");
}
