#include "world/world_requests.h"

#include "core/log.h"

namespace {
void NotAvailable(const char* what) { LogError("%s not available", what); }

WorldRequests g_defaultRequests;
WorldRequests* g_requests = &g_defaultRequests;
}  // namespace

void WorldRequests::CmdMove(int32_t, const MovePath*, bool) { NotAvailable("CmdMove"); }
void WorldRequests::CmdSuitChange(int32_t) { NotAvailable("CmdSuitChange"); }
void WorldRequests::CmdSetShowBigAvatar(int32_t) { NotAvailable("CmdSetShowBigAvatar"); }

void SetWorldRequests(WorldRequests* requests) { g_requests = requests ? requests : &g_defaultRequests; }
WorldRequests& Requests() { return *g_requests; }
