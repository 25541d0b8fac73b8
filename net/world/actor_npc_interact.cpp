#include "net/world/actor_npc_interact.h"

#include <algorithm>
#include <cstdio>

#include "core/log.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_event_args.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/world_requests.h"

namespace {

NpcDialog g_dialog;
int32_t g_pendingCalledNpc = 0;

std::string NoTabs(std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

NpcInteract* Interact() { return g_pGameData ? &g_pGameData->npcInteract() : nullptr; }

void MainTask(int task) {
    if (CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr) mp->SetAction(task);
}

}  // namespace

const NpcDialog& GetNpcDialog() { return g_dialog; }
int32_t GetPendingCalledNpcId() { return g_pendingCalledNpc; }

int32_t GetOpenStorageKind() {
    const NpcInteract* n = Interact();
    return n && n->state == 2 ? n->param - 1 : 0;
}

void CloseNpcInteract() {
    NpcInteract* n = Interact();
    if (!n) return;
    static const struct {
        int state;
        uint32_t event;
    } kEvents[] = {{1, 1226}, {2, 1231}, {3, 1227}, {4, 1229}, {5, 1242}, {6, 1284}, {7, 1304}, {8, 1290}};
    if (n->state == 0) return;
    if (n->state == 1) Requests().CmdDialog(n->npcId, "#end");
    for (const auto& e : kEvents)
        if (e.state == n->state) DispatchGameEvent(e.event, -1, 0);
    n->state = 0;
    n->npcId = 0;
}

void OnNpcDialogFrom(const uint8_t* data, int length, int32_t calledNpcId) {
    namespace m = npc_dialog;
    const MsgBody b(data, length);
    NpcInteract* n = Interact();
    g_pendingCalledNpc = calledNpcId;
    const int32_t npc = b.I32(m::kNpcId);
    if (n) {
        n->state = 1;
        n->npcId = npc;
    }
    g_dialog = NpcDialog();
    g_dialog.npcId = npc;
    g_dialog.kind = b.I16(m::kKind);
    g_dialog.text = NoTabs(b.Text(m::kText, m::kTextSize));
    if (g_dialog.kind == 1) {
        const int count = ClampCount(b.U8(m::kCount), kMaxDialogOptions, m::kEntriesSize / m::kOptionSize);
        for (int i = 0; i < count; ++i) {
            NpcDialogOption o;
            o.text = NoTabs(b.Text(m::kEntries + i * m::kOptionSize, m::kOptionSize));
            if (!o.text.empty() && o.text[0] == '#') {
                o.flag = true;
                o.text.erase(0, 1);
            }
            g_dialog.options.push_back(std::move(o));
        }
    } else if (g_dialog.kind == 2) {
        const int count = ClampCount(b.U8(m::kCount), kMaxDialogRows, m::kEntriesSize / m::kRowSize);
        for (int i = 0; i < count; ++i) {
            const int at = m::kEntries + i * m::kRowSize;
            NpcDialogRow r;
            r.value = b.I8(at);
            r.name = NoTabs(b.Text(at + 1, 32));
            r.text = NoTabs(b.Text(at + 33, 128));
            r.values[0] = b.I32(at + 161);
            r.values[1] = b.I32(at + 165);
            g_dialog.rows.push_back(std::move(r));
        }
    }
    DispatchGameEvent(1226, GameEventArgs::IntText(0, g_dialog.text.c_str()));
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp) return;
    if (Actor* a = g_pActorMgr ? g_pActorMgr->FindActor(npc) : nullptr) a->HandleEvent(12, mp->GetId(), 0);
    mp->SetAction(14);
}

void OnNpcDialog(const uint8_t* body, int length) { OnNpcDialogFrom(body, length, 0); }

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
        CloseNpcInteract();
        n->state = 4;
        n->npcId = id;
        n->param = 0;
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
        n->param |= (b.U8(m::kSub) == 3 ? 1 : 4) << side;
        const int32_t param = n->param;
        if (param == 15) {
            n->state = 0;
            n->npcId = 0;
            MainTask(0);
        }
        DispatchGameEvent(1233, param, 0);
        break;
    }
    default:
        LogError("NPC service notice %d unknown; ignored", b.U8(m::kSub));
        break;
    }
}
