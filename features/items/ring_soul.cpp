/*
 * Runs the dialog that unseals or splits a ring soul, from the server's open message to the
 * request that goes back. Opening creates an empty context and sets the mode. A drop or a place
 * message then records the item's slot and id in the context, and SetTarget looks up its cost and
 * fills the display slots with copies. Handle finds the real item again from the context before it
 * sends anything. Drops and place messages have no effect until a context exists, and Release or
 * the end of the run discards it.
 */
#include "features/items/ring_soul.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/items/equip_service.h"
#include "features/items/soul_service.h"
#include "gameapi/exchange/slot_drop.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "ov_cs_layout.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/res_tables.h"

using namespace ringsoul;
using equipsvc::ItemAt;
using soulsvc::EmptyAll;
using soulsvc::Owned;
using soulsvc::SetVisit;

namespace {

// The Lua functions and the drop handler are plain functions, so they reach the module through
// this pointer and must test it.
RingSoulModule* g_ring = nullptr;

void Event(int n) { equipsvc::UiEvent(kUiEvent, "%d", n); }

int LuaHandle(lua_State* L) {
    if (g_ring) g_ring->Handle(ApiArgInt(L, 1));
    return 0;
}
int LuaClear(lua_State*) {
    if (g_ring) g_ring->ClearUi();
    return 0;
}
// Without a module the script still receives a value, here an empty text and in LuaSynCount a 0.
int LuaProperties(lua_State* L) { return ApiPushText(L, g_ring ? g_ring->GetPropertyText() : std::string()); }
int LuaRelease(lua_State*) {
    if (g_ring) g_ring->Release();
    return 0;
}
int LuaSynCount(lua_State* L) { return ApiPushInt(L, g_ring ? g_ring->GetSynItemsCount() : 0); }

constexpr ScriptName kNames[] = {
    {"HandleRingSoul", LuaHandle},
    {"ClearRingSoulUI", LuaClear},
    {"GetRingSoulPropertys", LuaProperties},
    {"ReleaseRingSoul", LuaRelease},
    {"GetSynItemsCount", LuaSynCount},
};

bool Drop(const SlotDrop& d) { return g_ring && g_ring->OnItemDrop(d.fromContainer, d.fromSlot, d.toContainer); }

const uint8_t* Record(const CResTable* t, int i) { return t ? static_cast<const uint8_t*>(t->GetAt(i)) : nullptr; }
// A null table counts as zero records, so the searches below find nothing instead of reading
// through it.
int Count(const CResTable* t) { return t ? t->count : 0; }

}  // namespace

RingSoulModule::RingSoulModule() { g_ring = this; }
RingSoulModule::~RingSoulModule() {
    if (g_ring == this) g_ring = nullptr;
}

void RingSoulModule::Install(FeatureModules& hub) { hub.Claim(MessageGroup::RingSoul, *this, Name()); }

void RingSoulModule::Register(ScriptHost& host) {
    lift_ = LoadCheckedTable("ov_soullift.bin", kLiftRecord);
    split_ = LoadCheckedTable("ov_soulsplit.bin", kSplitRecord);
    // The combine table by the layout the item tables share; its records are
    // walked by the file's own record count.
    combine_ = LoadCheckedTable("ov_combine.bin", kCombineRecord);
    BindScriptNames(host, kNames);
    mode_ = 0;
    // Registering again reloads the tables and rebinds the names, but the flag keeps this module
    // from adding its drop handler twice.
    if (!dropAdded_) {
        AddSlotDropHandler(SlotDropStage::RingSoul, &Drop);
        dropAdded_ = true;
    }
}

// The id is compared as well as the slot, because the bag can change after placing. If the soul
// placed from slot 5 has moved to slot 8, the result is null; the rest of the bag is not searched.
CItem* RingSoulModule::Placed() const {
    if (!context_ || !context_->placed) return nullptr;
    CItem* item = ItemAt(kBag, context_->slot);
    return item && item->id == context_->id ? item : nullptr;
}

