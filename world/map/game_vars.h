#pragma once
// The character's game variables: 512 one-bit flags in eight groups of 64
// (scripts and the one-time action hints set them). Only groups 0 and 1 are
// the server's: it sends them, and changes to them are uploaded at most once
// a second; the other groups live in the client alone. A server group is
// only uploaded once the server has sent it: an upload replaces the server's
// copy, so one made from a group never received would wipe its flags.
#include <cstddef>
#include <cstdint>
#include <functional>

class GameVarStore {
public:
    static constexpr int kFlags = 512;
    static constexpr int kGroups = kFlags / 64;
    static constexpr int kServerGroups = 2;
    static constexpr uint32_t kUploadMs = 1000;
    // Receives a changed server group: its number and its 8 bytes (little-endian bits).
    using Upload = std::function<void(int group, const uint8_t bytes[8])>;

    // Flag n is 1..512; other n are ignored (and read as clear).
    void SetBit(int n, bool on);
    bool GetBit(int n) const;
    // From the server: group 0 or 1, 8 bytes; clears the group's change and
    // marks it received. Other groups and short bodies are ignored.
    void SetGroup(int group, const uint8_t* bytes, size_t length);
    uint64_t Group(int group) const { return group >= 0 && group < kGroups ? groups_[group] : 0; }
    bool Changed(int group) const { return group >= 0 && group < kGroups && changed_[group]; }
    bool Received(int group) const { return group >= 0 && group < kServerGroups && received_[group]; }
    // The frame's share: once the timer passes a second, each changed server
    // group the server has sent is uploaded and the timer starts again.
    void Tick(uint32_t ms, const Upload& upload);
    void Clear();

private:
    uint64_t groups_[kGroups] = {};
    bool changed_[kGroups] = {};
    bool received_[kServerGroups] = {};
    uint32_t timer_ = 0;
};
