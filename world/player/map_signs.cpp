/*
 * Keeps two fixed-size sign records, the index each has in the server's list, and the server's
 * sign count. Set loads the state silently, while Change compares the incoming records with the
 * stored ones to find which sign came or went and reports that through the callback. Change
 * therefore depends on the slots left by earlier calls.
 */
#include "world/player/map_signs.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/log.h"

namespace {
constexpr int kMarkOffset = 12;
// How many whole records the bytes really hold, at most two.
int Present(size_t size, int count) {
    // Incomplete trailing records do not count: 95 bytes hold one 48-byte record, 96 hold two.
    const int whole = static_cast<int>(std::min<size_t>(size / MapSigns::kRecordSize, MapSigns::kSlots));
    return std::clamp(count, 0, whole);
}
}  // namespace

// The 16 bytes compared include the mark at offset 12, so a cleared slot no longer matches a
// record whose mark is non-zero.
bool MapSigns::Same(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 16) == 0; }

void MapSigns::ClearMark(int slot) { bytes::StoreLe32(slots_[slot] + kMarkOffset, 0); }

void MapSigns::Copy(int slot, const uint8_t* record) { std::memcpy(slots_[slot], record, kRecordSize); }

void MapSigns::Set(const uint8_t* data, size_t size, int count) {
    ClearMark(0);
    ClearMark(1);
    index_[0] = index_[1] = -1;
    count_ = count;
    const int n = data ? Present(size, count) : 0;
    for (int i = 0; i < n; ++i) {
        Copy(i, data + i * kRecordSize);
        index_[i] = i;
    }
}

void MapSigns::Change(const uint8_t* data, size_t size, int count, int mode, const Notify& notify) {
    const int present = data ? Present(size, count) : 0;
    // Once past this check, the branches for one or two records can read r0 and r1 without a null
    // test. A short message returns with the slots and the count unchanged.
    if ((mode == 0 || mode == 1) && count > 0 && count <= kSlots && present < count) {
        LogError("map signs: %d records announced, %d present", count, present);
        return;
    }
    auto tell = [&](int n, int shown) {
        if (notify) notify(n, shown);
    };
    const uint8_t* r0 = data;
    const uint8_t* r1 = data ? data + kRecordSize : nullptr;
    if (mode == 1 && count == 0) {
        tell(1, 0);
        tell(2, 0);
        index_[0] = index_[1] = -1;
        ClearMark(0);
        ClearMark(1);
    } else if (mode == 1 && count == 1) {
        // records[0] is the sign that stays.
        if (Same(r0, slots_[0])) {
            tell(2, 0);
            index_[1] = -1;
            ClearMark(1);
            index_[0] = 0;
        } else {
            // The surviving sign stays in slot 1, but its index becomes 0 because the server's
            // list now has a single record.
            tell(1, 0);
            index_[0] = -1;
            ClearMark(0);
            index_[1] = 0;
        }
    } else if (mode == 0 && count == 1) {
        Copy(0, r0);
        index_[0] = 0;
        index_[1] = -1;
        tell(1, 1);
        tell(3, 1);
    } else if (mode == 0 && count == 2) {
        // s is the slot to fill and m the record that is new. If slot 0 already holds r0, r1 is
        // copied to slot 1 and the indexes become 0 and 1.
        int s = 0, m = 0;
        if (Same(slots_[0], r0)) s = 1, m = 1;
        else if (Same(slots_[0], r1)) s = 1, m = 0;
        else if (Same(slots_[1], r0)) s = 0, m = 1;
        else if (Same(slots_[1], r1)) s = 0, m = 0;
        Copy(s, m == 0 ? r0 : r1);
        index_[s] = m;
        index_[1 - s] = 1 - m;
        tell(s + 1, 1);
        tell(s + 3, 1);
    }
    count_ = count;
}

void MapSigns::Reset() { *this = MapSigns(); }
