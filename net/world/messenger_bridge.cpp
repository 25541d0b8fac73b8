/*
 * Answers the game's messenger calls with a log line or a fixed value, and the two state queries
 * return zero. The only state is one flag: arming it lets the next friend-group fetch through, and
 * later fetches do nothing until it is armed again.
 */
#include "net/world/messenger_bridge.h"

#include "core/log.h"

namespace {
// Set by ArmMessengerFriendGroups and used up by the next FetchMessengerFriendGroups, so repeated
// fetches log one request per arming.
bool g_friendGroupsArmed = false;
}  // namespace

// LogMessage, not LogError: every call leaves its own line.
void ConnectYx(const char* account, const char*, int remember, void*) {
    // A null account is logged as an empty text, because formatting a null pointer with %s is
    // undefined.
    LogMessage("messenger: ConnectYx(%s, %d) - no messenger", account ? account : "", remember);
}
void TryConnectYx(const char*) { LogMessage("messenger: TryConnectYx - no messenger"); }
int IsYxLogin() {
    LogMessage("messenger: IsYxLogin -> 0");
    return 0;
}
int GetYxStates(uint32_t account) {
    LogMessage("messenger: GetYxStates(%u) -> 0", account);
    return 0;
}
void PopYxMsg() { LogMessage("messenger: PopYxMsg - no messenger"); }
void AddYxBuddy(int32_t number) { LogMessage("messenger: AddYxBuddy(%d) - no messenger", number); }
void YxRSReportLogin(const char* text, const char*, int, int, int, int, int zoneId) {
    LogMessage("messenger: YxRSReportLogin(%s, zone %d) - no messenger", text ? text : "", zoneId);
}
void YxRSReportLogout() { LogMessage("messenger: YxRSReportLogout - no messenger"); }
void VazaDaGetFriendGroup() { LogMessage("messenger: VazaDaGetFriendGroup - no messenger"); }
void VazaDaDelBuddy(int32_t number, uint32_t) { LogMessage("messenger: VazaDaDelBuddy(%d) - no messenger", number); }
void VazaDaChangeStatus(int32_t status, int32_t value) {
    LogMessage("messenger: VazaDaChangeStatus(%d, %d) - no messenger", status, value);
}
void VazaDaGetProfile(int32_t number, uint32_t) { LogMessage("messenger: VazaDaGetProfile(%d) - no messenger", number); }
const char* GetYxWebAddress() { return ""; }
void ArmMessengerFriendGroups() { g_friendGroupsArmed = true; }
void FetchMessengerFriendGroups() {
    if (!g_friendGroupsArmed) return;
    // Dropped before the request goes out, so one arming cannot produce a second one.
    g_friendGroupsArmed = false;
    VazaDaGetFriendGroup();
}
