#include "features/items/pvp_refine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/item_requests.h"
#include "net/requests/request_writer.h"
#include "net/world/service_msgs.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/skill_mgr.h"

using namespace pvprefine;
using namespace equipsvc;

namespace {

PvpRefineMgr* g_pvp = nullptr;

// A dialog's event: open, four texts and whether the player can pay.
void DialogEvent(int event, int open, const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d, bool affordable) {
    UiValues(event, UiEventArgs::Of(open, a, b, c, d, affordable ? 1 : 0));
}
constexpr int kFuseSkills[] = {11002, 11003, 11004};
constexpr int kSkillCapAt = 358;
constexpr int kEffectRate = 2;

const Dialog& D(int dialog) { return kDialogTable[dialog]; }

bool IsBag(int c) { return c >= 1 && c <= 3; }

int32_t SoulId(const CItem& item) { return item.AttribI32(itemattr::kNamedSoulId); }
int32_t SoulValue(const CItem& item) { return item.AttribI32(itemattr::kNamedSoulValue); }
bool CarriesSoul(const CItem& item) { return SoulId(item) > 0 && SoulValue(item) > 0; }
int PlusLevel(const CItem& item) { return static_cast<int8_t>(item.Attribs()[itemattr::kPlusLevel]); }
int RawClass(const CItem& item) { return item.GetPositionCode(); }
bool DescFlag(const CItem& item, int at) { return item.Record()[at] != 0; }
bool HasDesc(int32_t id) { return g_pItemMgr && g_pItemMgr->FindItemDesc(id); }

std::string Num(int64_t n) { return std::to_string(n); }
std::string Pct(bool percent) { return percent ? "%" : ""; }

int LuaRefine(lua_State*) {
    if (g_pvp) g_pvp->SendRefine();
    return 0;
}
int LuaExRefine(lua_State*) {
    if (g_pvp) g_pvp->SendExRefine();
    return 0;
}
int LuaFuse(lua_State*) {
    if (g_pvp) g_pvp->SendFuse();
    return 0;
}
int LuaMaterialFit(lua_State* L) {
    lua_pushboolean(L, g_pvp && g_pvp->IsPRMaterialFit());
    return 1;
}
int LuaEquipHasEffect(lua_State* L) {
    lua_pushboolean(L, g_pvp && g_pvp->IsPREquipHasEffect());
    return 1;
}
int LuaPEMaterialFit(lua_State* L) { return ApiPushInt(L, 1); }
int LuaLevelCompare(lua_State* L) { return ApiPushInt(L, g_pvp ? g_pvp->GetPELavelCompare() : 0); }
int LuaClear(lua_State*) {
    if (g_pvp) g_pvp->CloseSoulService();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"PVPRefine", LuaRefine},
    {"PVPExRefine", LuaExRefine},
    {"PVPFuse", LuaFuse},
    {"IsPRMaterialFit", LuaMaterialFit},
    {"IsPREquipHasEffect", LuaEquipHasEffect},
    {"IsPEMaterialFit", LuaPEMaterialFit},
    {"GetPELavelCompare", LuaLevelCompare},
    {"ClearPVPRefineState", LuaClear},
    {"ClearPVPExRefineState", LuaClear},
    {"ClearPVPFuseState", LuaClear},
};

bool CheckDrop(const SlotDrop& d) {
    return g_pvp && d.item && !g_pvp->CheckItemMove(*d.item, d.fromContainer, d.fromSlot, d.toContainer);
}
bool StageDrop(const SlotDrop& d) {
    return g_pvp && d.item && g_pvp->HandleItemDrop(*d.item, d.fromContainer, d.fromSlot, d.toContainer, d.toSlot);
}

int32_t SoulLevelKey(int category, int level) { return static_cast<int32_t>(static_cast<uint32_t>(category) << 16 | (level & 0xFFFF)); }

bool Refuse(const char* text) {
    ShowSysMsgText(text);
    return true;  // handled: said and nothing changed
}

}  // namespace

// ---- names -------------------------------------------------------------------------------------

const char* PvpRefineMgr::GetAttrCategoryName(int category) {
    static const struct {
        int category;
        const char* name;
    } kNamesByCategory[] = {{15, "魔法攻击力"}, {23, "爆击率"},       {27, "移动速度"},     {34, "生命最大值"},
                            {36, "法力最大值"}, {47, "物理攻击力"},   {80, "震退概率"},     {81, "定身概率"},
                            {115, "攻击时吸取生命"}, {116, "攻击时吸取法力"}, {118, "不良状态抗性"}, {124, "护甲"},
                            {125, "魔抗"},      {1134, "恐惧"},       {1160, "恢复生命"},   {1161, "恢复法力"}};
    for (const auto& n : kNamesByCategory)
        if (n.category == category) return n.name;
    return "";
}

const char* EquipClassName(int cls) {
    static const char* const kClassNames[] = {"无名", "面饰", "头盔", "项链", "武器",   "盾牌",   "手套",
                                              "戒指", "服装", "鞋子", "背包", "法宝", "飞空艇", "双手武器"};
    return cls >= 0 && cls < 14 ? kClassNames[cls] : kClassNames[0];
}

