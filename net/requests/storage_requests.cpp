/*
 * Sends the storage, transport and mail requests, checking local panel state first so that nothing
 * goes out for a closed panel. Storage calls split by the open kind: the family stash uses message
 * 45 with its own sub-codes, kinds 0 and 1 use message 24 with a page byte at 802. Transport calls
 * need interaction state 6 and clear it before sending. Mail calls pack counted lists into message
 * 35, cutting them to the fixed capacity of the record.
 */
#include "net/requests/storage_requests.h"

#include <algorithm>

#include "net/net_client.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/service_msgs.h"
#include "net/world/world_message_features.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

constexpr int kPageAt = 802;
constexpr int kEventMailChanged = 1285;

NpcInteract* Interact() { return g_pGameData ? &g_pGameData->npcInteract() : nullptr; }

bool StorageKindSends(int32_t kind) { return kind == 0 || kind == 1; }

// The open storage's kind (0, 1, or the family stash 9); -1 while no
// storage is open, so nothing is sent for a panel that is not there.
int32_t OpenKind() {
    const NpcInteract* n = Interact();
    return n && n->state == 2 ? GetOpenStorageKind() : -1;
}

// The slot within its page, and the page (1 or 2).
void PageOf(int32_t slot, int32_t* within, int32_t* page) {
    *within = slot;
    *page = 1;
    // With two pages, slot kStoragePageSlotCount + 3 becomes slot 3 of page 2. Without them the
    // slot passes unchanged as page 1.
    if (GetServicePanels().storageTwoPages && slot >= kStoragePageSlotCount) {
        *within = slot - kStoragePageSlotCount;
        *page = 2;
    }
}

// Shared by deposit and withdrawal, which differ just in the two sub-codes. The stash gets the
// storage slot as it is; kinds 0 and 1 get it split into slot and page. When no storage is open,
// kind is -1 and nothing is sent.
void Transfer(int sub, int stashSub, int32_t storageSlot, int32_t bagKind, int32_t bagSlot) {
    const int32_t kind = OpenKind();
    if (kind == kStashKind) {
        RequestWriter w(45);
        w.U8(0, stashSub).U8(1, 1).U8(2, ContainerToPackType(bagKind)).U8(3, bagSlot).U8(4, storageSlot);
        w.Send();
        return;
    }
    if (!StorageKindSends(kind)) return;
    int32_t within = 0, page = 1;
    PageOf(storageSlot, &within, &page);
    RequestWriter w(24);
    w.U8(0, sub).U8(1, 1).U8(2, ContainerToPackType(bagKind)).U8(3, bagSlot).U8(4, within).U8(kPageAt, page);
    w.Send();
}

// The stash request carries both amounts, while the one for kinds 0 and 1 carries money alone,
// with the page fixed at 1, and ignores second.
void Money(int sub, int stashSub, int32_t money, int32_t second) {
    const int32_t kind = OpenKind();
    if (kind == kStashKind) {
        RequestWriter w(45);
        w.U8(0, stashSub).I32(1, money).I32(5, second);
        w.Send();
        return;
    }
    if (!StorageKindSends(kind)) return;
    RequestWriter w(24);
    w.U8(0, sub).I32(1, money).U8(kPageAt, 1);
    w.Send();
}

}  // namespace

void CmdCloseStorage(bool flag) {
    ServicePanels& s = GetServicePanels();
    // The open mark guards against closing twice: it is cleared before anything is sent, so a
    // second call returns here.
    if (!s.storageOpen) return;
    s.storageOpen = false;
    NpcInteract* n = Interact();
    const int32_t kind = GetOpenStorageKind();
    if (kind == kStashKind) {
        RequestWriter w(45);
        w.U8(0, 34);
        w.Send();
    } else if (StorageKindSends(kind)) {
        RequestWriter w(24);
        // Without flag the byte comes from the interaction's param, so this must be read before
        // the interaction is reset below; a missing interaction gives 0.
        w.U8(0, 1).U8(1, flag ? 1 : (n ? n->param : 0));
        if (flag) w.U8(kPageAt, 1);
        w.Send();
        s.storageTwoPages = false;
    }
    if (n) {
        n->npcId = 0;
        n->state = 0;
    }
    PlayerBackToAction0();
}