void RingSoulModule::OnRingSoulMessage(const uint8_t* body, int length) {
    namespace f = ov_cs::Svr90RingSoul;
    const MsgBody b(body, length);
    switch (b.U8(f::kind)) {
    case kKindOpen:
        // This makes the context exist with nothing placed, which is the state that lets
        // OnItemDrop and the place message work.
        context_ = Context{};
        // The value is the box's mode here, the consumables slot below.
        if (b.U8(f::value) == kModeUnseal || b.U8(f::value) == kModeSplit) {
            mode_ = b.U8(f::value);
            Event(mode_ == kModeUnseal ? kUnsealOpened : kSplitOpened);
            ClearSlots();
        }
        SetVisit(kNpcState, kNpcAction);
        break;
    case kKindPlace: {
        const int slot = b.I8(f::value);
        const CItem* item = ItemAt(kBag, slot);
        if (!item) {
            LogMessage("ring soul: nothing at consumables slot %d to place", slot);
            break;
        }
        // A place message that comes before any open message is ignored.
        if (!context_) break;
        // The server names the item's own place in the first attribute byte.
        *context_ = Context{true, slot, static_cast<int8_t>(item->Attribs()[0]), item->id};
        SetTarget(*item);
        break;
    }
    case kKindClear:
        ClearSlots();
        break;
    default:
        LogMessage("ring soul: message kind %d unknown", b.U8(f::kind));
        break;
    }
}

bool RingSoulModule::OnItemDrop(int fromContainer, int fromSlot, int toContainer) {
    // False is returned only when no context exists. With one, the result is true even for a drop
    // that is ignored, such as one from another bag or from an empty slot.
    if (!context_) return false;
    if (fromContainer != kBag || toContainer != kTarget) return true;
    const CItem* item = ItemAt(kBag, fromSlot);
    if (!item) return true;
    *context_ = Context{true, fromSlot, fromSlot, item->id};
    SetTarget(*item);
    return true;
}

const uint8_t* RingSoulModule::FindLift(int32_t id) const {
    // A record matches by its own id at byte 0 or by one of ten ids 8 bytes apart, at 4, 12 and so
    // on up to 76. The last step ends at 84, where the material id and then its count at 88 fill
    // the record to 92 bytes.
    for (int i = 0; i < Count(lift_.get()); ++i) {
        const uint8_t* r = Record(lift_.get(), i);
        if (!r) continue;
        if (RecI32(r, 0) == id) return r;
        for (int k = 0; k < kLiftIds; ++k)
            if (RecI32(r, 4 + 8 * k) == id) return r;
    }
    return nullptr;
}
const uint8_t* RingSoulModule::FindSplit(int32_t id) const {
    for (int i = 0; i < Count(split_.get()); ++i)
        if (const uint8_t* r = Record(split_.get(), i); r && RecI32(r, 0) == id) return r;
    return nullptr;
}
// The result id is read as 16 bits, so an item id above 65535 finds no combine record.
const uint8_t* RingSoulModule::FindCombine(int32_t id) const {
    for (int i = 0; i < Count(combine_.get()); ++i)
        if (const uint8_t* r = Record(combine_.get(), i); r && RecU16(r, kCombineResult) == id) return r;
    return nullptr;
}

// Fills the target slot with a copy carrying the item's first 34 attribute bytes, and the material
// slot with what the player owns. Returns whether the material could be shown; SetTarget warns of
// a shortage only then.
bool RingSoulModule::ShowTargetAndMaterial(const CItem& item) {
    EmptyAll(kTarget);
    if (CItemContainer* t = g_pItemMgr ? g_pItemMgr->GetContainer(kTarget) : nullptr)
        if (CItem* copy = t->SetAt(0, item.id, kItemDialog8, 1))
            std::memcpy(copy->MutableAttribs(), item.Attribs(), kCopiedAttribs);
    EmptyAll(kMaterial);
    CItemContainer* m = g_pItemMgr ? g_pItemMgr->GetContainer(kMaterial) : nullptr;
    CItem* material = m && materialId_ > 0 ? m->SetAt(0, materialId_, kItemDialog4, std::max(1, materialCount_)) : nullptr;
    if (!material) return false;
    // The slot is made with a count of at least 1 and then overwritten, so a player who owns none
    // sees the material with 0. The clamp keeps a large total within the 32-bit count.
    material->count = static_cast<int32_t>(std::min<int64_t>(Owned(materialId_), INT32_MAX));
    return true;
}

