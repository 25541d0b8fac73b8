#pragma once
// The player's game variables: 512 one-bit flags in eight groups of 64.
// Groups 0 and 1 belong to the server: they arrive with the character data
// and each changed one is sent back at most once a second. The other groups
// live in the client only. The one-time action hints use these bits too.
#include <cstdint>
#include <functional>

class GameVars {
public:
    static constexpr int kBits = 512;
    static constexpr int kGroups = 8;
    static constexpr int kServerGroups = 2;
    static constexpr uint32_t kSaveIntervalMs = 1000;

    // n counts from 1; n outside 1..512 is ignored (false).
    void SetBit(int n, bool on);
    bool GetBit(int n) const;
    // A server group (0 or 1) from its 8 bytes (bit k in byte k / 8, bit k % 8);
    // clears its changed flag. Other groups and short data are ignored.
    void SetGroup(int group, const uint8_t* data, int size);
    void GetGroup(int group, uint8_t out[8]) const;
    bool Changed(int group) const { return group >= 0 && group < kServerGroups && changed_[group]; }

    // Counts the save timer; once it passes a second, hands each changed
    // server group to send, clears the flags and restarts the timer.
    void Tick(uint32_t ms, const std::function<void(int group, const uint8_t bytes[8])>& send);
    void Clear();

private:
    uint64_t groups_[kGroups] = {};
    bool changed_[kServerGroups] = {};
    uint32_t timer_ = 0;
};
