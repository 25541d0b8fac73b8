#include "net/net_client_standin.h"

#include "core/log.h"
#include "net/proto/codec.h"
#include "world/game_data.h"

bool NetClientInit() {
    // The message descriptions serve every link of the client, the test
    // agent's included.
    if (CodecLoad("resbin/ov_cs.bin") != 0) {
        LogError("failed to load ov_cs.bin");
        return false;
    }
    SetGameState(kStateLoginPage);
    LogMessage("network client not built yet: the log-in page stays idle");
    return true;
}

void NetClientRelease() {
    SetGameState(kStateReleased);
    CodecRelease();
}
