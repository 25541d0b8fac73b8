/*
 * Runs the forge window that identifies, washes and replaces the attribute holes of pieces with
 * position codes 14 to 19. A drop puts copies in the window's slots, while the members remember
 * where the originals lie. Script calls read those copies and two tables for prices, materials and
 * possible attributes, then send a request; OnMessage takes the answer, refreshes the copy from
 * the original and notifies the window. mode_ decides which drops, prices and checks apply.
 * Scripts and the drop handler reach the object through g_forge, which must be set for them to
 * act.
 */
#include "features/items/taiji_forge.h"

#include <algorithm>
#include <cstring>
#include <climits>
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "features/items/soul_service.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "ov_cs_layout.h"
#include "ui/widget/ui_event_args.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_attr_layout.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/skill/rpg_attrib.h"
#include "world/res_tables.h"

using namespace taiji;
using equipsvc::EmptySlot;
using equipsvc::ItemAt;

namespace {

TaijiForge* g_forge = nullptr;

CItem* Equip() { return ItemAt(kEquip, 0); }
CItem* Material() { return ItemAt(kMaterial, 0); }
bool IsTaiji(const CItem& item) { return item.GetPositionCode() >= 14 && item.GetPositionCode() <= 19; }
// The class byte that selects the identify record and is compared with byte 3 of a purify record;
// it is separate from the position code.
int EquipClass(const CItem& item) { return item.Record()[itemdesc::kIconVariant]; }

void Fire(int a, int b, int c, int d) {
    equipsvc::UiValues(kUiEvent, UiEventArgs::Of(a, b, c, static_cast<double>(d)));
}

bool Listed(const int32_t* first, const int32_t* last, int32_t id) { return std::find(first, last, id) != last; }

// Reads one flag per hole from consecutive script arguments, starting at argument first.
void ReadFlags(lua_State* L, int first, int flags[kHoles]) {
    for (int i = 0; i < kHoles; ++i) flags[i] = ApiArgInt(L, first + i);
}

void SetField(lua_State* L, const char* key, const std::string& text) {
    lua_pushstring(L, text.c_str());
    lua_setfield(L, -2, key);
}
void SetField(lua_State* L, const char* key, double n) {
    lua_pushnumber(L, n);
    lua_setfield(L, -2, key);
}

int LuaClearNew(lua_State* L) {
    if (g_forge) g_forge->ClearNewEquip(ApiArgInt(L, 1));
    return ApiPushInt(L, 1);
}
int LuaSetType(lua_State* L) {
    if (g_forge) g_forge->SetType(ApiArgInt(L, 1));
    return 0;
}
// With no piece in the window this returns no value at all, so the script sees nil rather than 0.
int LuaHoleNumber(lua_State* L) {
    const CItem* e = Equip();
    if (!e) return 0;
    return ApiPushInt(L, TaijiForge::HoleCount(*e));
}
int LuaJianDing(lua_State* L) {
    if (g_forge) g_forge->JianDing(static_cast<int64_t>(lua_tonumber(L, 1)));
    return 0;
}
int LuaXiLian(lua_State* L) {
    int flags[kHoles];
    ReadFlags(L, 1, flags);
    // The money follows the hole flags, so its argument number moves with kHoles.
    if (g_forge) g_forge->XiLian(flags, static_cast<int64_t>(lua_tonumber(L, kHoles + 1)));
    return 0;
}
int LuaTiHuan(lua_State* L) {
    if (g_forge) g_forge->TiHuan(ApiArgInt(L, 1));
    return 0;
}
// Returns a table with num and one row per hole, indexed from 0. A hole whose card has no
// description gets no row though num still counts it, so a script walking the rows must expect
// nil.
int LuaHoleInfo(lua_State* L) {
    lua_newtable(L);
    const CItem* e = Equip();
    if (!e || !g_forge) {
        SetField(L, "num", 0);
        return 1;
    }
    const int n = TaijiForge::HoleCount(*e);
    SetField(L, "num", n);
    for (int i = 0; i < n; ++i) {
        // A hole takes four bytes: an unsigned 16-bit card, then a signed 16-bit value.
        const int at = itemattr::kTaijiHoles + 4 * i;
        const int card = RecU16(e->Attribs(), at), value = RecI16(e->Attribs(), at + 2);
        std::string attr;
        int shown = 0, max = 0;
        if (!g_forge->HoleRow(card, value, attr, shown, max)) continue;
        lua_newtable(L);
        SetField(L, "attr", attr);
        SetField(L, "value", shown);
        SetField(L, "max", max);
        // The empty hole's key is spelled with a capital.
        SetField(L, card == 0 ? "Category" : "category", card == 0 ? 0 : e->GetPositionCode());
        lua_rawseti(L, -2, i);
    }
    return 1;
}
// Gives the last wash result in the same row form as LuaHoleInfo, without the category. Here num
// is the fixed number of holes, set even when there are no rows.
int LuaWashResult(lua_State* L) {
    lua_newtable(L);
    for (int i = 0; g_forge && i < kHoles; ++i) {
        const uint8_t* w = g_forge->washResult() + 4 * i;
        std::string attr;
        int shown = 0, max = 0;
        if (!g_forge->HoleRow(RecU16(w, 0), RecI16(w, 2), attr, shown, max)) continue;
        lua_newtable(L);
        SetField(L, "attr", attr);
        SetField(L, "value", shown);
        SetField(L, "max", max);
        lua_rawseti(L, -2, i);
    }
    SetField(L, "num", kHoles);
    return 1;
}
int LuaNeedMoney(lua_State* L) {
    int flags[kHoles];
    ReadFlags(L, 1, flags);
    return ApiPushNumber(L, g_forge ? static_cast<double>(g_forge->NeedMoney(flags)) : 0);
}
int LuaItemNumber(lua_State* L) { return ApiPushInt(L, g_forge ? g_forge->XiLianItemNumber(ApiArgInt(L, 1)) : -1); }
int LuaIsBind(lua_State* L) { return ApiPushInt(L, g_forge ? g_forge->IsBindItem() : 0); }
int LuaJianDingHoles(lua_State* L) {
    const int n = g_forge ? g_forge->JianDingHoleNumber() : 0;
    // A negative count means the piece cannot be identified as it stands; the script gets false,
    // which it can tell from a count of 0.
    if (n < 0) return ApiPushBool(L, false);
    return ApiPushInt(L, n);
}
int LuaHoleAttr(lua_State* L) { return ApiPushText(L, g_forge ? g_forge->HoleAttr(ApiArgInt(L, 1)) : std::string()); }

constexpr ScriptName kNames[] = {
    {"OnClearNewEquipItem", LuaClearNew}, {"SetType", LuaSetType},
    {"GetItemHoleNumber", LuaHoleNumber}, {"JianDing", LuaJianDing},
    {"XiLian", LuaXiLian},                {"TiHuan", LuaTiHuan},
    {"GetItemHoleInfo", LuaHoleInfo},     {"GetXieLianResult", LuaWashResult},
    {"GetNeedMoney", LuaNeedMoney},       {"GetXiLianItemNumber", LuaItemNumber},
    {"IsBindItem", LuaIsBind},            {"GetJianDingHoleNumber", LuaJianDingHoles},
    {"GetHoleAttr", LuaHoleAttr},
};

// The handler stays registered after the forge is destroyed, so the null test on g_forge is
// needed.
bool Drop(const SlotDrop& d) { return g_forge && g_forge->OnItemDrop(d.fromContainer, d.fromSlot, d.toContainer); }

// Returns true so that a refusal can be shown and the drop reported as handled in one return
// statement.
bool Refuse(const char* text) {
    ShowSysMsgText(text);
    return true;
}

}  // namespace

