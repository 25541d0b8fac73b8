#pragma once
// The two map signs the player follows (quest marks on the small map): two
// 48-byte records with an index each and the server's sign count. A change
// tells the UI which of the four sign pictures to show or hide (event 103).
#include <cstddef>
#include <cstdint>
#include <functional>

class MapSigns {
public:
    static constexpr int kRecordSize = 48;
    static constexpr int kSlots = 2;
    // Receives (n, shown) for UI event 103.
    using Notify = std::function<void(int n, int shown)>;

    // Count records from `data` (clamped to the slots and to the bytes given;
    // a negative count is 0). The stored count is the server's value.
    void Set(const uint8_t* data, size_t size, int count);
    void Change(const uint8_t* data, size_t size, int count, int mode, const Notify& notify);

    const uint8_t* Get(int slot) const { return slot == 0 || slot == 1 ? slots_[slot] : nullptr; }
    int GetIndex(int slot) const { return slot == 0 || slot == 1 ? index_[slot] : -1; }
    int Count() const { return count_; }
    void Reset();

private:
    static bool Same(const uint8_t* a, const uint8_t* b);
    void ClearMark(int slot);
    void Copy(int slot, const uint8_t* record);

    uint8_t slots_[kSlots][kRecordSize] = {};
    int index_[kSlots] = {-1, -1};
    int count_ = 0;
};
