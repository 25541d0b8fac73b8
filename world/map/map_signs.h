#pragma once
// The player's two map signs (server records of 48 bytes, slots 0 and 1),
// each with the index the server gave it, and the sign count. A change
// from the server tells the UI which sign panels to hide or show (UI event
// 103 with a pair (n, shown)).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class MapSigns {
public:
    static constexpr size_t kRecordSize = 48;
    static constexpr int kSlots = 2;
    using Record = std::array<uint8_t, kRecordSize>;
    // Receives each (n, shown) pair; without one the UI's event 103 is fired.
    using EventSink = std::function<void(int n, int shown)>;

    MapSigns();
    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }

    // count records of kRecordSize bytes, of which at most two are kept.
    void SetMapSigns(const uint8_t* records, int count);
    void OnMapSignChange(const uint8_t* records, int count, int mode);
    // The same from a server body {int8 count; count x 48 bytes}: a negative
    // count reads as 0 and the count is cut to the records present.
    void SetMapSignsFromBody(const uint8_t* body, size_t length);
    void OnMapSignChangeFromBody(const uint8_t* body, size_t length, int mode);

    // Null / -1 outside slots 0 and 1.
    const uint8_t* GetMapSign(int slot) const;
    int GetMapSignIndex(int slot) const;
    int count() const { return count_; }

    // Two records name the same sign when their first four int32 are equal.
    static bool SameSign(const uint8_t* a, const uint8_t* b);

private:
    void Fire(int n, int shown);
    void ClearFlag(int slot);

    Record slots_[kSlots] = {};
    int index_[kSlots] = {-1, -1};
    int count_ = 0;
    EventSink sink_;
};