const char* StarText(int level) {
    static const char* const kStars[] = {"★☆☆☆☆☆", "★★☆☆☆☆", "★★★☆☆☆", "★★★★☆☆",
                                         "★★★★★☆", "★★★★★★", "/C20★/C04★/C01★/C14★/C16★/C15★"};
    return level >= 1 && level <= 7 ? kStars[level - 1] : kStars[0];
}

int FuseStonesFor(int nextLevel) {
    static const int kStones[] = {0, 1, 2, 4, 8, 16};
    const int i = nextLevel - 1;
    return i >= 0 && i < 6 ? kStones[i] : 0;
}

int StarRecord::ValidLevels() const { return std::clamp(levels, 0, kLevelMax); }

// ---- the module --------------------------------------------------------------------------------

PvpRefineMgr::PvpRefineMgr() { g_pvp = this; }
PvpRefineMgr::~PvpRefineMgr() {
    ReleaseTables();
    if (g_pvp == this) g_pvp = nullptr;
}

void PvpRefineMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::MoveSoulRefine, *this, Name());
    hub.Claim(WorldGroup::PvpRefine, *this, Name());
    hub.Claim(TooltipGroup::NamedSoul, *this, Name());
    hub.JoinItemDialogs(ItemDialogRank::PvpRefine, *this, Name());
    for (const Dialog& d : kDialogTable) {
        hub.ClaimServiceDialog(d.service, *this, Name());
        hub.ClaimServiceResult(d.result, *this, Name());
    }
}

void PvpRefineMgr::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    LoadTables();
    static bool handlersAdded = false;
    if (!handlersAdded) {
        AddSlotDropHandler(SlotDropStage::SoulRefineCheck, &CheckDrop);
        AddSlotDropHandler(SlotDropStage::SoulRefineStage, &StageDrop);
        handlersAdded = true;
    }
}

void PvpRefineMgr::LoadTables() {
    ReleaseTables();
    std::vector<SoulRecord> souls;
    std::vector<StarRecord> stars;
    std::map<int, std::vector<GradeEntry>> grades;
    std::vector<SpecialMaterial> specials;
    CResTable starTable("ov_starattr.bin");
    if (starTable.IsLoaded() && starTable.RequireRecordSize(kStarRecord))
        for (int i = 0; i < starTable.count; ++i) {
            const auto* r = static_cast<const uint8_t*>(starTable.GetAt(i));
            StarRecord s;
            s.category = RecI32(r, 0);
            s.kind = RecI32(r, 4);
            s.step = RecI32(r, 8);
            s.levels = RecI32(r, 12);
            for (int l = 1; l <= kLevelMax; ++l) {
                s.min[l - 1] = RecI32(r, 4 + 12 * l);
                s.max[l - 1] = RecI32(r, 12 + 12 * l);
            }
            for (int list = 0; list < kClassLists; ++list) {
                const int at = 88 + list * (1 + 4 * kClassListMax);
                const int n = std::min<int>(r[at], kClassListMax);
                for (int k = 0; k < n; ++k) s.classes[list].push_back(RecI32(r, at + 1 + 4 * k));
            }
            stars.push_back(std::move(s));
        }
    CResTable soulTable("ov_soulitem.bin");
    if (soulTable.IsLoaded() && soulTable.RequireRecordSize(kSoulRecord))
        for (int i = 0; i < soulTable.count; ++i) {
            const auto* r = static_cast<const uint8_t*>(soulTable.GetAt(i));
            souls.push_back({RecI32(r, 0), RecI32(r, 4), RecI32(r, 8), RecI32(r, 12), RecI32(r, 16)});
        }
    CResTable armTable("ov_refinearm.bin");
    if (armTable.IsLoaded() && armTable.RequireRecordSize(8))
        for (int i = 0; i < armTable.count; ++i) {
            const auto* r = static_cast<const uint8_t*>(armTable.GetAt(i));
            // No more entries than the record holds; the list ends at the
            // first entry without a socket minimum.
            const int n = std::clamp<int>(RecI32(r, 4), 0, (armTable.recordSize - 8) / 3);
            std::vector<GradeEntry> entries;
            for (int k = 0; k < n; ++k) {
                const int at = 8 + 3 * k;
                if (r[at + 2] == 0) break;
                entries.push_back({RecI16(r, at), static_cast<int8_t>(r[at + 2])});
            }
            grades[RecI32(r, 0)] = std::move(entries);
        }
    CResTable specialTable("ov_specialitem.bin");
    if (specialTable.IsLoaded() && specialTable.RequireRecordSize(kSpecialRecord))
        for (int i = 0; i < specialTable.count; ++i) {
            const auto* r = static_cast<const uint8_t*>(specialTable.GetAt(i));
            specials.push_back({RecI32(r, 0), RecI16(r, 4), RecI16(r, 6), RecI32(r, 8)});
        }
    SetTables(std::move(souls), std::move(stars), std::move(grades), std::move(specials));
}

