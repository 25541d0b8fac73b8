/*
 * Tracks the player's open interaction with an NPC or trade partner and turns dialog bodies into a
 * stored NpcDialog. Two pieces of state are shared: the NpcInteract of g_pGameData, whose state
 * says what is open, and the static dialog behind StoredNpcDialog. Server dialogs and locally
 * built ones both end in OnNpcDialogFrom, which stores the dialog and then announces it. Trades go
 * through OnNpcService instead, which opens state 4, gathers marks from both sides and closes when
 * it has all four.
 */
#include "net/world/actor_npc_interact.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/byte_reader.h"

#include "core/log.h"
#include "net/requests/storage_requests.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_event_args.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_requests.h"

namespace {


std::string NoTabs(std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

NpcInteract* Interact() { return g_pGameData ? &g_pGameData->npcInteract() : nullptr; }

void MainTask(int task) {
    if (CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr) mp->SetAction(task);
}

}  // namespace

NpcDialog& StoredNpcDialog() {
    static NpcDialog dialog;
    return dialog;
}
const NpcDialog& GetNpcDialog() { return StoredNpcDialog(); }
int32_t GetPendingCalledNpcId() { return StoredNpcDialog().pendingCalledNpcId; }

int32_t GetOpenStorageKind() {
    const NpcInteract* n = Interact();
    // The parameter is stored one higher than the kind, so 3 gives kind 2. A 0 comes back both for
    // kind 0 and when no storage is open.
    return n && n->state == 2 ? n->param - 1 : 0;
}

void CloseNpcInteract() {
    NpcInteract* n = Interact();
    if (!n) return;
    static const struct {
        int state;
        uint32_t event;
    } kEvents[] = {{1, 1226}, {2, 1231}, {3, 1227}, {4, 1229}, {5, 1242}, {6, 1284}, {7, 1304}, {8, 1290}};
    // Copied because the calls below may change n->state before the matching event is looked up.
    const int32_t state = n->state;
    if (state == 0) return;
    if (state == 1) Requests().CmdDialog(n->npcId, "#end");
    // The storage closes through its own request, which acts only while open.
    if (state == 2) CmdCloseStorage(false);
    for (const auto& e : kEvents)
        if (e.state == state) DispatchGameEvent(e.event, -1, 0);
    // Cleared last, because the dialog's end request needs npcId. The param field keeps its value.
    n->state = 0;
    n->npcId = 0;
}

void OnNpcDialogFrom(const uint8_t* data, int length, int32_t calledNpcId) {
    namespace m = npc_dialog;
    const MsgBody b(data, length);
    NpcInteract* n = Interact();
    const int32_t npc = b.I32(m::kNpcId);
    if (n) {
        n->state = 1;
        n->npcId = npc;
    }
    NpcDialog& dialog = StoredNpcDialog();
    // Starts from an empty dialog, so no options or rows of the previous one remain, whatever the
    // new kind is.
    dialog = NpcDialog();
    dialog.pendingCalledNpcId = calledNpcId;
    dialog.npcId = npc;
    dialog.kind = b.I16(m::kKind);
    dialog.text = NoTabs(b.Text(m::kText, m::kTextSize));
    if (dialog.kind == 1) {
        const int count = ClampCount(b.U8(m::kCount), kMaxDialogOptions, m::kEntriesSize / m::kOptionSize);
        for (int i = 0; i < count; ++i) {
            NpcDialogOption o;
            o.text = NoTabs(b.Text(m::kEntries + i * m::kOptionSize, m::kOptionSize));
            // A leading # is a marker, not text: "#Buy" becomes "Buy" with flag set.
            if (!o.text.empty() && o.text[0] == '#') {
                o.flag = true;
                o.text.erase(0, 1);
            }
            dialog.options.push_back(std::move(o));
        }
    } else if (dialog.kind == 2) {
        const int count = ClampCount(b.U8(m::kCount), kMaxDialogRows, m::kEntriesSize / m::kRowSize);
        for (int i = 0; i < count; ++i) {
            const int at = m::kEntries + i * m::kRowSize;
            NpcDialogRow r;
            r.value = b.I8(at);
            r.name = NoTabs(b.Text(at + 1, 32));
            r.text = NoTabs(b.Text(at + 33, 128));
            r.values[0] = b.I32(at + 161);
            r.values[1] = b.I32(at + 165);
            dialog.rows.push_back(std::move(r));
        }
    }
    // Sent once the dialog is complete, since listeners may read it through GetNpcDialog. It goes
    // out even without a main player.
    DispatchGameEvent(1226, GameEventArgs::IntText(0, dialog.text.c_str()));
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp) return;
    if (Actor* a = g_pActorMgr ? g_pActorMgr->FindActor(npc) : nullptr) a->HandleEvent(12, mp->GetId(), 0);
    mp->SetAction(14);
}