TaijiForge::TaijiForge() { g_forge = this; }
TaijiForge::~TaijiForge() {
    if (g_forge == this) g_forge = nullptr;
}
TaijiForge* TaijiForge::Instance() { return g_forge; }

void TaijiForge::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    purify_ = LoadCheckedTable("ov_RebArmAttrPurify.bin", kPurifyRecord);
    identify_ = LoadCheckedTable("ov_RebArmIdentify.bin", kIdentifyRecord);
    mode_ = kModeIdentify;
    // Registering again reloads the tables and goes back to identify mode, but must not add the
    // drop handler a second time.
    if (!dropAdded_) {
        AddSlotDropHandler(SlotDropStage::IdentifyWash, &Drop);
        dropAdded_ = true;
    }
}

// The count is a signed byte from the item, clamped because callers use it as a loop bound over
// the hole fields: 0xFF reads as -1 and becomes 0.
int TaijiForge::HoleCount(const CItem& item) {
    return std::clamp<int>(static_cast<int8_t>(item.Attribs()[itemattr::kTaijiHoleCount]), 0, kHoles);
}

// Empties both window slots and forgets where their originals lie. equipSlot_ at -1 is what makes
// EquipSource reject an answer that arrives later.
void TaijiForge::Reset() {
    EmptySlot(kEquip, 0);
    EmptySlot(kMaterial, 0);
    equipSlot_ = -1;
    equipContainer_ = 1;
    equipId_ = 0;
    materialSlot_ = -1;
    materialContainer_ = -1;
}

