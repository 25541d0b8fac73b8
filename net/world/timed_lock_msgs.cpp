/*
 * Handles the sub-typed message 90 and answers questions about timed item locks. OnMessage90 runs
 * the notices first and then passes the body on to the lottery or feature handlers. A lock answer
 * becomes a system message, and an expired lock also leaves a local mail notice. The lock queries
 * read the item's own attributes, while the server countdown is kept in the game data.
 */
#include "net/world/timed_lock_msgs.h"

#include <cstdio>
#include <string>

#include "core/log.h"
#include "net/secu_lock.h"
#include "net/world/chat_msgs.h"
#include "net/world/msg_body.h"
#include "net/world/pet_records.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "platform/clock.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_services.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "uires/ui_event_ids.h"

namespace {

constexpr int kFamilyStashKind = 9;
// Sub-type 7 (two-person actions): kind 1 an invitation, the inviter's name
// and the action's text.
constexpr int kAvatarActInvite = 1;

// The parameter is one higher than the kind, so 10 means the family stash, kind 9. Without an
// interaction in state 2 the result is -1.
int OpenStorageKind() {
    if (!g_pGameData) return -1;
    const NpcInteract& n = g_pGameData->npcInteract();
    return n.state == 2 ? n.param - 1 : -1;
}

constexpr int kPetContainer = 24;
constexpr int kPetCode = 15;

// The name the pet bar shows for the pet of the pet bag whose own pet id
// this is (the message names the pet, not its species); "" when none is.
std::string PetName(int32_t petId) {
    const CItemContainer* pets = g_pItemMgr ? g_pItemMgr->GetContainer(kPetContainer) : nullptr;
    for (int slot = 0; pets && slot < pets->GetCapacity(); ++slot) {
        const CItem* pet = pets->GetAt(slot);
        // Slots may be empty or hold something other than a pet, so both are tested before the pet
        // id is read.
        if (!pet || !pet->IsPet() || pet->GetPetUid() != petId) continue;
        const uint8_t* rec = pet->Attribs();
        return std::string(reinterpret_cast<const char*>(rec + petrec::kName), RecTextLen(rec, petrec::kName, petrec::kNameSize));
    }
    return std::string();
}

std::string ItemName(int code, int32_t id) {
    if ((code == 3 || code == 30) && g_pItemMgr) {
        // The description is looked up first, so that no probe item is built for an unknown id.
        // The name is cut to 31 bytes.
        if (g_pItemMgr->FindItemDesc(id)) {
            const CItem probe(id, kItemBag);
            return std::string(probe.GetName()).substr(0, 31);
        }
    }
    if (code == kPetCode) return PetName(id);
    return std::string();
}

// The answer after the sub-type byte.
void OnTimedLockAnswer(const MsgBody& b) {
    namespace f = ov_cs::Svr90TimedLock;
    const int result = b.U8(f::result);
    if (result == 0) {
        ShowSysMsgText("按时锁定成功！");
        return;
    }
    if (result != 1) {
        ShowSysMsgText("按时锁定失败！");
        return;
    }
    const int code = b.U8(f::code), place = b.U8(f::place);
    const std::string name = ItemName(code, b.I32(f::itemId));
    // The general text stays for places not listed below, and for place 0 with a code other than 3
    // or 15.
    const char* format = "您的物品\"%s\"按时锁定到期！";
    if (place == 0 && code == 15) format = "您在宠物栏中的物品\"%s\"按时锁定到期！";
    else if (place == 0 && code == 3) format = "您在背包中的物品\"%s\"按时锁定到期！";
    else if (place == 1) format = "您在仓库中的物品\"%s\"按时锁定到期！";
    else if (place == 2) format = "您在扩展仓库中的物品\"%s\"按时锁定到期！";
    else if (place == 3) format = "您在角色面板中的物品\"%s\"按时锁定到期！";
    char text[256];
    std::snprintf(text, sizeof text, format, name.c_str());
    ShowSysMsgText(text);
    MessageFeatures().MailAddLocalNotice(text);
    if (GameEvents().GetGlobalQuery(1) == 0)
        DispatchGameEvent(1309, 1, 0);
    else
        DispatchGameEvent(1285, 0, 0);
}
}  // namespace

