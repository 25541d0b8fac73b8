/*
 * Builds the soul-part texts of equipment for the item tooltip and for the script-side dialogs.
 * Both paths end in InfoText, which asks the tooltip sources for a part's text and cuts it.
 * AppendSoulStatus starts from the item itself, while the seven Lua functions differ only in the
 * part they hand to PushInfo, which reads type, index and mode from the script.
 */
#include "gameapi/describe/soul_info.h"

#include <cstdio>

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

// The part's info text of a piece, cut to the dialogs' 4096 bytes. The item
// tooltip already names the part in its status line, so it asks without the
// title line; the dialogs' own info functions ask with it.
std::string InfoText(SoulItemKind part, const CItem& piece, bool noHeader) {
    std::string text;
    int perfect = 0;
    GetTooltipSources().GetSoulInfoText(SoulMember(part).tooltipPart, piece, noHeader, perfect, text);
    // Equal counts as too long because the terminator needs the last byte. The cut goes through
    // TextOut so that it cannot split a double-byte character.
    if (text.size() >= kInfoSize) {
        char cut[kInfoSize];
        TextOut out(cut, kInfoSize);
        out.Add(text);
        text = cut;
    }
    return text;
}

int PushInfo(lua_State* L, SoulItemKind part) {
    return ApiPushText(L, GetSoulPartInfo(part, ApiArgInt(L, 1), ApiArgInt(L, 2), ApiArgInt(L, 3)));
}

}  // namespace

// A return of -1 must be checked before the result is cast back to SoulItemKind.
int SoulPartOfItem(int id) {
    for (const SoulMemberRow& m : kSoulMembers)
        if (m.ownItem == id) return static_cast<int>(m.kind);
    return -1;
}

void AppendSoulStatus(TextOut& out, const CItem& item) {
    const int part = SoulPartOfItem(item.id);
    if (part < 0) return;
    const SoulMemberRow& m = SoulMember(static_cast<SoulItemKind>(part));
    char status[64];
    // The count byte is read as signed: 1 to 127 is unsealed, while 0 and bytes from 0x80 up are
    // sealed.
    std::snprintf(status, sizeof status,
                  static_cast<int8_t>(item.Attribs()[itemattr::kSoulCount]) >= 1 ? "\n/C17%s状态:/C16 已解封."
                                                                                  : "\n/C17%s状态:/C20 未解封.",
                  m.word);
    out.Add(status);
    // Every line of the info text begins with its own line break.
    out.Add(InfoText(m.kind, item, true));
}

std::string GetSoulPartInfo(SoulItemKind part, int type, int index, int mode) {
    const CItem* thing = FindSlotItem(type, index);
    // A part's own item is refused because the text describes a piece that carries the part, not
    // the part item.
    if (!thing || thing->kind == kItemSkill || !thing->IsEquipment() || thing->id == SoulMember(part).ownItem) return "";
    const CItem* piece = thing;
    if (mode == 1) {
        const int position = thing->GetPositionCode();
        // Positions 1 to 12 map to worn slots 0 to 11, and 13 and above to the weapon slot.
        // Position 0 gives -1, which leaves no piece and so an empty text.
        const int slot = position < kLastPlainPosition ? position - 1 : kWornWeaponSlot;
        piece = g_pItemMgr && slot >= 0 ? g_pItemMgr->GetItem(kWorn, slot) : nullptr;
    }
    // Checked again because mode 1 may have replaced the thing with a worn one, or with null when
    // that slot is empty.
    if (!piece || !piece->IsEquipment()) return "";
    return InfoText(part, *piece, false);
}

int LuaGetFaceSoulInfo(lua_State* L) { return PushInfo(L, SoulItemKind::FaceSoul); }
int LuaGetNeckRingInfo(lua_State* L) { return PushInfo(L, SoulItemKind::NeckRing); }
int LuaGetCapSoulInfo(lua_State* L) { return PushInfo(L, SoulItemKind::CapSoul); }
int LuaGetRingInfo(lua_State* L) { return PushInfo(L, SoulItemKind::ShoeRing); }
int LuaGetGloveSoulInfo(lua_State* L) { return PushInfo(L, SoulItemKind::GloveSoul); }
int LuaGetWingSoulInfo(lua_State* L) { return PushInfo(L, SoulItemKind::WingSoul); }
int LuaGetClothSoulInfo(lua_State* L) { return PushInfo(L, SoulItemKind::ClothSoul); }