// Clears the window just when the given mode differs from the current one, so naming the same mode
// again keeps what was dropped.
void TaijiForge::ClearNewEquip(int mode) {
    if (mode != mode_) Reset();
}

const uint8_t* TaijiForge::IdentifyRecord(int cls) const {
    for (int i = 0; identify_ && i < identify_->count; ++i)
        if (const auto* r = static_cast<const uint8_t*>(identify_->GetAt(i)); r && static_cast<int8_t>(r[0]) == cls)
            return r;
    return nullptr;
}

// Calls f on each purify record with no way to stop early, so callers that want the first or a
// single match must keep that state themselves.
template <class F>
void TaijiForge::EachPurify(F f) const {
    for (int i = 0; purify_ && i < purify_->count; ++i)
        if (const auto* r = static_cast<const uint8_t*>(purify_->GetAt(i))) f(r);
}

namespace {
// The first three bytes name the positions a record serves, stored with 100 added: position 14
// matches a byte of 114. One match is enough.
bool PurifyFits(const uint8_t* r, int position) {
    for (int k = 0; k < 3; ++k)
        if (static_cast<int8_t>(r[k]) == position + 100) return true;
    return false;
}
int32_t PurifyMaterial(const uint8_t* r) { return RecI32(r, 5); }
// Holes are numbered from 1 in the table and from 0 in the code, hence the + 1 wherever this is
// compared.
int PurifyHole(const uint8_t* r) { return static_cast<int8_t>(r[4]); }
}  // namespace

// Counts the holes the given material can open on the piece in the window, using the first group
// of its identify record that names the material. Material 0 stands for an empty material slot and
// matches a group whose id is 0.
int TaijiForge::OpensWith(int32_t material) const {
    const CItem* e = Equip();
    const uint8_t* r = e ? IdentifyRecord(EquipClass(*e)) : nullptr;
    if (!r) return 0;
    for (int g = 0; g < kIdentifyGroups; ++g) {
        const uint8_t* group = r + kIdentifyGroupAt + kIdentifyGroupSize * g;
        if (RecI32(group, 0) != material) continue;
        int n = 0;
        // Each hole has a signed byte in the group and counts when it is above zero: bytes of 5
        // and 3 with the rest 0 give 2.
        for (int h = 0; h < kHoles; ++h) n += static_cast<int8_t>(group[4 + h]) > 0;
        return n;
    }
    return 0;
}

// Tells whether an item may serve as material in the current mode. Identifying accepts a fixed
// list of ids, washing needs a purify record that fits the piece's position and class as well as
// the material, and replacing accepts whatever item is there.
bool TaijiForge::CanUseMaterial(int container, int slot) const {
    const CItem* item = ItemAt(container, slot);
    const CItem* e = Equip();
    if (!item) return false;
    if (mode_ == kModeIdentify) return e && Listed(std::begin(kIdentifyMaterials), std::end(kIdentifyMaterials), item->id);
    if (mode_ == kModeWash) {
        if (!e) return false;
        bool fits = false;
        EachPurify([&](const uint8_t* r) {
            fits = fits || (PurifyFits(r, e->GetPositionCode()) && PurifyMaterial(r) == item->id &&
                            static_cast<int8_t>(r[3]) == EquipClass(*e));
        });
        return fits;
    }
    return mode_ == kModeReplace;
}

