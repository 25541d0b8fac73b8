// Chat, notices and the social messages on the demo world: team, results,
// quests, masters, buddies, mail, summon offers, second passwords, channel
// texts, timers and the match overlay.
#include "fuzz/world_msgs_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kIds[] = {12, 13, 14, 27, 28, 29, 31, 32, 35, 47, 48, 58, 61, 108, 1109, 1111, 1113};
    FuzzWorldMessage(kIds, data, size);
    return 0;
}