void CmdStorageDeposit(int32_t storageSlot, int32_t bagKind, int32_t bagSlot) { Transfer(2, 38, storageSlot, bagKind, bagSlot); }
void CmdStorageWithdraw(int32_t storageSlot, int32_t bagKind, int32_t bagSlot) { Transfer(3, 39, storageSlot, bagKind, bagSlot); }
void CmdSaveMoney(int32_t money, int32_t second) { Money(4, 36, money, second); }
void CmdTakeMoney(int32_t money, int32_t second) { Money(5, 37, money, second); }

void CmdStorageItemMove(int32_t sourceSlot, int32_t targetSlot, int32_t amount) {
    const int32_t kind = OpenKind();
    if (kind == kStashKind) {
        RequestWriter w(45);
        w.U8(0, 44).U8(1, sourceSlot).U8(2, targetSlot).I32(3, amount);
        w.Send();
        return;
    }
    if (!StorageKindSends(kind)) return;
    RequestWriter w(24);
    // One page sends the plain slots under sub 6 with the amount at 3. Two pages need sub 8 and a
    // page after each slot, which moves the amount to 5: slot 2 to slot kStoragePageSlotCount + 4
    // goes as 2, 1, 4, 2.
    if (!GetServicePanels().storageTwoPages) {
        w.U8(0, 6).U8(1, sourceSlot).U8(2, targetSlot).I32(3, amount).U8(kPageAt, 0);
    } else {
        int32_t s = 0, sp = 1, t = 0, tp = 1;
        PageOf(sourceSlot, &s, &sp);
        PageOf(targetSlot, &t, &tp);
        w.U8(0, 8).U8(1, s).U8(2, sp).U8(3, t).U8(4, tp).I32(5, amount).U8(kPageAt, 0);
    }
    w.Send();
}

void CmdTransportTo(int32_t index) {
    NpcInteract* n = Interact();
    if (!n || n->state != 6) return;
    const int32_t destination = GetTransportDestination(index);
    // An index without a destination returns before the state is cleared, so the panel can still
    // choose again or close.
    if (destination < 0) return;
    const int32_t npc = n->npcId;
    n->state = 0;
    RequestWriter w(34);
    w.I32(0, npc).U8(4, 0).U16(5, destination);
    w.Send();
}

void CmdTransportClose() {
    NpcInteract* n = Interact();
    if (!n || n->state != 6) return;
    const int32_t npc = n->npcId;
    // Clearing the state makes a second close, or a later CmdTransportTo, return without sending.
    n->state = 0;
    RequestWriter w(34);
    w.I32(0, npc).U8(4, 1);
    w.Send();
}

void CmdDeleteAllMail(const std::vector<MailRef>& mails) {
    // The local mails go even when there is nothing to ask of the server. In that case no request
    // is sent, so the change event is raised here.
    MessageFeatures().MailDropLocalMails();
    if (mails.empty()) {
        DispatchGameEvent(kEventMailChanged, 0, 0);
        return;
    }
    const int n = std::min<int>(static_cast<int>(mails.size()), kMailDeleteMax);
    RequestWriter w(35);
    w.U8(0, 3).U16(1, n);
    for (int i = 0; i < n; ++i) {
        const MailRef& m = mails[static_cast<size_t>(i)];
        // The flag is 1 just for a mail without items and with neither amount above 0. Entries
        // take five bytes: the first has its flag at 3 and id at 4, the second at 8 and 9.
        const bool empty = !m.hasItems && m.amount1 <= 0 && m.amount2 <= 0;
        w.U8(3 + 5 * i, empty ? 1 : 0).I32(4 + 5 * i, m.id);
    }
    w.Send();
}

