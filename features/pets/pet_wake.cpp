/*
 * Carries out waking a pet, changing its look and upgrading one item, between the server's
 * messages, the item containers, the dialogs and the scripts. Free functions receive script calls
 * and messages and pass them to the live PetSprite or PetArousal through the file's pointers,
 * doing nothing while those are null. The offers and the item to upgrade live in containers and
 * are linked to their source by container and slot, and the requests are built from that link. The
 * upgrade table must be loaded before chances can be shown, which opening the dialog takes care
 * of.
 */
#include "features/pets/pet_wake.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "features/pets/pet_data.h"
#include "features/pets/pet_grow.h"
#include "gameapi/game_api.h"
#include "gameapi/item_placement.h"
#include "gameapi/ui_event_fire.h"
#include "net/net_client.h"
#include "net/requests/request_writer.h"
#include "net/secu_lock.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/timed_lock_msgs.h"
#include "ov_cs_layout.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

using namespace petwake;

namespace {

PetSprite* g_sprite = nullptr;
PetArousal* g_arousal = nullptr;
PetModuleMessages g_petMessages;

// The dialog's events take their numbers as numbers.
void UiNumbers(int index, int a, int b) { FireGameUiEvent(index, UiEventArgs::Of(a, b)); }
void UiNumbers(int index, int a, int b, int c) { FireGameUiEvent(index, UiEventArgs::Of(a, b, c)); }

int FilledSlots(int container) {
    const CItemContainer* c = pets::Container(container);
    return c ? c->CountFilled() : 0;
}

// ---- script functions ----

int LuaPetChangeSprite(lua_State*) {
    if (g_sprite) g_sprite->PetChangeSprite();
    return 0;
}
int LuaCanPetSpriteBeChanged(lua_State* L) { return ApiPushBool(L, g_sprite && g_sprite->CanPetSpriteBeChanged()); }
int LuaWakePet(lua_State* L) {
    if (g_sprite) g_sprite->WakePet(ApiArgInt(L, 1));
    return 0;
}
// Pushes two values in every case: without a sprite unit or a valid offer the script gets an empty
// name and price 0, so its two results stay in place.
int LuaGetPetItemInfo(lua_State* L) {
    std::string name;
    int32_t price = 0;
    if (g_sprite) g_sprite->GetPetItemInfo(ApiArgInt(L, 1), name, price);
    ApiPushText(L, name);
    ApiPushInt(L, price);
    return 2;
}
int LuaSendArousalPkg(lua_State*) {
    if (g_arousal) g_arousal->SendArousalPkg();
    return 0;
}
int LuaClearArousalPack(lua_State*) {
    if (g_arousal) g_arousal->ClearArousalPack();
    return 0;
}

constexpr ScriptName kSpriteNames[] = {
    {"PetChangeSprite", LuaPetChangeSprite},
    {"CanPetSpriteBeChanged", LuaCanPetSpriteBeChanged},
    {"WakePet", LuaWakePet},
    {"GetPetItemInfo", LuaGetPetItemInfo},
};
constexpr ScriptName kArousalNames[] = {
    {"SendArousalPkg", LuaSendArousalPkg},
    {"ClearArousalPack", LuaClearArousalPack},
};

void OnWakeList(const uint8_t* body, int length) {
    if (g_sprite) g_sprite->ApplyWakeList(body, length);
}

// A drop onto the arousal slot: only bag and equipment-bag items.
bool PlaceArousal(int itemId, int fromContainer, int fromSlot, int) {
    // The id is compared with what the source slot holds now, so a drop whose item has since moved
    // or changed is turned down.
    const CItem* item = pets::ItemAt(fromContainer, fromSlot);
    return item && item->id == itemId && (fromContainer == pets::kBag || fromContainer == pets::kEquipBag);
}
void RefreshArousal() {
    if (g_arousal) g_arousal->RefreshArousalChances();
}

CMainPlayer* MainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

}  // namespace

// ---- sprite and wake ----------------------------------------------------------------------

