#pragma once
// The requests the world model sends to the server, installed by the network
// layer. Until one is installed each call logs "... not available" once and
// sends nothing.
#include <cstdint>

class MovePath;

class WorldRequests {
public:
    virtual ~WorldRequests() = default;
    // Request 5: a walk under its sequence number; without a path a stop at
    // the current position. pet: the main player's pet walks, not the player.
    virtual void CmdMove(int32_t walkNumber, const MovePath* path, bool pet);
    // Request 90 sub 19: the suit-look change (0 puts the suit look off).
    virtual void CmdSuitChange(int32_t value);
    // Request 90 sub 6: whether the big-avatar costume look is shown.
    virtual void CmdSetShowBigAvatar(int32_t flag);
};

// The caller keeps ownership; null restores the default.
void SetWorldRequests(WorldRequests* requests);
WorldRequests& Requests();