// Tells the caller to stop while the player has a stall state other than 0, after showing the
// message that fits that state. Without a player nothing is refused.
bool MailTakingRefused() {
    const CMainPlayer* p = RequestPlayer();
    if (!p || p->GetStallState() == 0) return false;
    ShowSysMsgText(GetCLInfoText(p->GetStallState() == kStallOpen ? "mailrecvshop" : "mailrecvwork"));
    return true;
}

void CmdMailAction(int32_t mailId, bool deleteFlag, bool open) {
    // Deleting skips the stall check; opening or taking must pass it.
    if (!deleteFlag && MailTakingRefused()) return;
    RequestWriter w(35);
    if (open) {
        w.U8(0, 4).I32(1, mailId);
    } else {
        // Same layout as CmdDeleteAllMail, with a count of one.
        w.U8(0, 3).U16(1, 1).U8(3, deleteFlag ? 1 : 0).I32(4, mailId);
    }
    w.Send();
}

void CmdSendMail(const char* receivers, const char* title, const char* text, int32_t money, int32_t kind,
                 const std::vector<MailAttachment>& attachments, int32_t now) {
    std::vector<std::string> names;
    SplitBySemicolon(names, receivers ? receivers : "");
    // Kinds 1 and 2 carry attachments and may have a single receiver; the check comes before a
    // record is started.
    if (names.size() > 1 && (kind == 1 || kind == 2)) {
        ShowSysMsgText("对不起，包裹不能群发");
        return;
    }
    if (names.size() > 1 && kind == 6) {
        ShowSysMsgText("对不起，红灯笼不能群发");
        return;
    }
    const int n = std::min<int>(static_cast<int>(names.size()), kMailReceiversMax);
    RequestWriter w(35);
    w.U8(0, 2).U8(1, kind).U8(2, n);
    // Names take 32 bytes each from offset 3, so the second starts at 35. The fields after them
    // stay at fixed offsets, whatever the count.
    for (int i = 0; i < n; ++i) w.Line(3 + 32 * i, 32, names[static_cast<size_t>(i)].c_str());
    w.I32(3203, now).Raw(3207, 128, title, 3334).I32(3335, money);
    int m = 0;
    // Attachments given with another kind are ignored and the count goes out as 0. An entry takes
    // six bytes, so the second starts at 3346.
    if (kind == 1 || kind == 2) {
        m = std::min<int>(static_cast<int>(attachments.size()), kMailAttachMax);
        for (int j = 0; j < m; ++j) {
            const MailAttachment& a = attachments[static_cast<size_t>(j)];
            w.U8(3340 + 6 * j, ContainerToPackType(a.kind)).U8(3341 + 6 * j, a.slot).I32(3342 + 6 * j, a.count);
        }
    }
    w.U8(3339, m).Raw(3400, 512, text, 3911);
    w.Send();
}

void CmdConfirmMailReject(int32_t optionBits, const std::vector<std::string>& rejectNames, bool listChanged) {
    static int32_t lastBits = -1;
    // Keeps the low three bits, so 9 becomes 1. The result is never negative, so the first call
    // always differs from the starting -1 and is sent.
    optionBits &= 7;
    // Sends nothing when neither the options nor the list changed since the last request.
    if (!listChanged && optionBits == lastBits) return;
    lastBits = optionBits;
    const int n = std::min<int>(static_cast<int>(rejectNames.size()), kMailRejectMax);
    RequestWriter w(35);
    w.U8(0, 0).U16(1, optionBits).U16(3, n);
    // The closing 0 is the last byte of each 32-byte field: the first name has 5 to 36, the second
    // 37 to 68, so 31 bytes of a name survive.
    for (int i = 0; i < n; ++i) w.Raw(5 + 32 * i, 32, rejectNames[static_cast<size_t>(i)].c_str(), 36 + 32 * i);
    w.Send();
}