PetSprite::PetSprite() { g_sprite = this; }
PetSprite::~PetSprite() {
    // A newer instance may have taken the pointer over, so it is cleared only if it is still this
    // one. In the same way the message slot is emptied only while it holds OnWakeList, which
    // leaves a handler registered by someone else in place.
    if (g_sprite == this) g_sprite = nullptr;
    if (RegisteredServerMessage(kWakeMessage) == &OnWakeList) RegisterServerMessage(kWakeMessage, nullptr);
}

void PetSprite::Install(FeatureModules& hub) {
    RegisterServerMessage(kWakeMessage, &OnWakeList);
    hub.Claim(MessageGroup::Pets, g_petMessages, Name());
}

void PetSprite::Register(ScriptHost& host) { BindScriptNames(host, kSpriteNames); }

void PetSprite::PetChangeSprite() {
    // Without an item manager the slot counts as -1, the same as no selection, and no request goes
    // out.
    const int slot = g_pItemMgr ? g_pItemMgr->GetSelectedPetSlot() : -1;
    if (slot < 0) return;
    RequestWriter(kFeatureMessage).U8(0, kSubSprite).U8(1, 1).U8(2, slot).I32(3, 0).Send();
}

bool PetSprite::CanPetSpriteBeChanged() const {
    CMainPlayer* me = MainPlayer();
    // The look is judged by the pet actor in the world, not by the item in the pet bag: a pet that
    // has no actor at the moment cannot be changed.
    const Actor* pet = me && g_pActorMgr ? g_pActorMgr->FindActor(me->GetPetId()) : nullptr;
    const PetGrowMgr* grow = PetGrowMgr::Instance();
    return pet && grow && grow->CanChangeSprite(pet->GetTypeId());
}

void PetSprite::WakePet(int slot) {
    const CItem* offer = pets::ItemAt(pets::kWakeList, slot);
    if (!offer || !g_pItemMgr) return;
    // An offer the server named a missing pet for points at no pet: waking
    // it would wake whatever lies in some other slot.
    if (offer->sourceContainer != pets::kPetBag || !pets::PetAt(offer->sourceSlot)) {
        LogError("wake list: offer %d names no pet; nothing sent", slot);
        return;
    }
    // The price is widened to 64 bits for the comparison. Having exactly the price is enough: 500
    // against 500 goes on to the request.
    if (static_cast<int64_t>(offer->GetPrice()) > g_pItemMgr->GetMoney(-1)) {
        ShowSysMsgText(kNoMoney);
        return;
    }
    // The request names the pet's slot in the pet bag, not the offer's place in the list. Offer 0
    // linked to pet slot 3 sends 3.
    RequestWriter(kPetMessage).U8(0, kSubWake).U8(1, offer->sourceSlot).Send();
}

bool PetSprite::GetPetItemInfo(int slot, std::string& name, int32_t& price) const {
    // Both outputs are cleared before the checks, so a caller that ignores the result does not
    // read values left from an earlier call.
    name.clear();
    price = 0;
    const CItem* offer = pets::ItemAt(pets::kWakeList, slot);
    if (!offer || !pets::PetAt(offer->sourceSlot) || !g_pActorMgr) return false;
    name = g_pActorMgr->LookupMonster(pets::PetView(offer).monster(), nullptr, nullptr, 0);
    price = offer->GetPrice();
    return true;
}

void PetSprite::ApplyWakeList(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    CloseNpcInteract();
    CItemContainer* list = pets::Container(pets::kWakeList);
    if (!list) {
        LogError("wake list: container %d missing", pets::kWakeList);
        return;
    }
    // Emptied before filling, so a list shorter than the last one leaves no old offers behind its
    // end.
    list->ClearRange(0, list->GetCapacity());
    // The count never runs past the list's slots or the entries present.
    const int n = std::min({static_cast<int>(b.U8(0)), list->GetCapacity(), b.EntriesFrom(1, kOfferSize)});
    for (int i = 0; i < n; ++i) {
        // Byte 0 is the count and the entries follow, five bytes each: the pet slot, then the
        // price. Offer 2 starts at 1 + 2 * 5 = 11, with its slot at 11 and its price at 12 to 15.
        const int at = 1 + i * kOfferSize;
        const int petSlot = b.I8(at);
        CItem* offer = list->SetAt(i, kPetItemId, kItemShop, 1);
        const CItem* pet = offer ? pets::PetAt(petSlot) : nullptr;
        if (!pet) {
            // Shown as an empty offer, linked to nothing.
            if (offer) offer->sourceContainer = offer->sourceSlot = -1;
            LogError("wake list: offer %d names pet slot %d, which holds no pet", i, petSlot);
            continue;
        }
        offer->sourceContainer = pets::kPetBag;
        offer->sourceSlot = petSlot;
        offer->ownPrice = b.I32(at + 1);
        // GetPetItemInfo later builds its pet view on the offer itself, not on the pet, so the
        // offer needs its own copy of the pet's attribute block.
        std::copy_n(pet->Attribs(), pets::kBlockSize, offer->MutableAttribs());
    }
    // The number sent is the entries walked, including offers left empty because their pet was
    // missing.
    UiNumbers(kUiWakeList, 0, n);
}