void PvpRefineMgr::SetTables(std::vector<SoulRecord> souls, std::vector<StarRecord> stars,
                             std::map<int, std::vector<GradeEntry>> grades, std::vector<SpecialMaterial> specials) {
    ReleaseTables();
    for (const SoulRecord& s : souls) {
        souls_[s.id] = s;
        // The private re-keyed copy: found by (category, level).
        soulLevels_[SoulLevelKey(s.category, s.level)] = s;
    }
    for (StarRecord& s : stars) stars_[s.category] = std::move(s);
    grades_ = std::move(grades);
    for (const SpecialMaterial& s : specials) specials_[s.id] = s;
}

void PvpRefineMgr::ReleaseTables() {
    souls_.clear();
    soulLevels_.clear();
    stars_.clear();
    grades_.clear();
    specials_.clear();
}

const SoulRecord* PvpRefineMgr::FindSoul(int32_t id) const {
    auto it = souls_.find(id);
    return it == souls_.end() ? nullptr : &it->second;
}
const SoulRecord* PvpRefineMgr::FindSoulByLevel(int category, int level) const {
    auto it = soulLevels_.find(SoulLevelKey(category, level));
    return it == soulLevels_.end() ? nullptr : &it->second;
}
const StarRecord* PvpRefineMgr::FindStar(int category) const {
    auto it = stars_.find(category);
    return it == stars_.end() ? nullptr : &it->second;
}
const SpecialMaterial* PvpRefineMgr::FindSpecial(int32_t id) const {
    auto it = specials_.find(id);
    return it == specials_.end() ? nullptr : &it->second;
}

int PvpRefineMgr::Synergy(int category, int cls) const {
    if (cls == kTwoHanded) cls = kWeapon;
    const StarRecord* s = FindStar(category);
    if (!s) return 0;
    for (int list = 0; list < kClassLists; ++list)
        for (int32_t c : s->classes[list])
            if ((c == kTwoHanded ? kWeapon : c) == cls) return 4 - list;
    return 0;
}

int PvpRefineMgr::MaterialGrade(const CItem& item) const {
    auto it = grades_.find(LevelRequirement(item));
    if (it == grades_.end()) return 0;
    const std::vector<GradeEntry>& e = it->second;
    for (int k = static_cast<int>(e.size()) - 1; k >= 0; --k)
        if (SocketCount(item) >= e[k].sockets && PlusLevel(item) >= e[k].plusLevel) return k + 1;
    return 0;
}

int32_t PvpRefineMgr::GetGradeSoulId(int32_t soulId, int cls) const {
    const SoulRecord* r = FindSoul(soulId);
    if (!r) return -1;
    const SoulRecord* g = FindSoulByLevel(r->category, StarGrade(r->level, Synergy(r->category, cls)));
    return g ? g->id : -1;
}

// ---- dialogs -----------------------------------------------------------------------------------

int PvpRefineMgr::OpenDialog() const {
    for (int d = 0; d < kDialogs; ++d)
        if (QueryOpen(D(d).query)) return d;
    return -1;
}

bool PvpRefineMgr::OpenServiceDialog(int kind) {
    for (int d = 0; d < kDialogs; ++d)
        if (D(d).service == kind) {
            Open(d);
            return true;
        }
    return false;
}

void PvpRefineMgr::Open(int dialog) {
    const Dialog& d = D(dialog);
    if (QueryOpen(d.query)) return;
    lastTick_ = 0;
    sent_ = false;
    for (int s = 0; s < d.slots; ++s) EmptySlot(d.container, s);
    DialogEvent(d.uiEvent, 1, "", "", "", "", false);
    Refresh();
    if (dialog == kFuse) {
        if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(d.container) : nullptr)
            if (CItem* stones = c->SetAt(kFuseStoneSlot, kFuseStone, kItemBag, 0)) stones->word = 0;
        needed_ = carried_ = 0;
    }
}

int PvpRefineMgr::CountPlacedInSoulDialog(int container, int slot) const {
    const int open = OpenDialog();
    if (open < 0 || !IsBag(container)) return 0;
    const Dialog& d = D(open);
    int n = 0;
    for (int s = 0; s < d.slots; ++s) {
        if (open == kFuse && s == kFuseStoneSlot) continue;
        if (const CItem* i = ItemAt(d.container, s); i && i->IsLinkedTo(container, slot)) n += std::max(1, i->count);
    }
    return n;
}

bool PvpRefineMgr::AllowsMove(MoveCheck check, int container, int, const CItem& item) {
    // Only bag items go into the dialogs; what lies in a dialog may leave it.
    return check != MoveCheck::SoulRefine || !IsBag(container) || IsItemEligible(item);
}

