/*
 * Passes each request of the world model on to a free function that does the work, mostly with the
 * same name and the same arguments. The world calls through the WorldRequests seam, which points
 * at one file-wide object between InstallNetWorldRequests and RemoveNetWorldRequests. The class
 * adds no fields of its own, so calls need no set order beyond the install.
 */
#include "net/world_requests_net.h"

#include "net/requests/chat_requests.h"
#include "net/requests/feature_requests.h"
#include "net/requests/item_requests.h"
#include "net/requests/move_requests.h"
#include "net/requests/npc_requests.h"
#include "net/requests/player_requests.h"
#include "net/requests/trade_requests.h"
#include "net/secu_lock.h"
#include "net/world/actor_npc_interact.h"

namespace {
NetWorldRequests g_netRequests;
}  // namespace

// The leading :: picks the free function. Without it the name would find this method again and the
// call would recurse without end.
void NetWorldRequests::CmdMove(int32_t walkNumber, const MovePath* path, bool pet) { ::CmdMove(walkNumber, path, pet); }
void NetWorldRequests::CmdSuitChange(int32_t value) { ::CmdSuitChange(value); }
void NetWorldRequests::CmdSetShowBigAvatar(int32_t flag) { ::CmdSetShowBigAvatar(flag); }
void NetWorldRequests::CmdTurn(int32_t walkNumber) { ::CmdTurn(walkNumber); }
void NetWorldRequests::CmdCastBegin(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence) {
    CmdSkillStart(targetId, x, y, skill, sequence);
}
void NetWorldRequests::CmdCastCancel() { CmdSkillStartClear(); }
void NetWorldRequests::CmdAttack(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence, int32_t flag) {
    CmdSkillRelease(targetId, x, y, skill, sequence, flag);
}
// Here sequence comes before skill, the reverse of CmdCastBegin and CmdAttack. All are int32_t, so
// the compiler will not notice a swap.
void NetWorldRequests::CmdSkillAtPos(int32_t targetId, int32_t x, int32_t y, int32_t sequence, int32_t skill) {
    ::CmdSkillAtPos(targetId, x, y, sequence, skill);
}
void NetWorldRequests::CmdDialog(int32_t npcId, const char* text) { ::CmdDialog(npcId, text); }
void NetWorldRequests::ShowLocalNpcDialog(int32_t npcId, const char* text, const char* const* options, int count) {
    ShowCalledNpcDialog(npcId, text, options, count);
}
void NetWorldRequests::CmdPlayerInteract(int32_t actorId) { CmdViewStall(actorId); }
void NetWorldRequests::CmdItemPickUp(int32_t dropId) { ::CmdItemPickUp(dropId); }
void NetWorldRequests::CmdItemUse(int32_t container, int32_t slot, int32_t targetId) { ::CmdItemUse(container, slot, targetId); }
void NetWorldRequests::CmdDoAction(int32_t action) { ::CmdDoAction(action); }
void NetWorldRequests::CmdSaveGameVars(int32_t half, const uint8_t bytes[8]) { CmdPlayerRecordReport(half, bytes); }
void NetWorldRequests::CmdEndWork() { ::CmdEndWork(); }
void NetWorldRequests::CmdRideMount(int32_t skill, bool changed) { ::CmdRideMount(skill, changed); }
void NetWorldRequests::CmdMapTargetMove(const uint8_t* body, size_t length) { ::CmdMapTargetMove(body, length); }
void NetWorldRequests::CmdLockItemOnTime(int32_t container, int32_t slot, int32_t period) {
    ::CmdLockItemOnTime(container, slot, period);
}
void NetWorldRequests::CmdJadeRevive() { ::CmdJadeRevive(); }
void NetWorldRequests::CmdSpecialRevive() { ::CmdSpecialRevive(); }
// Shares the free CmdChat with CmdGmChat; the last argument is 1 here and 0 there.
void NetWorldRequests::CmdAutoReply(const char* name, const char* text, int32_t channel) {
    ::CmdChat(name, text, channel, 1);
}
void NetWorldRequests::CmdGmChat(const char* text) { ::CmdChat("", text, 0, 0); }

void InstallNetWorldRequests() { SetWorldRequests(&g_netRequests); }
// Clears the seam only while it still points at our object, so an implementation installed later
// by someone else stays in place.
void RemoveNetWorldRequests() {
    if (&Requests() == &g_netRequests) SetWorldRequests(nullptr);
}
