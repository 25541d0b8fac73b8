#include "net/net_client_standin.h"

#include "core/log.h"
#include "world/game_data.h"

bool NetClientInit() {
    SetGameState(kStateLoginPage);
    LogMessage("network client not built yet: the log-in page stays idle");
    return true;
}

void NetClientRelease() { SetGameState(kStateReleased); }