void OnNpcDialog(const uint8_t* body, int length) { OnNpcDialogFrom(body, length, 0); }

void ShowCalledNpcDialog(int32_t npcId, const char* text, const char* const* options, int count) {
    namespace m = npc_dialog;
    // Builds the same body a server dialog has, so one parser serves both. The zero fill ends each
    // string, because put copies at most width - 1 bytes.
    std::vector<uint8_t> body(m::kBodySize, 0);
    bytes::StoreLe32(&body[m::kNpcId], static_cast<uint32_t>(npcId));
    bytes::StoreLe16(&body[m::kKind], 1);
    auto put = [&](int at, int width, const char* s) {
        if (s) std::memcpy(&body[static_cast<size_t>(at)], s, strnlen(s, static_cast<size_t>(width - 1)));
    };
    put(m::kText, m::kTextSize, text);
    count = std::clamp(count, 0, std::min(kMaxDialogOptions, m::kEntriesSize / m::kOptionSize));
    if (!options) count = 0;
    body[m::kCount] = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) put(m::kEntries + i * m::kOptionSize, m::kOptionSize, options[i]);
    OnNpcDialogFrom(body.data(), static_cast<int>(body.size()), npcId);
}

namespace {
TradePartnerLook& TradePartner() {
    static TradePartnerLook look;
    return look;
}
}  // namespace

const TradePartnerLook& GetTradePartnerLook() { return TradePartner(); }

void OnNpcService(const uint8_t* data, int length) {
    namespace m = npc_service;
    const MsgBody b(data, length);
    WorldNotices().ShowActionHint(14);
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    NpcInteract* n = Interact();
    if (!mp || !n) return;
    const int32_t id = b.I32(m::kId);
    Actor* other = g_pActorMgr ? g_pActorMgr->FindActor(id) : nullptr;
    switch (b.U8(m::kSub)) {
    case 0:
        if (other) g_pGameData->PostChatMsg(1228, other->GetName(), "", id, 0);
        break;
    case 1:
        // Ends what was open first, with its own closing event, before state 4 replaces it.
        CloseNpcInteract();
        n->state = 4;
        n->npcId = id;
        n->param = 0;
        // Emptied so that a partner who is not found does not show the look of the previous one.
        TradePartner() = {};
        if (other) {
            TradePartner().bodyTemplate = other->GetTemplate() ? other->GetTemplate()->id : 0;
            TradePartner().hairStyle = other->Attrib().GetValue(57);
            TradePartner().hairColor = other->Attrib().GetValue(41);
        }
        if (g_pItemMgr) {
            for (int c : {12, 13})
                if (CItemContainer* k = g_pItemMgr->GetContainer(c)) k->ClearRange(0, k->GetCapacity());
        }
        DispatchGameEvent(1229, GameEventArgs::IntText(0, other ? other->GetName() : ""));
        MainTask(16);
        break;
    case 2:
        n->state = 0;
        n->npcId = 0;
        DispatchGameEvent(1229, GameEventArgs::IntText(-1, ""));
        MainTask(0);
        break;
    case 3:
    case 4: {
        const int side = id == mp->GetId() ? 0 : 1;
        // Sub 3 sets 1 for the player or 2 for the partner, sub 4 sets 4 or 8. The four together
        // make 15, and a repeated notice adds nothing because the bits are or-ed in.
        n->param |= (b.U8(m::kSub) == 3 ? 1 : 4) << side;
        const int32_t param = n->param;
        if (param == 15) {
            n->state = 0;
            n->npcId = 0;
            MainTask(0);
        }
        // Listeners of the final 15 find the state already 0; param itself stays 15 here and is
        // reset when sub 1 opens a trade.
        DispatchGameEvent(1233, param, 0);
        break;
    }
    default:
        LogError("NPC service notice %d unknown; ignored", b.U8(m::kSub));
        break;
    }
}