// Overwrites the attribute block of the pet in the named slot with the server's record, then takes
// the first offer linked to that slot off the wake list. An empty pet slot ends it before anything
// is written. The dialog hears about it only when an offer was removed, together with the number
// still filled.
void PetSprite::ApplyPetData(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    constexpr int d = ov_cs::SvrPet::data;
    static_assert(ov_cs::PetMsgData::record_count == pets::kBlockSize);
    const int slot = b.I8(d + ov_cs::PetMsgData::slot);
    CItem* pet = pets::PetAt(slot);
    if (!pet) return;
    b.Copy(d + ov_cs::PetMsgData::record, pet->MutableAttribs(), pets::kBlockSize);
    CItemContainer* list = pets::Container(pets::kWakeList);
    if (!list) return;
    for (int i = 0; i < list->GetCapacity(); ++i) {
        const CItem* offer = list->GetAt(i);
        if (!offer || offer->sourceSlot != slot) continue;
        list->RemoveAndClose(i);
        UiNumbers(kUiWakeList, 1, list->CountFilled());
        return;
    }
}

// ---- arousal --------------------------------------------------------------------------------

PetArousal::PetArousal() { g_arousal = this; }
PetArousal::~PetArousal() {
    if (g_arousal == this) g_arousal = nullptr;
}

void PetArousal::Install(FeatureModules&) {}

void PetArousal::Register(ScriptHost& host) {
    BindScriptNames(host, kArousalNames);
    // Registering again must not add a second placement for the same container, hence the test
    // first.
    if (!HasItemPlacement(pets::kArousal)) AddItemPlacement(pets::kArousal, {&PlaceArousal, &RefreshArousal});
}

void PetArousal::LoadTable() {
    // Loads once. After a failed load, or a wrong record size, the pointer stays null and the next
    // call tries again.
    if (special_) return;
    auto t = std::make_unique<CResTable>("ov_petspecial.bin");
    if (t->IsLoaded() && t->RequireRecordSize(kSpecialRecord)) special_ = std::move(t);
}

bool PetArousal::IsUpgradable(const CItem& item) {
    LoadTable();
    if (!special_) return false;
    // One row with this item and a nonzero upgradable field is enough; the walk goes on past rows
    // of the same item that lack it.
    for (int i = 0; i < special_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(special_->GetAt(i));
        if (r && RecI32(r, kSpecialItem) == item.id && RecI32(r, kSpecialUpgradable) != 0) return true;
    }
    return false;
}

void PetArousal::SendArousalPkg() {
    const CItem* item = pets::ItemAt(pets::kArousal, 0);
    // The empty slot first: there is no item to ask about.
    if (!item) {
        ShowSysMsgText(kNoItem);
        return;
    }
    if (!IsUpgradable(*item)) {
        ShowSysMsgText(kNotUpgradable);
        return;
    }
    const int32_t code = ContainerToPackType(item->sourceContainer);
    if (code < 0) {
        LogError("arousal: container %d has no wire code, nothing sent", item->sourceContainer);
        return;
    }
    const CItemContainer* bag = pets::Container(pets::kBag);
    // The upgrade is not asked for without a free bag slot; the player gets the message instead
    // and the item stays in the dialog.
    if (!bag || bag->FindFreeSlot() == -1) {
        ShowSysMsgText(kBagFull);
        return;
    }
    RequestWriter(kPetMessage).U8(0, kSubArousal).U8(1, item->sourceSlot).U8(2, code).Send();
}