// Handles a drop from container fc, slot fs, onto container tc. False means the drop does not
// concern the forge; true means it was dealt with, including the cases where it is silently
// ignored.
bool TaijiForge::OnItemDrop(int fc, int fs, int tc) {
    const CItem* item = ItemAt(fc, fs);
    // This test comes before the one on the target container, so the listed pieces are refused for
    // targets outside the forge too, except when they are being worn.
    if (item && tc != kWorn && Listed(std::begin(kFixedItems), std::end(kFixedItems), item->id))
        return Refuse("此太极装备不可进行洗炼鉴定等操作。");
    if (tc != kEquip && tc != kMaterial) return false;
    if (!item) return true;
    if (fc == kEquipBag && tc == kEquip) {
        if (!IsTaiji(*item)) return true;
        // Washing changes holes that already exist, so a piece with none has to be identified
        // first.
        if (mode_ == kModeWash && HoleCount(*item) == 0) return Refuse("洗炼装备之前请先鉴定!");
        EmptySlot(kEquip, 0);
        // The window gets a copy with the original's attributes, and the original stays in the
        // bag. In replace mode no copy is made here and just the place is remembered.
        if (mode_ != kModeReplace)
            if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kEquip) : nullptr)
                if (CItem* copy = c->SetAt(0, item->id, kItemBag, 1)) copy->CopyAttribs(*item);
        // The hole query below names this place, so it is remembered first.
        equipContainer_ = kEquipBag;
        equipSlot_ = fs;
        equipId_ = item->id;
        if (mode_ == kModeIdentify) {
            EmptySlot(kMaterial, 0);
            RunScriptFormat("UI.children.gameui.OnGetEquipHoleNum()");
            const int none[kHoles] = {};
            // The identify price does not depend on holes, so empty flags will do. The event
            // carries an int, so a larger price is capped instead of wrapping round.
            Fire(7, 0, static_cast<int>(std::min<int64_t>(NeedMoney(none), INT32_MAX)), 0);
            materialSlot_ = -1;
            materialContainer_ = -1;
        } else if (mode_ == kModeWash) {
            RunScriptFormat("UI.children.gameui.OnGetEquipHoleInfo()");
            SendOp(kOpHoles, nullptr, false);
            EmptySlot(kMaterial, 0);
            Fire(4, 0, 0, 0);
            // Blocks XiLian for the new piece until a wash message sets the flag again, so a wash
            // is not sent before the window has a result for it.
            resultReady_ = false;
            materialSlot_ = -1;
            materialContainer_ = -1;
        }
        if (Equip() && Material()) Fire(1, 1, 0, 0);
        return true;
    }
    if (fc == kCollectBag && tc == kMaterial) {
        if (!CanUseMaterial(fc, fs) || mode_ == kModeReplace) return true;
        EmptySlot(kMaterial, 0);
        if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kMaterial) : nullptr) c->SetAt(0, item->id, kItemBag, 1);
        const CItem* e = Equip();
        // The number of holes to open is announced just for a piece that has none yet.
        if (mode_ == kModeIdentify && e && HoleCount(*e) == 0) Fire(8, 0, OpensWith(item->id), 0);
        // The count comes from the stack in the bag, because the copy in the window was made with
        // a count of 1.
        if (mode_ == kModeWash) Fire(4, 0, 0, item->count);
        materialContainer_ = kCollectBag;
        materialSlot_ = fs;
        return true;
    }
    if (fc == kEquipBag && tc == kMaterial) {
        if (!CanUseMaterial(fc, fs)) return true;
        EmptySlot(kMaterial, 0);
        materialContainer_ = kEquipBag;
        materialSlot_ = fs;
        if (Equip() && Material() && mode_ != kModeIdentify) Fire(1, 1, 0, 0);
        return true;
    }
    return true;
}

// Writes the sub code, the op, the piece's bag slot and its id in bytes 0 to 6. An optional
// material id takes bytes 7 to 10, so the hole flags start at 11 with it and at 7 without. Null
// flags add no bytes. With no piece in the window nothing is sent.
void TaijiForge::SendOp(int op, const int flags[kHoles], bool withMaterial) {
    const CItem* e = Equip();
    if (!e) return;
    RequestWriter w(kRequest);
    w.U8(0, kSub).U8(1, op).U8(2, equipSlot_ & 0xFF).I32(3, e->id);
    int at = 7;
    if (withMaterial) {
        const CItem* m = Material();
        w.I32(at, m ? m->id : 0);
        at += 4;
    }
    for (int i = 0; flags && i < kHoles; ++i) w.U8(at + i, flags[i]);
    w.Send();
}

// Compares the player's money with the amount the script passes in, not with NeedMoney, so the
// script has to hand over the price it shows.
void TaijiForge::JianDing(int64_t money) {
    if (equipsvc::Money() < money) {
        ShowSysMsgText("金钱不够!");
        return;
    }
    SendOp(kOpIdentify, nullptr, true);
}