bool PvpRefineMgr::IsItemEligible(const CItem& item) const {
    const auto filled = [](int c, int s) { return ItemAt(c, s) != nullptr; };
    if (QueryOpen(D(kRefine).query)) {
        const int c = D(kRefine).container;
        if (item.IsEquipment())
            return IsFlownUp(item) && DescFlag(item, kDescSoul) && RawClass(item) != 11 && RawClass(item) != 5 &&
                   !filled(c, 0);
        if (const SoulRecord* soul = FindSoul(item.id)) {
            if (filled(c, 1)) return false;
            const CItem* equip = ItemAt(c, 0);
            if (!equip) return true;
            const int s = Synergy(soul->category, RawClass(*equip));
            return s != 0 && EffectiveLevel(soul->level, s) > 0;
        }
        if (const SpecialMaterial* m = FindSpecial(item.id)) return !filled(c, 2) && m->kind == 1;
        return false;
    }
    if (QueryOpen(D(kExRefine).query)) {
        const int c = D(kExRefine).container;
        if (item.IsEquipment() && IsFlownUp(item)) return !filled(c, 0) && CarriesSoul(item);
        if (item.IsEquipment()) {
            if (filled(c, 1) || MaterialGrade(item) <= 0 || !DescFlag(item, kDescExMaterial)) return false;
            const CItem* equip = ItemAt(c, 0);
            return !equip || DescFlag(item, kDescExAny) || EquipClass(item) == EquipClass(*equip);
        }
        const SpecialMaterial* m = FindSpecial(item.id);
        return !filled(c, 2) && m && m->kind == 3;
    }
    if (QueryOpen(D(kFuse).query)) {
        const int c = D(kFuse).container;
        if (item.IsEquipment()) return false;
        if (FindSoul(item.id)) {
            const CItem* last = nullptr;
            int n = 0;
            for (int s = 0; s < 3; ++s)
                if (const CItem* i = ItemAt(c, s)) {
                    last = i;
                    ++n;
                }
            if (n == 3) return false;
            return n == 0 || last->id == item.id;
        }
        const SpecialMaterial* m = FindSpecial(item.id);
        return m && m->kind == 2 && !filled(c, kFuseSpecialSlot);
    }
    return true;
}

bool PvpRefineMgr::CheckItemMove(const CItem& item, int fc, int fs, int tc) const {
    if (QueryOpen(D(kFuse).query)) {
        const SoulRecord* soul = FindSoul(item.id);
        if (IsBag(fc) && soul && tc != D(kFuse).container && CountPlacedInSoulDialog(fc, fs) > 0) {
            ShowSysMsgText("该名器之魂已被拖放到融合界面中，不能再作操作！");
            return false;
        }
        if (soul) {
            const SoulRecord* next = FindSoulByLevel(soul->category, soul->level + 1);
            if (!next || next->fusable != 1) {
                ShowSysMsgText("该名器之魂的下一级别不容许通过融合得到！");
                return false;
            }
        }
        return true;
    }
    if (QueryOpen(D(kRefine).query)) {
        const SoulRecord* soul = FindSoul(item.id);
        if (!soul || soul->level != kLevelMax) return true;
        const CItem* equip = ItemAt(D(kRefine).container, 0);
        const SoulRecord* carried = equip ? FindSoul(SoulId(*equip)) : nullptr;
        int grade = 0;
        bool atMax = false;
        if (carried) {
            grade = StarGrade(carried->level, Synergy(carried->category, RawClass(*equip)));
            const StarRecord* star = FindStar(carried->category);
            atMax = star && carried->level >= 1 && carried->level <= star->ValidLevels() &&
                    SoulValue(*equip) == star->max[carried->level - 1];
        }
        if (!carried || grade < 5 || (grade == 5 && !atMax)) {
            ShowSysMsgText("在向装备炼器六星级名器之魂时，该装备必须是使用五星级名器之魂炼器过的，同时已经祭炼到最高属性值！");
            return false;
        }
        return true;
    }
    if (QueryOpen(D(kExRefine).query) && item.IsEquipment() && !IsFlownUp(item)) {
        const CItem* equip = ItemAt(D(kExRefine).container, 0);
        const SoulRecord* carried = equip ? FindSoul(SoulId(*equip)) : nullptr;
        if (carried && StarGrade(carried->level, Synergy(carried->category, RawClass(*equip))) == 6 &&
            MaterialGrade(item) != 6) {
            ShowSysMsgText("祭炼六星级名器之魂炼器过的装备，需使用六星级的祭炼装备材料！");
            return false;
        }
    }
    return true;
}

void PvpRefineMgr::Put(int dialog, const CItem& item, int fc, int fs, int ts) {
    PutDisplay(D(dialog).container, ts, item.id, 1, fc, fs);
    Refresh();
}

bool PvpRefineMgr::TakeBack(int dialog, int fc, int fs, int tc) {
    const int c = D(dialog).container;
    if (fc != c || !IsBag(tc)) return false;
    EmptySlot(c, fs);
    if (fs == 0 && dialog != kFuse) EmptySlot(c, 1);
    Refresh();
    return true;
}

bool PvpRefineMgr::HandleItemDrop(const CItem& item, int fc, int fs, int tc, int ts) {
    if (QueryOpen(D(kRefine).query)) return DropRefine(item, fc, fs, tc, ts);
    if (QueryOpen(D(kExRefine).query)) return DropExRefine(item, fc, fs, tc, ts);
    if (QueryOpen(D(kFuse).query)) return DropFuse(item, fc, fs, tc, ts);
    return false;
}

