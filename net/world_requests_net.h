/*
 * Declares the WorldRequests implementation that the network side puts behind Requests(), with the
 * pair of functions that install and remove it. World code reaches it through the base type alone.
 * The bodies only forward, so a new request needs an override here and a matching forwarder in the
 * source file.
 */
#pragma once
// The world model's requests, sent for real: the network client installs
// this behind the world's request seam while it exists.
#include "world/world_requests.h"

// Each method is marked override, so a signature that drifts from the base class stops the build
// instead of quietly becoming a separate method.
class NetWorldRequests : public WorldRequests {
public:
    void CmdMove(int32_t walkNumber, const MovePath* path, bool pet) override;
    void CmdSuitChange(int32_t value) override;
    void CmdSetShowBigAvatar(int32_t flag) override;
    void CmdTurn(int32_t walkNumber) override;
    void CmdCastBegin(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence) override;
    void CmdCastCancel() override;
    void CmdAttack(int32_t targetId, int32_t x, int32_t y, int32_t skill, int32_t sequence, int32_t flag) override;
    void CmdSkillAtPos(int32_t targetId, int32_t x, int32_t y, int32_t sequence, int32_t skill) override;
    void CmdDialog(int32_t npcId, const char* text) override;
    void ShowLocalNpcDialog(int32_t npcId, const char* text, const char* const* options, int count) override;
    void CmdPlayerInteract(int32_t actorId) override;
    void CmdItemPickUp(int32_t dropId) override;
    void CmdItemUse(int32_t container, int32_t slot, int32_t targetId) override;
    void CmdDoAction(int32_t action) override;
    // The 8 does not bind the compiler: bytes arrives as a plain pointer, and the caller must
    // supply that many.
    void CmdSaveGameVars(int32_t half, const uint8_t bytes[8]) override;
    void CmdEndWork() override;
    void CmdRideMount(int32_t skill, bool changed) override;
    void CmdMapTargetMove(const uint8_t* body, size_t length) override;
    void CmdLockItemOnTime(int32_t container, int32_t slot, int32_t period) override;
    void CmdJadeRevive() override;
    void CmdSpecialRevive() override;
    void CmdAutoReply(const char* name, const char* text, int32_t channel) override;
    void CmdGmChat(const char* text) override;
};

// Installs (and removes) the one instance behind Requests().
void InstallNetWorldRequests();
// Does nothing when another implementation is installed.
void RemoveNetWorldRequests();