void TaijiForge::XiLian(const int flags[kHoles], int64_t money) {
    if (!resultReady_) return;
    if (!Material()) {
        ShowSysMsgText("请拖入洗炼材料!");
        return;
    }
    if (Equip() && equipsvc::Money() >= money)
        SendOp(kOpWash, flags, true);
    else
        ShowSysMsgText("金钱不够!");
}

void TaijiForge::TiHuan(int hole) {
    // The check must come before flags is indexed, since the hole number comes straight from a
    // script.
    if (hole < 0 || hole >= kHoles) {
        LogMessage("TiHuan(%d): no such hole; nothing sent", hole);
        return;
    }
    int flags[kHoles] = {};
    flags[hole] = 1;
    SendOp(kOpReplace, flags, false);
}

// Gives the price in the current mode, 0 without a piece or in replace mode. Identifying has one
// price per class and ignores flags; washing adds up the flagged holes for the current material.
// Table prices are in thousands: two flagged holes at 3 and 5 cost 8000.
int64_t TaijiForge::NeedMoney(const int flags[kHoles]) const {
    const CItem* e = Equip();
    if (!e) return 0;
    if (mode_ == kModeIdentify) {
        const uint8_t* r = IdentifyRecord(EquipClass(*e));
        return r ? static_cast<int64_t>(RecI32(r, 1)) * 1000 : 0;
    }
    if (mode_ != kModeWash) return 0;
    const CItem* m = Material();
    const int32_t material = m ? m->id : 0;
    int64_t sum = 0;
    for (int i = 0; i < kHoles; ++i) {
        if (flags[i] <= 0) continue;
        EachPurify([&](const uint8_t* r) {
            // The price is widened before multiplying, as 3000000 times 1000 would no longer fit
            // in 32 bits.
            if (PurifyFits(r, e->GetPositionCode()) && PurifyMaterial(r) == material && PurifyHole(r) == i + 1)
                sum += static_cast<int64_t>(RecI32(r, 12)) * 1000;
        });
    }
    return sum;
}

// Gives how many of the current material one hole, counted from 0, takes, from the first record
// that matches. Without a material or a matching record the result is -1.
int TaijiForge::XiLianItemNumber(int hole) const {
    const CItem* m = Material();
    int found = -1;
    EachPurify([&](const uint8_t* r) {
        if (found < 0 && m && PurifyMaterial(r) == m->id && PurifyHole(r) == hole + 1) found = RecI16(r, 10);
    });
    return found;
}

// Returns 1 when washing with the current material would bind a piece that is not yet bound. A
// bound piece gives 0, as there is nothing left to warn about.
int TaijiForge::IsBindItem() const {
    const CItem* e = Equip();
    const CItem* m = Material();
    if (mode_ != kModeWash || !e || !m || (e->Attribs()[kBoundFlagByte] & kBoundFlag)) return 0;
    bool binds = false;
    EachPurify([&](const uint8_t* r) {
        binds = binds || (PurifyFits(r, e->GetPositionCode()) && PurifyMaterial(r) == m->id && r[9] != 0);
    });
    return binds ? 1 : 0;
}

int TaijiForge::JianDingHoleNumber() const {
    const CItem* e = Equip();
    if (!e) return 0;
    const CItem* m = Material();
    // This one item has no identification without a material; -1 keeps that apart from a piece for
    // which no hole opens.
    if (!m && e->id == kNoIdentifyItem) return -1;
    return OpensWith(m ? m->id : 0);
}

// Lists the attributes a wash with the current material may give one hole. An empty text means no
// record matched; a heading with no names means one matched but had no usable entry.
std::string TaijiForge::HoleAttr(int hole) const {
    const CItem* e = Equip();
    const CItem* m = Material();
    if (!e || !m || !g_pItemMgr) return "";
    std::string names;
    bool any = false;
    EachPurify([&](const uint8_t* r) {
        if (!PurifyFits(r, e->GetPositionCode()) || PurifyMaterial(r) != m->id || PurifyHole(r) != hole + 1) return;
        any = true;
        for (int k = 0; k < kPurifyEntries; ++k) {
            const uint8_t* entry = r + kPurifyEntriesAt + kPurifyEntrySize * k;
            // An entry counts when its int16 at offset 4 is above zero; the others are left out of
            // the list.
            if (RecI16(entry, 4) <= 0) continue;
            if (const uint8_t* card = g_pItemMgr->FindCardDesc(RecI32(entry, 0))) {
                names += GetAttribName(RecI16(card, kCardName));
                names += " ";
            }
        }
    });
    return any ? "可能随出的属性:" + names : "";
}