bool PvpRefineMgr::DropRefine(const CItem& item, int fc, int fs, int tc, int ts) {
    const int c = D(kRefine).container;
    if (!(IsBag(fc) && tc == c)) return TakeBack(kRefine, fc, fs, tc);
    if (GetMovableCount(fc, fs) == 0 || ts < 0 || ts > 2) return true;
    const SoulRecord* soul = FindSoul(item.id);
    if (ts == 0 && !item.IsEquipment()) return Refuse("该位置只能放置装备！");
    if (ts == 0 && !IsFlownUp(item)) return Refuse("必须是飞升后的装备！");
    if (ts == 1 && !soul) return Refuse("该位置只能放名器之魂！");
    if (ts == 2 && !FindSpecial(item.id)) return Refuse("该位置只能放特殊材料，可以提高成功率加成和免爆！");
    if (ItemAt(c, ts)) return Refuse("请先清除该位置的上物品！");
    const CItem* equip = ItemAt(c, 0);
    if (ts != 0 && !equip) return Refuse("请先放置需炼器的装备！");
    if (ts == 1) {
        if (!equip || !soul) return Refuse("资源错误！");
        if (EffectiveLevel(soul->level, Synergy(soul->category, RawClass(*equip))) <= 0)
            return Refuse("该名器之魂和当前装备的协同关系太低，无法使用！");
    }
    Put(kRefine, item, fc, fs, ts);
    return true;
}

bool PvpRefineMgr::DropExRefine(const CItem& item, int fc, int fs, int tc, int ts) {
    const int c = D(kExRefine).container;
    if (!(IsBag(fc) && tc == c)) return TakeBack(kExRefine, fc, fs, tc);
    if (GetMovableCount(fc, fs) == 0 || ts < 0 || ts > 2) return true;
    if (ts <= 1 && !item.IsEquipment()) return Refuse("该位置只能放置装备！");
    if (ts == 0 && !IsFlownUp(item)) return Refuse("被祭炼的装备必须是飞升后的！");
    if (ts == 0 && !CarriesSoul(item)) return Refuse("被祭炼的装备必须是已经炼器过的（镶有名气之魂的属性）！");
    if (ts == 1 && MaterialGrade(item) <= 0) return Refuse("该装备材料不符合祭炼条件！");
    if (ts == 2 && !FindSpecial(item.id)) return Refuse("该位置只能放特殊材料，可以提高成功率加成和免爆！");
    const CItem* equip = ItemAt(c, 0);
    if (ts != 0 && !equip) return Refuse("请先放置需祭炼的装备！");
    if (ts == 1) {
        if (Durability(item) < DurabilityMax(item)) return Refuse("祭炼的装备材料必须是满耐久度的！");
        if (!DescFlag(item, kDescExAny) && EquipClass(item) != EquipClass(*equip))
            return Refuse("祭炼的装备材料必须和被祭炼的装备属于相同装备位置！");
    }
    if (ts == 0) {
        const SoulRecord* soul = FindSoul(SoulId(item));
        if (!soul) return Refuse("装备名器之魂属性错误！");
        const StarRecord* star = FindStar(soul->category);
        if (!star) return Refuse("资源错误！");
        if (soul->level >= 1 && soul->level <= star->ValidLevels() && SoulValue(item) >= star->max[soul->level - 1])
            return Refuse("该装备名器之魂属性已达到上限值，无法继续祭炼！");
    }
    if (ItemAt(c, ts)) return Refuse("请先清除该位置的上物品！");
    Put(kExRefine, item, fc, fs, ts);
    return true;
}

bool PvpRefineMgr::DropFuse(const CItem& item, int fc, int fs, int tc, int ts) {
    const int c = D(kFuse).container;
    if (!(IsBag(fc) && tc == c)) return TakeBack(kFuse, fc, fs, tc);
    if (GetMovableCount(fc, fs) == 0 || ts < 0 || ts > kFuseSpecialSlot || ts == kFuseStoneSlot) return true;
    const SoulRecord* soul = FindSoul(item.id);
    if (ts <= 2 && !soul) return Refuse("该位置只能放置需融合的名器之魂！");
    if (ts == kFuseSpecialSlot && !FindSpecial(item.id)) return Refuse("该位置只能放特殊材料，可以提高成功率加成和免爆！");
    if (ts <= 2) {
        for (int s = 0; s < 3; ++s)
            if (const CItem* i = ItemAt(c, s); i && i->id != item.id) return Refuse("只能融合相同的名器之魂！");
        if (soul->level >= kLevelMax) return Refuse("该名器之魂是当前属性类别的最高级，无法继续融合");
        if (!FindSoulByLevel(soul->category, soul->level + 1)) return Refuse("该名器之魂目前是当前属性类别的最高级，无法继续融合");
    }
    if (ItemAt(c, ts)) return Refuse("请先清除该位置的上物品！");
    Put(kFuse, item, fc, fs, ts);
    return true;
}

// ---- refresh -----------------------------------------------------------------------------------

int64_t PvpRefineMgr::ShownFee(int64_t fee) const { return (GetServicePanels().taxRate + 100) * fee / 100; }

void PvpRefineMgr::Refresh() {
    for (int d = 0; d < kDialogs; ++d) {
        if (GameEvents().GetGlobalQuery(D(d).query) != 1) continue;
        if (d == kRefine) RefreshRefine();
        else if (d == kExRefine) RefreshExRefine();
        else RefreshFuse();
        return;
    }
}

namespace {
void RaiseTexts(int event, const std::string (&t)[4], bool affordable) {
    DialogEvent(event, 1, t[0], t[1], t[2], t[3], affordable);
}
}  // namespace