void PetArousal::ClearArousalPack() {
    if (CItemContainer* c = pets::Container(pets::kArousal)) c->ClearRange(0, c->GetCapacity());
}

void PetArousal::OpenArousalDialog() {
    UiNumbers(kUiArousal, 1, 0);
    UiNumbers(kUiArousalChances, 0, 0);
    // RefreshArousalChances reads the table but does not load it, so it is loaded when the dialog
    // opens.
    LoadTable();
}

// Puts the item the server names into the dialog. The empty code clears the slot, source 0
// searches the bag and source 1 the equipment bag. The shown item is linked to the place where it
// was found, which SendArousalPkg reads back. If the item is not found, the slot keeps what it
// had, and the chances are refreshed all the same.
void PetArousal::ApplyArousalSlot(const uint8_t* record, int length) {
    const MsgBody b(record, length);
    CItemContainer* slot = pets::Container(pets::kArousal);
    if (!slot) return;
    namespace f = ov_cs::PetMsgArousal;
    const int id = b.U16(f::itemId);
    auto put = [&](int container, int at) {
        if (CItem* shown = slot->SetAt(0, id, kItemDialog8, 1)) shown->LinkSource(container, at);
    };
    if (b.U8(f::code) == kEmptySlot) {
        slot->RemoveAndClose(0);
    } else if (b.U8(f::source) == 0) {
        const int at = g_pItemMgr ? g_pItemMgr->FindItem(pets::kBag, id) : -1;
        if (at >= 0) put(pets::kBag, at);
    } else if (b.U8(f::source) == 1) {
        const CItemContainer* equip = pets::Container(pets::kEquipBag);
        for (int i = 0; equip && i < equip->GetCapacity(); ++i) {
            const CItem* it = equip->GetAt(i);
            if (!it || it->id != id) continue;
            const int lock = GetItemLockFlags(pets::kEquipBag, i);
            // The value -1 has every bit set and would look locked if tested against kLockBit, so
            // it is ruled out first. Locked copies are passed over in favour of a later one with
            // the same id.
            if (lock != -1 && (lock & kLockBit)) continue;
            if (IsItemTimeLocked(pets::kEquipBag, i) == 1) continue;
            put(pets::kEquipBag, i);
            break;
        }
    }
    RefreshArousalChances();
}

void PetArousal::RefreshArousalChances() {
    const CItem* item = pets::ItemAt(pets::kArousal, 0);
    if (FilledSlots(pets::kArousal) == 0 || !item) {
        UiNumbers(kUiArousalChances, 0, 0, 0);
        return;
    }
    int third = 0;
    // The walk does not stop at a match: with several rows for one item, the last in file order
    // decides the numbers.
    for (int i = 0; special_ && i < special_->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(special_->GetAt(i));
        if (!r || RecI32(r, kSpecialItem) != item->id) continue;
        // A negative chance shows as 0, one above 100 as 100.
        successChance_ = std::clamp<int>(static_cast<int8_t>(r[kSpecialChance]), 0, 100);
        // The two chances add up to 100: a stored 35 leaves 65, and a stored 120, cut to 100,
        // leaves 0.
        failChance_ = 100 - successChance_;
        third = static_cast<int8_t>(r[kSpecialThird]);
    }
    UiNumbers(kUiArousalChances, successChance_, failChance_, third);
}

void PetModuleMessages::OnPetModuleMsg(int operation, const uint8_t* body, int length) {
    switch (operation) {
    case kSubWake:
        if (g_sprite) g_sprite->ApplyPetData(body, length);
        break;
    case kSubArousalOpen:
        if (g_arousal) g_arousal->OpenArousalDialog();
        break;
    case kSubArousal:
        // The slot record starts after one leading byte, which is skipped here; ApplyPetData gets
        // the whole body and adds its own offset.
        if (g_arousal) g_arousal->ApplyArousalSlot(MsgBody(body, length).From(1).data(), length - 1);
        break;
    default: break;
    }
}
