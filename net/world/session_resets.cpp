/*
 * Clears the storage and task list flags; the panels' stall, tax, transport and inlay state
 * survives.
 */
#include "net/world/session_resets.h"

#include "net/requests/player_requests.h"
#include "net/world/service_msgs.h"

void ResetSessionStateOnMapEnter() {
    ServicePanels& p = GetServicePanels();
    p.storageOpen = false;
    p.storageTwoPages = false;
    ResetTaskListRequested();
}
