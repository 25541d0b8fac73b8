/*
 * Keeps numbered flags in 64-bit words. SetBit marks a touched server group as changed, Tick hands
 * marked groups to the sender, and SetGroup overwrites a group with the server's copy and drops
 * its mark.
 */
#include "world/player/game_vars.h"

#include "core/byte_reader.h"

void GameVars::SetBit(int n, bool on) {
    if (n < 1 || n > kBits) return;
    // Flag 64 is bit 63 of group 0; flag 65 is bit 0 of group 1.
    const int g = (n - 1) / 64;
    const uint64_t bit = uint64_t{1} << ((n - 1) % 64);
    groups_[g] = on ? (groups_[g] | bit) : (groups_[g] & ~bit);
    if (g < kServerGroups) changed_[g] = true;
}

bool GameVars::GetBit(int n) const {
    if (n < 1 || n > kBits) return false;
    return (groups_[(n - 1) / 64] >> ((n - 1) % 64)) & 1;
}

void GameVars::SetGroup(int group, const uint8_t* data, int size) {
    if (group < 0 || group >= kServerGroups || !data || size < 8) return;
    groups_[group] = bytes::LoadLe64(data);
    changed_[group] = false;
}

void GameVars::GetGroup(int group, uint8_t out[8]) const {
    bytes::StoreLe64(out, group >= 0 && group < kGroups ? groups_[group] : 0);
}

void GameVars::Tick(uint32_t ms, const std::function<void(int, const uint8_t[8])>& send) {
    if (timer_ <= kSaveIntervalMs) timer_ += ms;
    // Exactly 1000 ms is not enough; the timer must exceed it.
    if (timer_ <= kSaveIntervalMs) return;
    for (int g = 0; g < kServerGroups; ++g) {
        if (!changed_[g]) continue;
        uint8_t b[8];
        GetGroup(g, b);
        if (send) send(g, b);
        changed_[g] = false;
    }
    timer_ = 0;
}

void GameVars::Clear() { *this = GameVars(); }
