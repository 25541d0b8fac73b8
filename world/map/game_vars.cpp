/*
 * Packs the flags into 64-bit words and passes local changes on for upload. SetBit marks a group
 * as changed, while SetGroup replaces the whole group and drops that mark. Tick hands out the
 * groups that are both changed and received.
 */
#include "world/map/game_vars.h"

#include "core/byte_reader.h"

void GameVarStore::SetBit(int n, bool on) {
    if (n < 1 || n > kFlags) return;
    // Flags count from 1, so flag 65 is bit 0 of group 1.
    const int group = (n - 1) / 64;
    const uint64_t bit = uint64_t{1} << ((n - 1) % 64);
    groups_[group] = on ? groups_[group] | bit : groups_[group] & ~bit;
    changed_[group] = true;
}

bool GameVarStore::GetBit(int n) const {
    if (n < 1 || n > kFlags) return false;
    return (groups_[(n - 1) / 64] >> ((n - 1) % 64)) & 1;
}

void GameVarStore::SetGroup(int group, const uint8_t* bytes, size_t length) {
    if (group < 0 || group >= kServerGroups) return;
    ByteReader r(bytes, length);
    uint64_t v = 0;
    if (!r.U64(v)) return;
    groups_[group] = v;
    changed_[group] = false;
    received_[group] = true;
}

void GameVarStore::Tick(uint32_t ms, const Upload& upload) {
    // The call that passes the limit only adds its time; the next one uploads.
    if (timer_ <= kUploadMs) {
        timer_ += ms;
        return;
    }
    for (int g = 0; g < kServerGroups; ++g) {
        if (!changed_[g] || !received_[g]) continue;
        ByteWriter w(8);
        w.U64(groups_[g]);
        if (upload) upload(g, w.Data());
        changed_[g] = false;
    }
    timer_ = 0;
}

void GameVarStore::Clear() {
    for (int g = 0; g < kGroups; ++g) {
        groups_[g] = 0;
        changed_[g] = false;
    }
    for (bool& r : received_) r = false;
    timer_ = 0;
}