void PvpRefineMgr::RefreshRefine() {
    const int c = D(kRefine).container;
    const CItem* e = ItemAt(c, 0);
    const CItem* o = ItemAt(c, 1);
    const SoulRecord* rec = o ? FindSoul(o->id) : nullptr;
    std::string t[4];
    const int s = e && rec ? Synergy(rec->category, RawClass(*e)) : 0;
    if (e) {
        static const char* const kSynergy[] = {"", "次级协同", "普通协同", "优秀协同", "完美协同"};
        t[0] = std::string(e->GetName()) + " " + EquipClassName(RawClass(*e)) + " " + kSynergy[s];
    }
    if (e && rec) {
        const int l = EffectiveLevel(rec->level, s);
        const SoulRecord* shown = l > 0 ? FindSoulByLevel(rec->category, l) : nullptr;
        if (shown && HasDesc(shown->id)) {
            const std::string name = ItemName(shown->id);
            t[1] = name + " 提高" + GetAttrCategoryName(rec->category);
            if (const StarRecord* star = FindStar(rec->category); star && l <= star->ValidLevels()) {
                const std::string p = Pct(star->kind == 1);
                t[1] += Num(star->min[l - 1]) + p + "-" + Num(star->max[l - 1]) + p;
            }
            t[2] = name + "之" + e->GetName();
        }
    }
    if (rec) t[3] = Num(ShownFee(rec->fee)) + "铜";
    RaiseTexts(D(kRefine).uiEvent, t, e && o && rec && Money() >= rec->fee);
}

void PvpRefineMgr::RefreshExRefine() {
    const int c = D(kExRefine).container;
    const CItem* e = ItemAt(c, 0);
    const SoulRecord* r = e && CarriesSoul(*e) ? FindSoul(SoulId(*e)) : nullptr;
    std::string t[4];
    if (r && HasDesc(r->id)) {
        const StarRecord* a = FindStar(r->category);
        const bool numbers = a && (a->kind == 0 || a->kind == 1);
        const std::string p = numbers ? Pct(a->kind == 1) : "";
        const std::string soulName = ItemName(r->id), category = GetAttrCategoryName(r->category);
        t[0] = soulName + "之" + e->GetName() + " 提高" + category;
        t[1] = soulName + " 提高" + category;
        t[2] = t[0];
        if (numbers) {
            t[0] += Num(SoulValue(*e)) + p;
            if (r->level >= 1 && r->level <= a->ValidLevels())
                t[1] += Num(a->min[r->level - 1]) + p + "-" + Num(a->max[r->level - 1]) + p;
            t[2] += Num(static_cast<int64_t>(SoulValue(*e)) + a->step) + p;
        }
        t[3] = Num(ShownFee(r->fee)) + "铜";
    }
    RaiseTexts(D(kExRefine).uiEvent, t, e && ItemAt(c, 1) && r && Money() >= r->fee);
}

void PvpRefineMgr::RefreshFuse() {
    const int c = D(kFuse).container;
    carried_ = static_cast<int>(std::min<int64_t>(CountCarried(1, kFuseStone), INT32_MAX));
    int n = 0;
    const CItem* q = nullptr;
    for (int s = 0; s < 3; ++s)
        if (const CItem* i = ItemAt(c, s)) {
            ++n;
            q = i;
        }
    needed_ = 0;
    int64_t fee = 0;
    std::string t[4];
    const SoulRecord* r = q ? FindSoul(q->id) : nullptr;
    if (q) {
        t[0] = std::string(q->GetName()) + "×" + Num(n);
        const SoulRecord* x = r ? FindSoulByLevel(r->category, r->level + 1) : nullptr;
        if (x && HasDesc(x->id)) t[0] += " -> " + ItemName(x->id);
        if (x) {
            fee = x->fee;
            needed_ = FuseStonesFor(x->level);
        }
    }
    if (n >= 2) {
        int rate = n == 2 ? 45 : 60;
        for (int id : kFuseSkills) {
            CSkill* skill = g_pSkillMgr ? g_pSkillMgr->FindSkill(id) : nullptr;
            // The skill's points (its proficiency, not its level) at the cap its record sets.
            if (skill && skill->Record() && skill->s.extraValue == RecI16(skill->Record(), kSkillCapAt)) rate += 3;
        }
        if (const CItem* m = ItemAt(c, kFuseSpecialSlot))
            if (const SpecialMaterial* sm = FindSpecial(m->id); sm && sm->effect == kEffectRate) rate += sm->value;
        t[3] = Num(std::min(rate, 100)) + "%";
    }
    if (n > 0 && fee > 0) t[3] += "  耗费金钱：" + Num(fee) + "铜";
    t[1] = carried_ < needed_ ? "共需要" + Num(needed_) + "个/" + "目前你只有" + Num(carried_) + "个" : "×" + Num(needed_);
    if (CItemContainer* k = g_pItemMgr ? g_pItemMgr->GetContainer(c) : nullptr)
        if (CItem* stones = k->SetAt(kFuseStoneSlot, kFuseStone, kItemBag, std::min(needed_, carried_))) {
            stones->count = std::min(needed_, carried_);
            // The cell draws "count/word": the stones put against the stones needed.
            stones->word = needed_;
        }
    if (const CItem* m = ItemAt(c, kFuseSpecialSlot))
        if (const SpecialMaterial* sm = FindSpecial(m->id)) {
            t[2] = std::string(m->GetName()) + " ";
            if (sm->effect == kEffectRate) t[2] += "加成功率" + Num(sm->value) + "%";
            else if (sm->effect == 1) t[2] += "加工免爆";
        }
    RaiseTexts(D(kFuse).uiEvent, t, carried_ >= needed_ && n >= 2 && r && Money() >= r->fee);
}