// Turns a card and its raw value into what a script row shows. Card 0 is an empty hole and
// succeeds with empty text and zeros; a card without a description returns false, and the callers
// then leave the row out.
bool TaijiForge::HoleRow(int card, int value, std::string& attr, int& shown, int& max) const {
    attr.clear();
    shown = max = 0;
    if (card == 0) return true;
    const uint8_t* c = g_pItemMgr ? g_pItemMgr->FindCardDesc(card) : nullptr;
    if (!c) return false;
    attr = GetAttribName(RecI16(c, kCardName));
    const int divisor = RecI16(c, kCardDivisor);
    // Integer division drops the remainder: 250 with divisor 100 shows as 2. A divisor of 0 leaves
    // the value as it is.
    shown = divisor ? value / divisor : value;
    // Compares the raw value, since dividing could make a lower value look like the maximum.
    max = value == RecI16(c, kCardMax) ? 1 : 0;
    return true;
}

// Finds the original of the piece in the window by remembered slot and id. The player may have
// moved it while the request was under way, and copying from whatever lies there now would show
// another item's attributes.
const CItem* TaijiForge::EquipSource(int container, const char* what) const {
    if (equipSlot_ < 0) return nullptr;
    const CItem* at = ItemAt(container, equipSlot_);
    if (at && at->id == equipId_) return at;
    LogMessage("Taiji %s result: %d/%d no longer holds piece %d; nothing copied", what, container, equipSlot_, equipId_);
    return nullptr;
}

void TaijiForge::OnMessage(const uint8_t* body, int length) {
    // wash_ is filled by a raw copy and read four bytes per hole, so its size and hole count must
    // match the message layout.
    static_assert(kWashBytes == ov_cs::TaijiWash::kSize && kHoles == ov_cs::TaijiWash::holes_count);
    const MsgBody b(body, length);
    const MsgBody d = b.From(ov_cs::Svr90Taiji::data);
    switch (b.U8(ov_cs::Svr90Taiji::op)) {
    case kOpIdentify: {
        const int v = d.I8(ov_cs::TaijiValue::value);
        // The material slot is cleared whatever value came back, so another attempt needs the
        // material dropped again.
        EmptySlot(kMaterial, 0);
        materialSlot_ = -1;
        materialContainer_ = -1;
        const CItem* source = EquipSource(equipContainer_, "identify");
        // The message carries no attributes here; they are taken from the piece in the bag, before
        // the events below tell the window to update.
        if (CItem* e = Equip(); e && source) e->CopyAttribs(*source);
        Fire(3, 0, v, 0);
        Fire(9, 0, v, 0);
        Fire(1, 0, 0, 0);
        break;
    }
    case kOpWash: {
        // The result is stored before the script call, so that a script asking for it during the
        // call gets the new values.
        d.Copy(ov_cs::TaijiWash::holes, wash_, kWashBytes);
        RunScriptFormat("UI.children.gameui.OnGetEquipHoleInfo2()");
        // The material is looked for where it came from.
        const CItem* left = materialSlot_ >= 0 ? ItemAt(materialContainer_, materialSlot_) : nullptr;
        // If something is left at the material's place, the window keeps its copy and shows the
        // remaining count, ready for another wash. Otherwise the slot and the remembered place are
        // cleared.
        if (left) {
            Fire(4, 1, 0, left->count);
        } else {
            EmptySlot(kMaterial, 0);
            materialSlot_ = -1;
            materialContainer_ = -1;
            Fire(4, 0, 0, 0);
        }
        resultReady_ = true;
        break;
    }
    case kOpReplace: {
        const CItem* source = EquipSource(kEquipBag, "replace");
        // The copy is refreshed before the script call, because LuaHoleInfo reads the holes from
        // the copy.
        if (CItem* e = Equip(); e && source) e->CopyAttribs(*source);
        RunScriptFormat("UI.children.gameui.OnGetEquipHoleInfo()");
        break;
    }
    case kOpDialog:
        // Value 1 opens the identify dialog and 2 the wash dialog; other values do nothing.
        if (d.U8(ov_cs::TaijiValue::value) == 1) RunScriptFormat("UI.children.gameui.OpenTaijijiandingDlg()");
        if (d.U8(ov_cs::TaijiValue::value) == 2) RunScriptFormat("UI.children.gameui.OpenTaijixilianDlg()");
        break;
    default:
        break;
    }
}
