// Attribute labels and the attribute lines of item, card and gem texts.
#include <cstdlib>
#include <string>

#include "core/res_table.h"
#include "world/item/item_mgr.h"
#include "world/skill/rpg_attrib.h"

namespace {

// Turns attribute numbers and values into display text, appending to the caller's string without
// clearing it. WriteCardAttribs walks a card's entries and, by the range of the attribute number,
// packs a code for WriteAttribLine, fetches a state's level text from a resource table, or writes
// the line itself. GetAttribLabel stands apart and searches a fixed label table, while the written
// lines take their names from GetAttribName or from literals here.
struct Label {
    int attribute;
    const char* text;
};

const Label kLabels[29] = {
    {47, "物理攻击力"}, {124, "护甲值"}, {15, "魔法攻击力"}, {17, "魔法防御力"}, {118, "不良状态抗性"},
    {19, "命中"}, {127, "闪避"}, {34, "生命最大值"}, {36, "法力最大值"}, {40, "最大负重"},
    {115, "攻击时吸取生命"}, {116, "攻击时吸取法力"}, {49, "伤害"}, {71, "地象伤害(概率封印)"},
    {72, "泽象伤害(概率减速)"}, {73, "天象伤害(概率昏迷)"}, {74, "火象伤害(概率燃烧)"},
    {75, "雷象伤害(概率定身)"}, {76, "山象伤害(概率流血)"}, {77, "风象伤害(概率石化)"},
    {78, "水象伤害(概率冰冻)"}, {27, "移动速度"}, {1, "力量"}, {5, "体质"}, {7, "敏捷"}, {9, "灵巧"},
    {3, "智慧"}, {61, "精神"}, {125, "魔抗"},
};

// The order matters: 1 to 7 are elements and 8 to 17 races, and WriteAttribLine splits them at 8.
const char* const kElementNames[18] = {
    "None", "水属性", "土属性", "火属性", "风属性", "雷属性", "光属性", "暗属性", "龙族",
    "昆虫族", "机械族", "不死族", "人形族", "动物族", "植物族", "水生族", "天使族", "恶魔族",
};

// The element or race name; an index outside the 18 names shows as its number.
void AppendElement(std::string& out, long long index) {
    if (index >= 0 && index < 18)
        out += kElementNames[index];
    else
        out += std::to_string(index);
}

// The text of one level of a state description (308-byte entries after the
// 4-byte head of each), cut at the record's end.
void AppendStateLevelText(std::string& out, int state, int level) {
    const CResTable* t = CResTableCache::Instance().GetTable("ov_exceptdesc.bin");
    if (!t || !t->RequireRecordSize(kExceptDescRecordSize)) return;
    const uint8_t* r = static_cast<const uint8_t*>(t->Find(state));
    if (!r) return;
    // Level 2 starts at 308 * 2 + 4 = 620.
    const int at = 308 * level + 4;
    const int width = std::min(304, t->recordSize - at);
    if (width > 0) out.append(reinterpret_cast<const char*>(r + at), RecTextLen(r, at, width));
}

}  // namespace

// Returns null for an attribute without a label, so callers must test the result.
const char* ItemMgr::GetAttribLabel(int attribute) {
    for (const Label& l : kLabels)
        if (l.attribute == attribute) return l.text;
    return nullptr;
}

void WriteAttribLine(std::string& out, int code, int value32, bool percent, bool colon, bool isSigned) {
    long long value = value32;  // made positive below, also for the smallest int
    const int kind = code / 100000;
    // The code packs three numbers: 209049 is kind 2, index 9 and attribute 49, a damage bonus
    // against the ninth name.
    const int index = code % 100000 / 1000;
    const int attribute = code % 1000;
    if (index >= 1 && (attribute == 49 || attribute == 104)) {
        out += "对";
        AppendElement(out, index);
        // Elements of either kind, and races of kind 1, are resistances, shown as a positive
        // amount with a plus.
        if (index < 8 || kind == 1) {
            out += attribute == 49 ? "伤害抗性" : "魔法抗性";
            value = value < 0 ? -value : value;
            isSigned = true;
        } else if (kind == 2) {
            out += attribute == 49 ? "伤害加成" : "魔法加成";
        }
    } else if (attribute == 95) {
        // Here the value is itself an element index, so the line ends without a number.
        out += "赋予 ";
        AppendElement(out, value);
        out += "\n";
        return;
    } else if (attribute == 124) {
        out += "护甲";
    } else if (attribute == 125) {
        out += "魔抗";
    } else {
        out += GetAttribName(attribute);
        if (attribute == 25 && value < 0) value = -value;
    }
    out += colon ? ": " : " ";
    // A negative number brings its own minus. Attributes 23 and 66 are in hundredths and lose the
    // remainder: 250 shows as +2%.
    if (!isSigned || value < 0)
        out += std::to_string(value);
    else if (attribute == 23 || attribute == 66)
        out += "+" + std::to_string(value / 100) + "%";
    else
        out += "+" + std::to_string(value);
    if (percent) out += "%";
    out += "\n";
}

int WriteCardAttribs(std::string& out, const uint8_t* card) {
    if (!card) {
        out += "不知名卡片";
        return 0;
    }
    const int element = card[29];
    int percents = 0;
    for (int i = 0; i < 6; ++i) {
        // Entries are 14 bytes from byte 35, so the second starts at 49.
        const uint8_t* e = card + 35 + 14 * i;
        const int attribute = RecI16(e, 2);
        // The first zero attribute ends the list, even if later entries are filled.
        if (attribute == 0) break;
        const int kind = e[0];
        const bool percent = e[4] == 1;
        int value = RecI16(e, 6);
        if (attribute < 1000) {
            if ((attribute == 49 || attribute == 104) && value < 0) value = -value;
            // Kind 1, element 3 and attribute 49 pack to 103049.
            WriteAttribLine(out, kind * 100000 + element * 1000 + attribute, value, percent, false, true);
            // Only entries with attributes below 1000 are counted.
            percents += percent;
        } else if (attribute < 1200) {
            // For 1000 to 1199 the attribute is the state id and the value its level; a level
            // outside 1..40 writes nothing, not even a line break.
            if (value >= 1 && value <= 40) {
                AppendStateLevelText(out, attribute, value);
                out += "\n";
            }
        } else {
            // A zero value falls back to the entry's byte 5.
            const int shown = value ? value : e[5];
            out += GetAttribName(attribute);
            out += " ";
            if (shown > 0) out += "+";
            out += std::to_string(shown);
            if (percent) out += "%";
            out += "\n";
        }
    }
    return percents;
}
