#pragma once
// The requests the world model sends to the server, installed by the network
// layer. Until one is installed each call logs "... not available" once and
// sends nothing.
#include <cstddef>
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

    // ---- the main player's requests ----
    // Request 5, kind 99: a turn where the player stands, under its sequence
    // number.
    virtual void CmdTurn(int32_t walkNumber);
    // Request 39: a cast begins.
    virtual void CmdCastBegin(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence);
    // Request 39 with an all-zero body: the cast is cancelled.
    virtual void CmdCastCancel();
    // Request 15: the hit; flag 2 for a long-range attacker.
    virtual void CmdAttack(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence, int32_t flag);
    // Request 16: the skill lands at its point.
    virtual void CmdSkillAtPos(int32_t targetId, int32_t x, int32_t y, int32_t sequence, int32_t skill);
    // The dialog request ("#begin" opens an NPC's dialog).
    virtual void CmdDialog(int32_t npcId, const char* text);
    // An NPC dialog made by the client, shown as if the server had sent it.
    virtual void ShowLocalNpcDialog(int32_t npcId, const char* text, const char* const* options, int count);
    // Request 38 sub 5: the player interaction panel of another player.
    virtual void CmdPlayerInteract(int32_t actorId);
    // Request 23 sub 0: pick up a drop.
    virtual void CmdItemPickUp(int32_t dropId);
    // Request 23 sub 2: use an item of a container slot on a target.
    virtual void CmdItemUse(int32_t container, int32_t slot, int32_t targetId);
    // Request 17: an action where the player stands (2 sit, 0 stand).
    virtual void CmdDoAction(int32_t action);
    // Request 28: a changed half of the game variables (8 bytes).
    virtual void CmdSaveGameVars(int32_t half, const uint8_t bytes[8]);
    // Request 40 sub 0: the work ends.
    virtual void CmdEndWork();
    // Request 43: mount or dismount with a mount skill.
    virtual void CmdRideMount(int32_t skill, bool changed);
    // Request 110: the answer to the server's map-target message, its
    // 41-byte body as the map-target move built it.
    virtual void CmdMapTargetMove(const uint8_t* body, size_t length);
    // Request 90 sub 4: a timed item lock for (container, slot); period 255
    // tells the server the lock has run out.
    virtual void CmdLockItemOnTime(int32_t container, int32_t slot, int32_t period);
    // Requests 117 and 119: revive on the spot (jade, or the kind-31 offer).
    virtual void CmdJadeRevive();
    virtual void CmdSpecialRevive();
    // Request 12: the away text to a player on a chat channel, marked as an
    // automatic answer.
    virtual void CmdAutoReply(const char* name, const char* text, int32_t channel);
    // Request 12 with no target: a GM command typed into the GM tool.
    virtual void CmdGmChat(const char* text);
};

// The caller keeps ownership; null restores the default.
void SetWorldRequests(WorldRequests* requests);
WorldRequests& Requests();