// ---- requests and results ----------------------------------------------------------------------

bool PvpRefineMgr::TooSoon() {
    const uint32_t now = FeatureTick();
    if (sent_ && now - lastTick_ <= static_cast<uint32_t>(kRefuseMs)) {
        ShowSysMsgText("操作太频繁，请稍候重试！");
        return true;
    }
    lastTick_ = now;
    sent_ = true;
    return false;
}

void PvpRefineMgr::SendPair(int dialog, int sub) {
    if (TooSoon()) return;
    const int c = D(dialog).container;
    const CItem* main = ItemAt(c, 0);
    const CItem* first = ItemAt(c, 1);
    const CItem* special = ItemAt(c, 2);
    if (!main || !first) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, sub);
    FillLinkedPos(w, kMain, main, 1);
    FillLinkedPos(w, kMaterials, first, 1);
    if (special) FillLinkedPos(w, kMaterials + 8, special, 1);
    w.U8(kMaterialCount, special ? 2 : 1);
    w.Send();
}

void PvpRefineMgr::SendRefine() { SendPair(kRefine, kSubRefine); }
void PvpRefineMgr::SendExRefine() { SendPair(kExRefine, kSubExRefine); }

void PvpRefineMgr::SendFuse() {
    if (TooSoon()) return;
    const int c = D(kFuse).container;
    if (!ItemAt(c, kFuseStoneSlot)) return;
    struct Material {
        const CItem* item;
        int count;
    };
    std::vector<Material> materials;
    for (int s = 0; s < 3; ++s) {
        const CItem* soul = ItemAt(c, s);
        if (!soul) continue;
        // One bag place is one material, however many slots it fills.
        auto same = std::find_if(materials.begin(), materials.end(), [soul](const Material& m) {
            return m.item->IsLinkedTo(soul->sourceContainer, soul->sourceSlot);
        });
        if (same != materials.end()) ++same->count;
        else materials.push_back({soul, 1});
    }
    carried_ = static_cast<int>(std::min<int64_t>(CountCarried(1, kFuseStone), INT32_MAX));
    const int stoneSlot = g_pItemMgr ? g_pItemMgr->FindItem(1, kFuseStone) : -1;
    if (carried_ < needed_ || stoneSlot < 0) return;
    RequestWriter w(kRequestItemOp);
    w.U8(kSub, kSubFuse);
    int n = 0;
    for (const Material& m : materials) FillLinkedPos(w, kMaterials + 8 * n++, m.item, m.count);
    if (uint8_t* pos = w.Span(kMaterials + 8 * n++, kItemPosSize)) {
        FillItemPosAt(pos, ItemAt(1, stoneSlot), 1, stoneSlot);
        bytes::StoreLe16(pos + 6, static_cast<uint16_t>(needed_));
    }
    if (const CItem* special = ItemAt(c, kFuseSpecialSlot)) FillLinkedPos(w, kMaterials + 8 * n++, special, 1);
    w.U8(kMaterialCount, n);
    w.Send();
}

void PvpRefineMgr::OnResult(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int sub = b.U8(0), result = b.U8(kResultAt);
    const int32_t itemId = b.U16(kItemIdAt), soulId = b.I32(kSoulIdAt);
    const bool named = HasDesc(itemId), soulNamed = HasDesc(soulId);
    if (sub == D(kRefine).result && result == 1 && named && soulNamed)
        ShowSysMsg("恭喜，您获得了 %s之%s！", ItemName(soulId).c_str(), ItemName(itemId).c_str());
    else if (sub == D(kFuse).result && result == 0 && named)
        ShowSysMsg("恭喜，您获得了 %s 名器之魂！", ItemName(itemId).c_str());
    else if (sub == D(kExRefine).result && result == 1 && named && soulNamed)
        ShowSysMsg("恭喜，您的%s之%s上的名器之魂的属性已提升！", ItemName(soulId).c_str(), ItemName(itemId).c_str());
    CloseSoulDialogs();
}

void PvpRefineMgr::CloseSoulDialogs() {
    for (const Dialog& d : kDialogTable) DialogEvent(d.uiEvent, 0, "", "", "", "", false);
    CloseSoulService();
}

void PvpRefineMgr::CloseSoulService() {
    // What the dialogs held goes back to the bags' movable counts.
    for (const Dialog& d : kDialogTable)
        for (int s = 0; s < d.slots; ++s) EmptySlot(d.container, s);
    CloseItemService();
}

// ---- script answers ----------------------------------------------------------------------------

