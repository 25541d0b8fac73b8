/*
 * Tracks two sign records in fixed slots and turns server changes into show and hide events.
 * SetMapSigns refills the slots without firing anything, while OnMapSignChange compares the
 * incoming records with those already held to find the slot affected. The FromBody variants bound
 * the count first and then take the same path. Events go to the sink when one is set, otherwise to
 * the UI.
 */
#include "world/map/map_signs.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"

namespace {

// The int32 at offset 12 of a record: whether the sign is set.
constexpr size_t kFlagOffset = 12;

// The records a body holds: {int8 count; count x 48 bytes}.
int BodyCount(const uint8_t* body, size_t length) {
    if (!body || length < 1) return 0;
    const int8_t count = static_cast<int8_t>(body[0]);
    if (count <= 0) return 0;
    // A count of 3 in a body of 97 bytes gives min(3, 96 / 48) = 2 records.
    return static_cast<int>(std::min<size_t>(size_t(count), (length - 1) / MapSigns::kRecordSize));
}

}  // namespace

MapSigns::MapSigns() = default;

bool MapSigns::SameSign(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 16) == 0; }

void MapSigns::Fire(int n, int shown) {
    if (sink_)
        sink_(n, shown);
    else
        FireUiEvent(kUiOnMapSignChange, UiEventArgs::Of(n, shown));
}

// The flag lies within the 16 bytes SameSign compares, so a cleared slot no longer matches a
// record whose flag is set.
void MapSigns::ClearFlag(int slot) { std::memset(slots_[slot].data() + kFlagOffset, 0, 4); }

void MapSigns::SetMapSigns(const uint8_t* records, int count) {
    for (int s = 0; s < kSlots; ++s) {
        ClearFlag(s);
        index_[s] = -1;
    }
    // The server's count is stored as given, even above the two slots.
    count_ = count;
    for (int i = 0; i < count && i < kSlots && records; ++i) {
        std::memcpy(slots_[i].data(), records + size_t(i) * kRecordSize, kRecordSize);
        index_[i] = i;
    }
}

void MapSigns::OnMapSignChange(const uint8_t* records, int count, int mode) {
    if (mode == 1 && count == 0) {
        Fire(1, 0);
        Fire(2, 0);
        for (int s = 0; s < kSlots; ++s) {
            index_[s] = -1;
            ClearFlag(s);
        }
    } else if (mode == 1 && count == 1 && records) {
        // records[0] is the sign that stays; the other one goes.
        if (SameSign(records, slots_[0].data())) {
            Fire(2, 0);
            index_[1] = -1;
            ClearFlag(1);
            index_[0] = 0;
        } else {
            // Slot 1 is taken as the sign that stays without being compared.
            Fire(1, 0);
            index_[0] = -1;
            ClearFlag(0);
            index_[1] = 0;
        }
    } else if (mode == 0 && count == 1 && records) {
        std::memcpy(slots_[0].data(), records, kRecordSize);
        index_[0] = 0;
        index_[1] = -1;
        Fire(1, 1);
        Fire(3, 1);
    } else if (mode == 0 && count == 2 && records) {
        const uint8_t* r0 = records;
        const uint8_t* r1 = records + kRecordSize;
        // s is the slot to fill and m the record to put there; the other record is already held.
        // If slot 0 holds r1, then s = 1 and m = 0: r0 goes to slot 1, the indices become 1 and 0,
        // and events 2 and 4 fire.
        int s = 0, m = 0;
        if (SameSign(slots_[0].data(), r0)) {
            s = 1;
            m = 1;
        } else if (SameSign(slots_[0].data(), r1)) {
            s = 1;
            m = 0;
        } else if (SameSign(slots_[1].data(), r0)) {
            s = 0;
            m = 1;
        }
        std::memcpy(slots_[s].data(), m ? r1 : r0, kRecordSize);
        index_[s] = m;
        index_[1 - s] = 1 - m;
        Fire(s + 1, 1);
        Fire(s + 3, 1);
    }
    // Set after the events, so a sink that calls count() still reads the previous value.
    count_ = count;
}

void MapSigns::SetMapSignsFromBody(const uint8_t* body, size_t length) {
    const int count = BodyCount(body, length);
    SetMapSigns(count ? body + 1 : nullptr, count);
}

void MapSigns::OnMapSignChangeFromBody(const uint8_t* body, size_t length, int mode) {
    const int count = BodyCount(body, length);
    OnMapSignChange(count ? body + 1 : nullptr, count, mode);
}

const uint8_t* MapSigns::GetMapSign(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].data() : nullptr;
}

int MapSigns::GetMapSignIndex(int slot) const { return slot >= 0 && slot < kSlots ? index_[slot] : -1; }
