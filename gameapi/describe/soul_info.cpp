#include "gameapi/describe/soul_info.h"

#include <lua.h>

#include "gameapi/describe/text_out.h"
#include "gameapi/game_api.h"
#include "gameapi/slots/slot_lookup.h"
#include "gameapi/tooltip_sources.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_mgr.h"

namespace {

constexpr int kWorn = 5, kWornWeaponSlot = 3, kLastPlainPosition = 13;
constexpr int kInfoSize = 4096;

// One row per soul part: its own item, the two status lines and the name of
// its script function.
struct SoulFamily {
    SoulPart part;
    int ownItem;
    const char* unsealed;
    const char* sealed;
};
constexpr SoulFamily kFamilies[kSoulPartCount] = {
    {SoulPart::ShoeRing, 24640, "\n/C17鞋灵状态:/C16 已解封.", "\n/C17鞋灵状态:/C20 未解封."},
    {SoulPart::Glove, 47028, "\n/C17拳灵状态:/C16 已解封.", "\n/C17拳灵状态:/C20 未解封."},
    {SoulPart::NeckRing, 24608, "\n/C17项灵状态:/C16 已解封.", "\n/C17项灵状态:/C20 未解封."},
    {SoulPart::Face, 47490, "\n/C17面灵状态:/C16 已解封.", "\n/C17面灵状态:/C20 未解封."},
    {SoulPart::Cap, 47004, "\n/C17帽灵状态:/C16 已解封.", "\n/C17帽灵状态:/C20 未解封."},
    {SoulPart::Wing, 47501, "\n/C17羽灵状态:/C16 已解封.", "\n/C17羽灵状态:/C20 未解封."},
    {SoulPart::Cloth, 29874, "\n/C17衣灵状态:/C16 已解封.", "\n/C17衣灵状态:/C20 未解封."},
};

const SoulFamily& Family(SoulPart part) { return kFamilies[static_cast<int>(part)]; }

// The part's info text of a piece, cut to the dialogs' 4096 bytes. The item
// tooltip already names the part in its status line, so it asks without the
// title line; the dialogs' own info functions ask with it.
std::string InfoText(SoulPart part, const CItem& piece, bool noHeader) {
    std::string text;
    int perfect = 0;
    GetTooltipSources().GetSoulInfoText(static_cast<int>(part), piece, noHeader, perfect, text);
    if (text.size() >= kInfoSize) {
        char cut[kInfoSize];
        TextOut out(cut, kInfoSize);
        out.Add(text);
        text = cut;
    }
    return text;
}

int PushInfo(lua_State* L, SoulPart part) {
    return ApiPushText(L, GetSoulPartInfo(part, ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3)));
}

}  // namespace

int SoulPartOfItem(int id) {
    for (const SoulFamily& f : kFamilies)
        if (f.ownItem == id) return static_cast<int>(f.part);
    return -1;
}

void AppendSoulStatus(TextOut& out, const CItem& item) {
    const int part = SoulPartOfItem(item.id);
    if (part < 0) return;
    const SoulFamily& f = kFamilies[part];
    out.Add(static_cast<int8_t>(item.Attribs()[itemattr::kSoulCount]) >= 1 ? f.unsealed : f.sealed);
    // Every line of the info text begins with its own line break.
    out.Add(InfoText(f.part, item, true));
}

std::string GetSoulPartInfo(SoulPart part, int type, int index, int mode) {
    const CItem* thing = FindSlotItem(type, index);
    if (!thing || thing->kind == kItemSkill || !thing->IsEquipment() || thing->id == Family(part).ownItem) return "";
    const CItem* piece = thing;
    if (mode == 1) {
        const int position = thing->GetPositionCode();
        const int slot = position < kLastPlainPosition ? position - 1 : kWornWeaponSlot;
        piece = g_pItemMgr && slot >= 0 ? g_pItemMgr->GetItem(kWorn, slot) : nullptr;
    }
    if (!piece || !piece->IsEquipment()) return "";
    return InfoText(part, *piece, false);
}

int LuaGetFaceSoulInfo(lua_State* L) { return PushInfo(L, SoulPart::Face); }
int LuaGetNeckRingInfo(lua_State* L) { return PushInfo(L, SoulPart::NeckRing); }
int LuaGetCapSoulInfo(lua_State* L) { return PushInfo(L, SoulPart::Cap); }
int LuaGetRingInfo(lua_State* L) { return PushInfo(L, SoulPart::ShoeRing); }
int LuaGetGloveSoulInfo(lua_State* L) { return PushInfo(L, SoulPart::Glove); }
int LuaGetWingSoulInfo(lua_State* L) { return PushInfo(L, SoulPart::Wing); }
int LuaGetClothSoulInfo(lua_State* L) { return PushInfo(L, SoulPart::Cloth); }