// The mode picks the table that gives the material and its price. An item without a record leaves
// the slots as they were and returns false.
bool RingSoulModule::SetTarget(const CItem& item) {
    if (mode_ == kModeUnseal) {
        const uint8_t* r = FindLift(item.id);
        if (!r) {
            LogMessage("ring soul: item %d has no unseal record", item.id);
            return false;
        }
        materialId_ = RecI32(r, kLiftMaterial);
        materialCount_ = RecI32(r, kLiftMaterial + 4);
        // If 5 are needed and 3 are owned, the message names 5 and the short event goes out before
        // the shown event. The item stays displayed either way.
        if (ShowTargetAndMaterial(item) && Owned(materialId_) < materialCount_) {
            ShowSysMsg("戒魂解封需要%d个戒灵元神,现在您的戒灵元神数量不足!", materialCount_);
            Event(kUnsealShort);
        }
        Event(kUnsealShown);
        return true;
    }
    if (mode_ == kModeSplit) {
        const uint8_t* r = FindSplit(item.id);
        if (!r) {
            LogMessage("ring soul: item %d has no split record", item.id);
            return false;
        }
        materialId_ = RecI32(r, 4);
        materialCount_ = RecI32(r, 8);
        const bool made = ShowTargetAndMaterial(item);
        // The parts are emptied before the lookup, so a soul without a combine record does not
        // keep the parts of the one before it.
        EmptyAll(kParts);
        if (const uint8_t* c = FindCombine(item.id)) {
            CItemContainer* parts = g_pItemMgr ? g_pItemMgr->GetContainer(kParts) : nullptr;
            for (int i = 0; parts && i < 2; ++i) {
                // The two parts lie at bytes 30 and 34, each a 16-bit id followed by a 16-bit
                // count. An id of 0 leaves its slot empty.
                const int at = kCombineParts + kCombinePartSize * i;
                const int id = RecU16(c, at), count = RecI16(c, at + 2);
                if (id <= 0) continue;
                if (CItem* part = parts->SetAt(i, id, kItemDialog4, std::max(1, count))) part->count = count;
            }
        }
        if (made && Owned(materialId_) < materialCount_) {
            ShowSysMsg("戒灵分离需要%d个戒灵元神,现在您的戒灵元神数量不足!", materialCount_);
            Event(kSplitShort);
        }
        return true;
    }
    return true;
}

void RingSoulModule::ClearSlots() {
    EmptyAll(kTarget);
    EmptyAll(kMaterial);
    EmptyAll(kParts);
    // The context is reset but not removed, so the dialog still accepts another ring soul.
    if (context_) *context_ = Context{};
}

void RingSoulModule::Handle(int what) {
    // The script's 1 and 2 become operations 2 and 3 in the request, and other numbers are
    // ignored.
    if (what != 1 && what != 2) return;
    const CItem* item = Placed();
    if (!item) {
        if (context_ && context_->placed) LogMessage("ring soul: the placed item %d is gone; nothing sent", context_->id);
        return;
    }
    RequestWriter w(kRequest);
    // The source slot may have been read as a signed byte, and the mask restores it: 200 is stored
    // as -56 and sent as 200 again. The id follows in bytes 3 to 6.
    w.U8(0, kSub).U8(1, what == 1 ? kOpUnseal : kOpSplit).U8(2, context_->sourceSlot & 0xFF).I32(3, item->id);
    w.Send();
}

void RingSoulModule::ClearUi() {
    // Unlike ClearSlots, this leaves the context alone and tells the interface with an event.
    EmptyAll(kTarget);
    EmptyAll(kMaterial);
    EmptyAll(kParts);
    Event(kEmptied);
}

std::string RingSoulModule::GetPropertyText() const {
    const CItem* item = Placed();
    if (!item || !g_pItemMgr) return "";
    // The piece reaches its arm record through its avatar-arm link, not its own id.
    const int32_t key = g_pItemMgr->FindAvatarArmLook(item->id);
    const uint8_t* r = key != 0 ? g_pItemMgr->FindArmRecord(key, kArmRecord) : nullptr;
    if (!r) return "";
    std::string text;
    // The six card ids are 16-bit values 4 bytes apart, from byte 227 to byte 247. Ids of 0 or
    // less and cards without a description are skipped.
    for (int i = 0; i < kArmCardCount; ++i) {
        const int card = RecI16(r, kArmCards + kArmCardStep * i);
        if (const uint8_t* c = card > 0 ? g_pItemMgr->FindCardDesc(card) : nullptr) WriteCardAttribs(text, c);
    }
    return text;
}

void RingSoulModule::Release() {
    // With the context gone, later drops are refused until the server opens the dialog again.
    // OnRunEnd takes this step alone and sends no request.
    ReleaseContext();
    SetVisit(0, 0);
    RequestWriter w(kRequest);
    w.U8(0, kSub).U8(1, kOpRelease).U8(2, 0);
    w.Send();
}

// This counts the displayed copy in the target slot, not the items in the bag, so the answer is 0
// or 1.
int RingSoulModule::GetSynItemsCount() const { return ItemAt(kTarget, 0) ? 1 : 0; }