void OnMessage90Notice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const int sub = b.U8(ov_cs::SvrMessage90::sub);
    const MsgBody data = b.From(ov_cs::SvrMessage90::data);
    switch (sub) {
    case 0: case 1: MessageFeatures().OnFamilyVote(sub, data.data(), data.length()); break;
    case 4: OnTimedLockAnswer(data); break;
    case 5: MessageFeatures().OnRingSoul(data.data(), data.length()); break;
    case 7: {
        // Another player invites this one to a two-person action: the
        // inviter's name, then the action's; the answer goes back by name.
        namespace f = ov_cs::Svr90AvatarAct;
        static_assert(ov_cs::SvrMessage90::data + f::inviter == 2 && ov_cs::SvrMessage90::data + f::action == 34);
        if (data.U8(f::kind) == kAvatarActInvite && g_pGameData)
            g_pGameData->PostChatMsg(1452, data.Text(f::inviter, f::inviter_count).c_str(), data.Text(f::action, f::action_count).c_str(), 0, 0);
        break;
    }
    case 8: {
        // One tick is both stored with the countdown and sent to the interface, so the two agree.
        // Without game data the event still fires, with the platform clock.
        const uint32_t tick = g_pGameData ? g_pGameData->services().GetTick() : platform::NowMs();
        if (g_pGameData) g_pGameData->SetServerCountdown(data.I32(ov_cs::Svr90Value::value), tick);
        FireUiEvent(kUiOnItemLockCountdown, UiEventArgs::Of(static_cast<double>(tick)));
        break;
    }
    case 20: {
        // The store's mode: the page takes 2, 1 or 0 for the server's 0, 1, 3.
        const int mode = data.U8(ov_cs::Svr90Byte::value);
        if (mode == 0 || mode == 1 || mode == 3)
            FireUiEvent(kUiOnStoreMode, UiEventArgs::Of(mode == 0 ? 2 : mode == 1 ? 1 : 0));
        break;
    }
    default: break;
    }
}

void OnMessage90(const uint8_t* body, int length) {
    // Runs for every sub-type; those it does not know fall through its switch and may be taken
    // below.
    OnMessage90Notice(body, length);
    const int sub = MsgBody(body, length).U8(0);
    if (sub == 21)
        OnLotteryNotice(body, length);
    else if (IsFeatureServerSubMessage(90, sub))
        DispatchFeatureSubMessage(90, sub, body, length);
}

// Kind 7 depends on which storage is open: the family stash is excluded, and with no storage open
// it counts.
bool IsTimedLockContainer(int kind) {
    if (kind == 3 || kind == 5 || kind == 24) return true;
    return kind == 7 && OpenStorageKind() != kFamilyStashKind;
}

// A stored value may itself be -1, so found tells that apart from a missing or unsuitable item.
// The pointer may be null.
int32_t GetItemTimedLockValue(int kind, int slot, bool* found) {
    if (found) *found = false;
    const CItem* item = g_pItemMgr ? g_pItemMgr->GetItem(kind, slot) : nullptr;
    if (!item || !(item->IsPet() || item->IsEquipment())) return -1;
    if (found) *found = true;
    return item->AttribI32(item->IsPet() ? kPetTimedLockAt : kEquipTimedLockAt);
}

// Three answers: 1 locked, 0 not locked, -1 when the question does not apply, as without a
// security lock or card, in another container or for an item without a lock value.
int IsItemTimeLocked(int kind, int slot) {
    if (!HasSecuLock() && !HasSecuCard()) return -1;
    if (!IsTimedLockContainer(kind)) return -1;
    bool found = false;
    const int32_t value = GetItemTimedLockValue(kind, slot, &found);
    if (!found || value == -1) return -1;
    return value != 0 ? 1 : 0;
}

// The tick is the one taken when the countdown arrived, so a caller can work out the time passed
// since. Both read 0 without game data.
int32_t GetServerCountdown(uint32_t* tick) {
    if (tick) *tick = g_pGameData ? g_pGameData->serverCountdownTick() : 0;
    return g_pGameData ? g_pGameData->serverCountdown() : 0;
}
