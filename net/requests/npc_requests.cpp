/*
 * Drives the conversation with an NPC: it starts it, ends it or sends the chosen option. CmdDialog
 * is the single entry and handles its cases in a fixed order: the begin and end words first, then
 * an open question about a called NPC, then an ordinary answer. It works on two shared records,
 * the current interaction and the stored dialogue. Closing a dialogue resets the interaction state
 * and the player's action, and some paths also raise an event.
 */
#include "net/requests/npc_requests.h"

#include <cstring>

#include "core/log.h"
#include "net/requests/request_world.h"
#include "net/requests/request_writer.h"
#include "net/world/actor_npc_interact.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

constexpr int kEventDialogClosed = 1226;

void BackToAction0() {
    if (CMainPlayer* p = RequestPlayer()) p->ChangeAction(0, true);
}

NpcInteract* Interact() { return g_pGameData ? &g_pGameData->npcInteract() : nullptr; }

// Local only: callers send any message and raise any event themselves.
void EndDialogue() {
    if (NpcInteract* n = Interact()) n->state = 0;
    BackToAction0();
}

// The option a chosen text names by its eighth character, or -1.
int OptionIndex(const char* text) {
    if (std::strlen(text) < 8) return -1;
    // One digit is read, so only options 0 to 9 can be named. An eighth character of '2' gives 2,
    // valid when at least three options are stored.
    const int index = text[7] - '0';
    return index >= 0 && index < static_cast<int>(StoredNpcDialog().options.size()) ? index : -1;
}

}  // namespace

void CmdCalledNpcClose(int32_t npcId) {
    RequestWriter w(108);
    // Only the operation at byte 6 and the id are written; the used-item bytes before them are
    // left out.
    w.U8(6, 4).I32(7, npcId);
    w.Send();
}

void CmdDialog(int32_t npcId, const char* text) {
    NpcInteract* interact = Interact();
    if (!text) text = "";
    // Another panel is open: it closes, with its event, before the dialogue goes on.
    if (interact && interact->state != 1) CloseNpcInteract();
    // Zero stands for the NPC of the current interaction.
    if (npcId == 0) npcId = interact ? interact->npcId : 0;
    if (npcId == 0) {
        LogError("id == 0,  CmdDialog不能进行下去");
        return;
    }
    NpcDialog& stored = StoredNpcDialog();
    if (std::strcmp(text, "#begin") == 0) {
        RequestWriter w(22);
        w.I32(0, npcId).U8(4, 1).U8(5, 0);
        w.Send();
        return;
    }
    if (std::strcmp(text, "#end") == 0) {
        EndDialogue();
        // While a called NPC awaits an answer, ending just drops that question and sends the
        // server nothing.
        if (stored.pendingCalledNpcId != 0) {
            stored.pendingCalledNpcId = 0;
            return;
        }
        RequestWriter w(22);
        w.I32(0, npcId).U8(4, 0).U8(5, 0);
        w.Send();
        return;
    }
    if (stored.kind == 1 && stored.pendingCalledNpcId != 0) {
        const int32_t pending = stored.pendingCalledNpcId;
        // Cleared before either outcome, so the question is answered once; the copy keeps the id
        // for the calls below.
        stored.pendingCalledNpcId = 0;
        // An eighth character of '0' accepts and begins a dialogue with the called NPC. Any other
        // text, or a shorter one, declines and closes it.
        if (std::strlen(text) >= 8 && text[7] == '0') {
            if (interact) interact->state = 0;
            DispatchGameEvent(kEventDialogClosed, -1, 0);
            CmdDialog(pending, "#begin");
        } else {
            CmdCalledNpcClose(pending);
            EndDialogue();
            DispatchGameEvent(kEventDialogClosed, -1, 0);
        }
        return;
    }
    // Only kind 1 has its text checked against the options; other kinds send it as it stands.
    const int index = stored.kind == 1 ? OptionIndex(text) : -1;
    if (stored.kind == 1 && index < 0) {
        // An option the dialogue never offered: the server would act on garbage.
        LogError("CmdDialog: option \"%.16s\" names no option of the dialogue", text);
        return;
    }
    RequestWriter w(22);
    w.I32(0, npcId).U8(4, 1).Raw(5, kDialogTextField, text, kDialogEndAt);
    if (stored.kind == 1) {
        // A flagged option ends the dialogue, which the text tells the server through an added end
        // mark.
        if (stored.options[static_cast<size_t>(index)].flag) {
            const size_t len = strnlen(text, kDialogTextField);
            // strncat also writes a terminating zero, hence the 1 subtracted: text, mark and zero
            // stay inside the field. A nearly full field gets a shortened mark, a full one none.
            if (len < kDialogTextField) {
                if (uint8_t* field = w.Span(5, kDialogTextField))
                    std::strncat(reinterpret_cast<char*>(field), ";end;", kDialogTextField - 1 - len);
            }
            w.U8(kDialogEndAt, 0);
            // The record is already complete, so closing the dialogue here does not alter what is
            // sent below.
            EndDialogue();
            DispatchGameEvent(kEventDialogClosed, -1, 0);
        }
    }
    w.Send();
}
