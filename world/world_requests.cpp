/*
 * Routes the world model's server requests through one replaceable object. Requests() returns the
 * object SetWorldRequests last installed, and the calls are virtual, so its overrides run in place
 * of the bodies here. A base body drops its arguments and only reports its own name, which also
 * happens when an installed object leaves that method without an override.
 */
#include "world/world_requests.h"

#include "core/log.h"

namespace {
// what is the bare method name: "CmdMove" gives "CmdMove not available".
void NotAvailable(const char* what) { LogError("%s not available", what); }

WorldRequests g_defaultRequests;
// Starts at the default object, so Requests() has something to dereference before any install.
WorldRequests* g_requests = &g_defaultRequests;
}  // namespace

void WorldRequests::CmdMove(int32_t, const MovePath*, bool) { NotAvailable("CmdMove"); }
void WorldRequests::CmdSuitChange(int32_t) { NotAvailable("CmdSuitChange"); }
void WorldRequests::CmdSetShowBigAvatar(int32_t) { NotAvailable("CmdSetShowBigAvatar"); }
void WorldRequests::CmdTurn(int32_t) { NotAvailable("CmdTurn"); }
void WorldRequests::CmdCastBegin(int32_t, int32_t, int32_t, int32_t, int32_t) { NotAvailable("CmdCastBegin"); }
void WorldRequests::CmdCastCancel() { NotAvailable("CmdCastCancel"); }
void WorldRequests::CmdAttack(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { NotAvailable("CmdAttack"); }
void WorldRequests::CmdSkillAtPos(int32_t, int32_t, int32_t, int32_t, int32_t) { NotAvailable("CmdSkillAtPos"); }
void WorldRequests::CmdDialog(int32_t, const char*) { NotAvailable("CmdDialog"); }
void WorldRequests::ShowLocalNpcDialog(int32_t, const char*, const char* const*, int) {
    NotAvailable("ShowLocalNpcDialog");
}
void WorldRequests::CmdPlayerInteract(int32_t) { NotAvailable("CmdPlayerInteract"); }
void WorldRequests::CmdItemPickUp(int32_t) { NotAvailable("CmdItemPickUp"); }
void WorldRequests::CmdItemUse(int32_t, int32_t, int32_t) { NotAvailable("CmdItemUse"); }
void WorldRequests::CmdDoAction(int32_t) { NotAvailable("CmdDoAction"); }
void WorldRequests::CmdSaveGameVars(int32_t, const uint8_t*) { NotAvailable("CmdSaveGameVars"); }
void WorldRequests::CmdEndWork() { NotAvailable("CmdEndWork"); }
void WorldRequests::CmdRideMount(int32_t, bool) { NotAvailable("CmdRideMount"); }
void WorldRequests::CmdMapTargetMove(const uint8_t*, size_t) { NotAvailable("CmdMapTargetMove"); }
void WorldRequests::CmdLockItemOnTime(int32_t, int32_t, int32_t) { NotAvailable("CmdLockItemOnTime"); }
void WorldRequests::CmdJadeRevive() { NotAvailable("CmdJadeRevive"); }
void WorldRequests::CmdSpecialRevive() { NotAvailable("CmdSpecialRevive"); }
void WorldRequests::CmdAutoReply(const char*, const char*, int32_t) { NotAvailable("CmdAutoReply"); }
void WorldRequests::CmdGmChat(const char*) { NotAvailable("CmdGmChat"); }

// The pointer is kept without ownership, so pass null before destroying an installed object;
// otherwise Requests() would return a dangling reference.
void SetWorldRequests(WorldRequests* requests) { g_requests = requests ? requests : &g_defaultRequests; }
WorldRequests& Requests() { return *g_requests; }