bool PvpRefineMgr::IsPRMaterialFit() const {
    if (!QueryOpen(D(kRefine).query)) return false;
    const CItem* e = ItemAt(D(kRefine).container, 0);
    const CItem* o = ItemAt(D(kRefine).container, 1);
    const SoulRecord* r = o ? FindSoul(o->id) : nullptr;
    return e && r && Synergy(r->category, RawClass(*e)) >= 3;
}

bool PvpRefineMgr::IsPREquipHasEffect() const {
    if (!QueryOpen(D(kRefine).query)) return false;
    const CItem* e = ItemAt(D(kRefine).container, 0);
    return e && CarriesSoul(*e);
}

int PvpRefineMgr::GetPELavelCompare() const {
    int a = 0, b = 0;
    if (QueryOpen(D(kExRefine).query)) {
        const CItem* e = ItemAt(D(kExRefine).container, 0);
        const SoulRecord* r = e && (SoulId(*e) > 0 || SoulValue(*e) > 0) ? FindSoul(SoulId(*e)) : nullptr;
        a = r ? r->level : 0;
        const CItem* m = ItemAt(D(kExRefine).container, 1);
        b = m ? MaterialGrade(*m) : 0;
    }
    return a == b ? 0 : a < b ? -1 : 1;
}

// ---- tooltip texts -----------------------------------------------------------------------------

std::string PvpRefineMgr::FormatSoulItemName(const CItem& item) const {
    if (item.IsEquipment() && CarriesSoul(item))
        if (const SoulRecord* r = FindSoul(SoulId(item))) {
            int32_t shown = r->id;
            if (StarGrade(r->level, Synergy(r->category, RawClass(item))) == 6) {
                const int32_t g = GetGradeSoulId(r->id, RawClass(item));
                if (g != -1) shown = g;
            }
            if (HasDesc(shown)) return ItemName(shown) + "之" + item.GetName();
        }
    return item.GetName();
}

const char* PvpRefineMgr::GetSoulColorCode(const CItem& item) { return GetSoulColorCode(item.id); }
void PvpRefineMgr::BuildSoulItemTooltip(const CItem& item, std::string& out) { out = BuildSoulItemTooltip(item.id); }

bool PvpRefineMgr::FormatSoulItemName(const CItem& item, std::string& out) {
    out = FormatSoulItemName(item);
    return out != item.GetName();
}

std::string PvpRefineMgr::BuildSoulAttribText(const CItem& item) const {
    const SoulRecord* r = CarriesSoul(item) ? FindSoul(SoulId(item)) : nullptr;
    const StarRecord* a = r ? FindStar(r->category) : nullptr;
    if (r && a && r->level >= 1 && r->level <= a->ValidLevels()) {
        const int l = r->level;
        const bool atMax = SoulValue(item) == a->max[l - 1];
        std::string t = atMax ? "\n\n/C01" : "\n\n/C24";
        t += std::string("名器之魂属性:") + "\n" + "  提高" + GetAttrCategoryName(r->category) + Num(SoulValue(item)) +
             Pct(a->kind == 1) + "\n";
        int stars = l;
        if (StarGrade(l, Synergy(r->category, RawClass(item))) == 6) stars = atMax ? 7 : 6;
        return t + StarText(stars);
    }
    if (!CarriesSoul(item) && Durability(item) == DurabilityMax(item))
        if (const int g = MaterialGrade(item); g > 0) return "\n\n/C23" + Num(g) + "星祭炼材料";
    return {};
}

std::string PvpRefineMgr::BuildSoulItemTooltip(int32_t itemId) const {
    if (const SoulRecord* r = FindSoul(itemId)) {
        const StarRecord* a = FindStar(r->category);
        if (!a) return {};
        std::string t = std::string("\n\n/C23提高") + GetAttrCategoryName(r->category);
        if (r->level >= 1 && r->level <= a->ValidLevels()) {
            const std::string p = Pct(a->kind == 1);
            t += Num(a->min[r->level - 1]) + p + "-" + Num(a->max[r->level - 1]) + p;
        }
        t += "\n/C19";
        static const char* const kLists[] = {"完美材质协同：\n", "优秀材质协同：\n", "普通材质协同：\n", "次级材质协同：\n"};
        for (int list = 0; list < kClassLists; ++list) {
            t += kLists[list];
            for (int32_t cls : a->classes[list]) t += std::string("  ") + EquipClassName(cls) + "\n";
        }
        return t + StarText(r->level);
    }
    if (const SpecialMaterial* m = FindSpecial(itemId)) {
        static const char* const kKinds[] = {"", "炼器", "融合", "祭炼"};
        std::string t = std::string("\n\n/C19在/C17") + (m->kind >= 1 && m->kind <= 3 ? kKinds[m->kind] : "") + "/C19中/C23";
        t += m->effect == kEffectRate ? "加成功率" + Num(m->value) + "%/C19\n" : std::string("免爆/C19\n");
        return t;
    }
    return {};
}

const char* PvpRefineMgr::GetSoulColorCode(int32_t itemId) {
    const SoulRecord* r = FindSoul(itemId);
    if (!r) return nullptr;
    static const int kColours[] = {12, 13, 14, 15, 16, 17, 28};
    const int colour = r->level >= 0 && r->level <= 6 ? kColours[r->level] : 12;
    std::snprintf(colour_, sizeof colour_, "/C%.2d", colour);
    return colour_;
}
