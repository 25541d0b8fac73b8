// The tooltip texts of the demo things: golden texts of every item family and
// skill form, the rules' edge cases in one table, and every writer cut into
// tiny buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "gameapi/describe/describe_slot.h"
#include "gameapi/describe/line_writers.h"
#include "gameapi/describe/quality.h"
#include "gameapi/describe/soul_info.h"
#include "gameapi/describe/text_out.h"
#include "gameapi/describe/tooltips.h"
#include "gameapi/describe/vocabulary.h"
#include "gameapi/game_event_dispatch.h"
#include "gameapi/tooltip_sources.h"
#include "net/secu_lock.h"
#include "net/world/pet_records.h"
#include "tests/gameapi/describe/describe_fixture.h"
#include "world/game_data.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"

namespace apitest {
namespace {

class TooltipsTest : public DescribeTest {};

void PutI32(uint8_t* at, int32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(TooltipsTest, ItemFamiliesMatchTheirGoldenTexts) {
    GiveRichSword(3, 0);
    CItem* plain = Give(3, 1, 1001);
    plain->MutableAttribs()[itemattr::kDurability] = 20;
    plain->MutableAttribs()[itemattr::kDurabilityMax] = 20;
    CItem* bound = Give(3, 2, 1005);
    bound->MutableAttribs()[itemattr::kStateWord] = itemattr::kStateFlownUp;
    bound->MutableAttribs()[itemattr::kStateWord + 1] = itemattr::kStateBound >> 8;
    Give(3, 3, 24640);
    // A Taiji amulet's wash holes: one at its card's maximum, one whose card
    // has no divisor, an empty one (no line) and one of a percentage card.
    CItem* taiji = Give(3, 4, 2120);
    const int washHoles[][2] = {{7001, 500}, {7002, 37}, {0, 0}, {7003, 40}};
    taiji->MutableAttribs()[itemattr::kTaijiHoleCount] = 4;
    for (int i = 0; i < 4; ++i) {
        uint8_t* e = taiji->MutableAttribs() + itemattr::kTaijiHoles + 4 * i;
        e[0] = static_cast<uint8_t>(washHoles[i][0]), e[1] = static_cast<uint8_t>(washHoles[i][0] >> 8);
        e[2] = static_cast<uint8_t>(washHoles[i][1]), e[3] = static_cast<uint8_t>(washHoles[i][1] >> 8);
    }
    Give(1, 0, 3001, 5);
    Give(1, 1, 3329);
    Give(1, 2, 3700);
    Give(2, 0, 4001, 3);
    Give(2, 1, 6001);
    Give(24, 0, 3385);
    CItem* pet = Give(24, 1, 3385);
    uint8_t* p = pet->MutableAttribs();
    PutI32(p + petrec::kTemplate, 5001);
    std::memcpy(p + petrec::kName, "\xd0\xa1\xbb\xa2", 4);  // 小虎
    p[petrec::kLevel] = 7;
    p[petrec::kGender] = 1;
    p[petrec::kHabit] = 2;
    p[petrec::kHunger] = 80;
    p[petrec::kTrust] = 60;
    // Twelve love fruits eaten (the care line) and one skill of its own.
    p[petrec::kLoveFruit] = 12;
    p[petrec::kSkillCount] = 1;
    p[petrec::kSkills] = 1;
    CItem* gift = Give(19, 0, 3001);
    PutI32(gift->MutableAttribs() + 0, 50);
    PutI32(gift->MutableAttribs() + 4, 45);
    PutI32(gift->MutableAttribs() + 8, 1893456000);
    PutI32(gift->MutableAttribs() + 12, 7);
    struct Case {
        const char* golden;
        int container, slot;
        bool prefix;
    } cases[] = {
        {"equip_identified_prefix", 3, 0, true}, {"equip_identified", 3, 0, false}, {"equip_plain", 3, 1, true},
        {"equip_bound_refine_limit", 3, 2, true}, {"equip_shoe_ring", 3, 3, true}, {"equip_taiji_wash", 3, 4, true},
        {"consumable", 1, 0, true},
        {"consumable_time_limited", 1, 1, true}, {"consumable_valid_window", 1, 2, true}, {"collectible", 2, 0, true},
        {"card", 2, 1, true}, {"pet_egg_unhatched", 24, 0, true}, {"pet_egg_hatched", 24, 1, true},
        {"gift_card", 19, 0, true},
    };
    for (const Case& c : cases) ExpectGolden(c.golden, DescribeAll(c.container, c.slot, c.prefix, false));
    // The same pet in a shop that sells pets: the species, the values and
    // what a buyer needs, no name, sex or skills.
    CItem* sold = Give(8, 0, 3385);
    std::memcpy(sold->MutableAttribs(), pet->Attribs(), static_cast<size_t>(petrec::kSize));
    data->npcInteract().state = 3;
    data->npcInteract().param = 0x20;
    ExpectGolden("pet_egg_shop", DescribeAll(8, 0, true, false));
    data->npcInteract().state = 0;
    data->npcInteract().param = 0;
}

TEST(WashHoleValueTest, EachAttributeShowsItsScale) {
    const struct {
        int attribute, value;
        const char* text;
    } cases[] = {{1401, 10, "+3.0"}, {1409, -5, "+1.5"}, {1410, 7, "+7"},  {23, 250, "+2.5%"},
                 {66, 40, "+0.4%"},   {27, 15, "+1.5"},   {1, -12, "+12"}, {1400, 3, "+3"}};
    for (const auto& c : cases) {
        char buf[32];
        TextOut out(buf, sizeof buf);
        WriteWashHoleValue(out, c.attribute, c.value);
        EXPECT_STREQ(buf, c.text) << c.attribute << " " << c.value;
    }
}

TEST_F(TooltipsTest, SkillFormsMatchTheirGoldenTexts) {
    struct Case {
        const char* golden;
        int container, slot;
        bool brief;
    } cases[] = {
        {"skill_learned", 100, 10002, false},        {"skill_learned_brief", 100, 10002, true},
        {"skill_unlearned_list", 119, 10005, false}, {"skill_unlearned_list_brief", 119, 10005, true},
        {"skill_unlearned_other", 100, 10006, false},
    };
    for (const Case& c : cases) ExpectGolden(c.golden, DescribeAll(c.container, c.slot, true, c.brief));
    // The simple forms: a life skill with its proficiency, a pet skill with
    // and without a selected pet.
    CSkill* life = g_pSkillMgr->FindSkill(14001);
    CSkill* pet = g_pSkillMgr->FindSkill(13001);
    ASSERT_NE(life, nullptr);
    ASSERT_NE(pet, nullptr);
    life->s.extraValue = 30;
    ExpectGolden("skill_life", DescribeSkillText(*life, 102, false));
    life->s.extraValue = 0;
    ExpectGolden("skill_life_unpracticed", DescribeSkillText(*life, 102, false));
    ExpectGolden("skill_pet_no_pet", DescribeSkillText(*pet, 99, false));
    CItem* egg = Give(24, 0, 3385);
    g_pItemMgr->SelectPet(0);
    g_pItemMgr->petAttribs.SetValue(42, 4);
    // A pet whose own list lacks the skill has no level in it.
    EXPECT_EQ(GetPetSkillLevel(egg, *pet), 0);
    egg->MutableAttribs()[petrec::kSkillCount] = 2;
    egg->MutableAttribs()[petrec::kSkills] = 7;
    egg->MutableAttribs()[petrec::kSkills + 1] = static_cast<uint8_t>(pet->id - kPetSkillBase);
    ExpectGolden("skill_pet", DescribeSkillText(*pet, 99, false));
    EXPECT_EQ(GetPetSkillLevel(egg, *pet), 5);
}

TEST_F(TooltipsTest, TheHoverInfoAndCompareTipsMatchTheirGoldenTexts) {
    GiveRichSword(3, 0);
    CItem* worn = Give(5, 3, 1001);
    worn->MutableAttribs()[itemattr::kDurability] = 9;
    worn->MutableAttribs()[itemattr::kDurabilityMax] = 20;
    ExpectGolden("tip_equipment", BuildTooltip(3, 0, 0, 0).desc);
    ExpectGolden("tip_compare", BuildCompareTip(3, 0));
    const InfotipText info = BuildInfotip(3, 0);
    ExpectGolden("info_equipment", info.name + "\n--\n" + info.desc + "\n--\n" + info.property);
    // The info panel's card icons: the tiger card of hole 3 at the first place.
    const CItem* icon = g_pItemMgr->GetItem(16, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->id, 6001);
    EXPECT_EQ(g_pItemMgr->GetItem(16, 1), nullptr);
    // A potion looked at next has no cards: the sword's card is gone, and so
    // is one at the row's last place.
    g_pItemMgr->GetContainer(16)->SetAt(g_pItemMgr->GetContainer(16)->GetCapacity() - 1, 6001, kItemBag, 1);
    Give(1, 0, 3001);
    BuildInfotip(1, 0);
    EXPECT_EQ(g_pItemMgr->GetContainer(16)->CountFilled(), 0);
    ExpectGolden("tip_skill", BuildTooltip(100, 10002, 0, 0).desc);
    // A time-limited consumable used an hour and a minute ago, of seven days;
    // the long-lasting one is for ever.
    data->SetServerSeconds(1893456000);
    CItem* pill = Give(1, 1, 3329);
    PutI32(pill->MutableAttribs() + itemattr::kFirstUseTime, 1893456000 - 3660);
    ExpectGolden("tip_time_limited", BuildTooltip(1, 1, 0, 0).desc);
    Give(1, 2, 3003);
    EXPECT_NE(BuildTooltip(1, 2, 0, 0).desc.find("/C21剩余时间: 永久"), std::string::npos);
}

TEST_F(TooltipsTest, TheRulesEdgeCases) {
    CItem* sword = GiveRichSword(3, 0);
    // 5 holes with flag 0x20 and two filled identified slots: 2 + 2 = 4.
    sword->MutableAttribs()[itemattr::kSocketEntries + 3 * 2 + 2] = 0;
    EXPECT_EQ(GetItemQuality(*sword), 4);
    EXPECT_EQ(GetQualityColorCode(4), 16);
    // A hole count past the six socket entries reads no further: the lines,
    // the quality and the card icons are those of six holes.
    const auto holeLines = [&] {
        char text[2048];
        TextOut o(text, sizeof text);
        WriteHoleLines(o, *sword, 10);
        return std::string(text);
    };
    sword->MutableAttribs()[itemattr::kSocketCount] = itemattr::kSocketMax;
    const std::string six = holeLines();
    const int sixQuality = GetItemQuality(*sword);
    for (int count : {7, 15, 127}) {
        sword->MutableAttribs()[itemattr::kSocketCount] = static_cast<uint8_t>(count);
        EXPECT_EQ(holeLines(), six) << count;
        EXPECT_EQ(GetItemQuality(*sword), sixQuality) << count;
    }
    EXPECT_EQ(sixQuality, 5);
    sword->MutableAttribs()[itemattr::kSocketCount] = 5;
    EXPECT_EQ(GetQualityColorCode(7), 12);
    EXPECT_NE(DescribeAll(100, 10006, true, false).find("技能吟唱: 瞬发"), std::string::npos);
    const std::string unlearned = DescribeAll(119, 10005, true, false);
    EXPECT_NE(unlearned.find("/C18等级: 1"), std::string::npos) << unlearned;
    struct Empty {
        int container, slot;
        bool hasDesc;
        const char* desc;
    } empties[] = {{5, 11, false, ""}, {5, 0, true, "面饰"}, {6, 17, true, "胸针"}, {56, 0, true, "普通时装"},
                   {57, 7, false, ""}, {5, 18, false, ""}};
    for (const Empty& e : empties) {
        const TooltipText t = BuildTooltip(e.container, e.slot, 0, 0);
        EXPECT_EQ(t.hasDesc, e.hasDesc) << e.container << "/" << e.slot;
        EXPECT_EQ(t.desc, e.desc) << e.container << "/" << e.slot;
        EXPECT_EQ(t.type, e.container);
        EXPECT_EQ(t.index, e.slot);
    }
    EXPECT_EQ(TimeLimitedLine(3650, 0, 0), "/C21剩余时间: 永久");
    EXPECT_EQ(TimeLimitedLine(1, 1000, 1000 + 86400 + 5), "/C21剩余时间: 0秒");
    EXPECT_EQ(TimeLimitedLine(2, 0, 3661), "/C21剩余时间: 1天22小时58分钟59秒");
    // 2030-01-01 10:58 and 23:58 UTC.
    EXPECT_NE(LimitedGoodsLine("x", 5, 5, 1893495480).find("下次上架时间为2030年01月01日11时"), std::string::npos);
    EXPECT_NE(LimitedGoodsLine("x", 5, 9, 1893542280).find("下次上架时间为2030年01月02日00时, 道具剩余0个"), std::string::npos);
    EXPECT_EQ(LimitedGoodsLine("x", 5, 2, 0), "x\n/C20限量: 限量出售5个,道具剩余3个/C00");
    EXPECT_EQ(LimitedGoodsLine("x", 5, 5, 0), "x\n/C20限量: 限量出售5个, 下次上架时间为0/0/0, 道具剩余0个/C00");
    EXPECT_EQ(UnlockDateText(1893456000), "2030年1月1日");
    // The worn slot is empty: nothing to compare.
    EXPECT_EQ(BuildCompareTip(3, 0), "");
    // The face soul's own item answers "", and a position code 0 finds no slot.
    Give(3, 1, 47490);
    EXPECT_EQ(GetSoulPartInfo(SoulItemKind::FaceSoul, 3, 1, 0), "");
    EXPECT_EQ(CompareSlotOfPosition(14), 12);
    EXPECT_EQ(CompareSlotOfPosition(13), 3);
    EXPECT_EQ(CompareSlotOfPosition(4), 3);
    EXPECT_EQ(CompareSlotOfPosition(0), -1);
}

// A soul-info writer that names the piece it was asked about and whether the
// title line was wanted; like the real writers its lines begin with a break.
class NamingSources : public TooltipSources {
public:
    bool GetSoulInfoText(int part, const CItem& item, bool noHeader, int& perfect, std::string& out) override {
        perfect = 0;
        out = std::string(noHeader ? "\n" : "\ntitled ") + "part " + std::to_string(part) + " of " +
              std::to_string(item.id);
        return true;
    }
};

// Tooltip 106 is the tracked task's hint of that step: the quest module
// writes it through the tooltip sources, as every feature tip type.
TEST_F(TooltipsTest, TheTaskHintTipAsksTheTooltipSources) {
    struct Sources : TooltipSources {
        bool GetTypeText(int type, int index, std::string& out) override {
            out = type == 106 && index == 2 ? "把药交给村长" : "";
            return !out.empty();
        }
    } sources;
    SetTooltipSources(&sources);
    EXPECT_EQ(BuildTooltip(106, 2, 0, 0).desc, "把药交给村长");
    EXPECT_EQ(BuildTooltip(106, 3, 0, 0).desc, "");
    SetTooltipSources(nullptr);
    // Without the quest module: no text, and the program goes on.
    EXPECT_EQ(BuildTooltip(106, 2, 0, 0).desc, "");
}

TEST_F(TooltipsTest, SoulInfoLooksAtTheWornPieceInModeOne) {
    NamingSources sources;
    SetTooltipSources(&sources);
    Give(3, 0, 24001);                // a two-handed axe: position 13
    Give(5, 3, 1001);                 // the worn weapon
    Give(3, 1, 2004);                 // boots: position 9, worn slot 8
    // The dialogs' info functions ask with the title line, the tooltip without.
    EXPECT_EQ(GetSoulPartInfo(SoulItemKind::FaceSoul, 3, 0, 1), "\ntitled part 3 of 1001");
    EXPECT_EQ(GetSoulPartInfo(SoulItemKind::FaceSoul, 3, 0, 0), "\ntitled part 3 of 24001");
    EXPECT_EQ(GetSoulPartInfo(SoulItemKind::GloveSoul, 3, 1, 1), "");  // nothing worn in slot 5
    EXPECT_EQ(GetSoulPartInfo(SoulItemKind::ShoeRing, 1, 0, 0), "");  // not equipment
    // The seven soul items carry their status line and their info text.
    CItem* ring = Give(3, 2, 24640);
    std::string line;
    {
        char buf[512];
        TextOut out(buf, sizeof buf);
        AppendSoulStatus(out, *ring);
        line = buf;
    }
    EXPECT_EQ(line, "\n/C17鞋灵状态:/C20 未解封.\npart 0 of 24640");
    ring->MutableAttribs()[itemattr::kSoulCount] = 1;
    char buf[512];
    TextOut out(buf, sizeof buf);
    AppendSoulStatus(out, *ring);
    EXPECT_STREQ(buf, "\n/C17鞋灵状态:/C16 已解封.\npart 0 of 24640");
    SetTooltipSources(nullptr);
}

// Every writer into 1, 2 and 17 bytes and into a buffer that ends inside a
// double-byte character: terminated, never split, nothing past the end.
TEST_F(TooltipsTest, EveryWriterStaysInsideItsBuffer) {
    CItem* sword = GiveRichSword(3, 0);
    Give(1, 0, 3001);
    const CSkill* skill = g_pSkillMgr->FindSkill(10002);
    ASSERT_NE(skill, nullptr);
    using Writer = std::function<void(char*, int)>;
    auto describe = [](int c, int s, int which) {
        return [c, s, which](char* buf, int size) {
            char a[4096], b[4096];
            DescribeRequest r;
            r.container = c, r.slot = s, r.prefix = 1;
            r.name = which == 0 ? buf : a, r.nameSize = which == 0 ? size : 4096;
            r.desc = which == 1 ? buf : b, r.descSize = which == 1 ? size : 4096;
            char body[4096];
            r.body = which == 2 ? buf : body, r.bodySize = which == 2 ? size : 4096;
            DescribeSlotThing(r);
        };
    };
    const struct {
        const char* what;
        Writer write;
    } writers[] = {
        {"attack", [&](char* b, int n) { TextOut o(b, n); WriteAttackAndAttribs(o, *sword); }},
        {"holes", [&](char* b, int n) { TextOut o(b, n); WriteHoleLines(o, *sword, 10); }},
        {"requirements met", [&](char* b, int n) { TextOut o(b, n); WriteRequirementLines(o, *sword, true); }},
        {"requirements unmet", [&](char* b, int n) { TextOut o(b, n); WriteRequirementLines(o, *sword, false); }},
        {"card fitting", [&](char* b, int n) { TextOut o(b, n); WriteCardFitting(o, 0xFFFF); }},
        {"soul status", [&](char* b, int n) { TextOut o(b, n); AppendSoulStatus(o, *Give(3, 5, 24640)); }},
        {"equipment name", describe(3, 0, 0)}, {"equipment desc", describe(3, 0, 1)}, {"equipment body", describe(3, 0, 2)},
        {"item body", describe(1, 0, 2)}, {"skill name", describe(100, 10002, 0)}, {"skill body", describe(100, 10002, 2)},
        {"learn body", describe(119, 10005, 2)},
    };
    for (const auto& w : writers) {
        // The whole text first, to find a cut inside a double-byte character.
        char whole[4096];
        w.write(whole, sizeof whole);
        int split = -1;
        for (int i = 0; whole[i]; ++i) {
            if (static_cast<uint8_t>(whole[i]) >= 0x81 && whole[i + 1]) {
                split = i + 2;  // a buffer of i + 2 bytes ends on the trail byte
                break;
            }
            if (static_cast<uint8_t>(whole[i]) >= 0x81) ++i;
        }
        for (int size : {1, 2, 17, split}) {
            if (size < 1) continue;
            char area[4200];
            std::memset(area, 0x5A, sizeof area);
            w.write(area, size);
            const int len = static_cast<int>(strnlen(area, static_cast<size_t>(size)));
            EXPECT_LT(len, size) << w.what << " in " << size;
            for (int i = size; i < size + 64; ++i) ASSERT_EQ(area[i], 0x5A) << w.what << " wrote past " << size;
            int i = 0;
            while (i < len) i += static_cast<uint8_t>(area[i]) >= 0x81 ? 2 : 1;
            EXPECT_EQ(i, len) << w.what << " split a character in " << size;
            EXPECT_EQ(std::string(area, len), std::string(whole).substr(0, len)) << w.what << " in " << size;
        }
    }
}

// An equipment's infotip lists its cards for the panel's icons (container
// 16) and nothing of the last one, its last slot included.
TEST_F(TooltipsTest, TheInfotipsCardIconsReplaceTheLastOnes) {
    ASSERT_NE(GiveRichSword(3, 0), nullptr);
    CItemContainer* icons = g_pItemMgr->GetContainer(16);
    ASSERT_NE(icons, nullptr);
    const int last = icons->GetCapacity() - 1;
    ASSERT_GT(last, 0);
    Give(16, last, 6001);
    Run("t = GetInfotip(3, 0, 0, 0)");
    ASSERT_NE(icons->GetAt(0), nullptr);
    EXPECT_EQ(icons->GetAt(0)->id, 6001);
    EXPECT_EQ(icons->CountFilled(), 1);
    EXPECT_EQ(icons->GetAt(last), nullptr);
}

// The property lock's bits come from the item itself (its state word's top
// two bits) once the account has a lock: whole lock 1, partial -1, none 0.
TEST_F(TooltipsTest, TheInfotipLockIsTheItemsOwnLockWord) {
    CItem* sword = GiveRichSword(3, 0);
    ASSERT_NE(sword, nullptr);
    SecuLock().hasLock = true;
    const struct {
        uint8_t high;
        const char* lock;
        int flags;
    } cases[] = {{0x80, "1", 0x8000}, {0x40, "-1", 0x4000}, {0x20, "0", 0}, {0xC0, "1", 0xC000}};
    for (const auto& c : cases) {
        sword->MutableAttribs()[itemattr::kStateWord + 1] = c.high;
        EXPECT_EQ(GetItemLockFlags(3, 0), c.flags) << int(c.high);
        Run("l = GetInfotip(3, 0, 0, 0).lock");
        EXPECT_EQ(Global("l"), c.lock) << int(c.high);
    }
    EXPECT_EQ(GetItemLockFlags(3, 1), -1);  // an empty slot
    SecuLock().hasLock = false;
    EXPECT_EQ(GetItemLockFlags(3, 0), -1);
    ClearSecuLockState();
}

TEST_F(TooltipsTest, TheScriptFunctionsAnswerInTheirShapes) {
    GiveRichSword(3, 0);
    Run("t = GetTooltip(3, 0, 99, 99) ok = (t.type == 3 and t.index == 0 and t.nholes == 4 and "
        "string.find(t.desc, '耐久度') ~= nil) and 1 or 0");
    EXPECT_EQ(Global("ok"), "1");
    Run("t = GetTooltip(5, 11, 0, 0) ok = (t.desc == nil and t.name == '' and t.nholes == 0) and 1 or 0");
    EXPECT_EQ(Global("ok"), "1");
    Run("i = GetInfotip(3, 0, 0, 0) ok = (i.lock == -1 and i.lockontime == -1 and i.unlocktime == '' and "
        "string.find(i.desc, '青铜') ~= nil) and 1 or 0");
    EXPECT_EQ(Global("ok"), "1");
    Run("c = GetCompareTip(3, 0) v = GetVersionInfo() f = GetFaceSoulInfo(3, 0, 0) a = CanArmorTransform()");
    EXPECT_EQ(Global("c"), "");
    EXPECT_EQ(Global("a"), "false");
    Run("ReviveBySecond(5) ReviveBySecond(0)");
    ASSERT_EQ(events.lines.size(), 1u);
    EXPECT_EQ(events.lines[0], "5秒后即将重生!");
    // Without the suit switch the button hides; with it the switch is asked for.
    Run("TaoZhuangChange()");
    EXPECT_TRUE(requests.empty());
    // A worn suit with a second look gives the switch (the suit rules tell
    // the page to show its button); one without takes it away.
    GameApiEvents sink;
    sink.ShowSuitChangeButton(true);
    Run("a = CanArmorTransform() TaoZhuangChange()");
    EXPECT_EQ(Global("a"), "true");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, 90);
    EXPECT_EQ(requests[0].U8(0), 19);
    EXPECT_EQ(requests[0].U8(1), 1);
    EXPECT_EQ(requests[0].U8(2), 1);
    sink.ShowSuitChangeButton(false);
    Run("a = CanArmorTransform()");
    EXPECT_EQ(Global("a"), "false");
}

}  // namespace
}  // namespace apitest
