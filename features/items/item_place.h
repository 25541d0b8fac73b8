#pragma once
// An item remembered by its place and id, never by pointer: the place may
// hold another item (or none) by the time the player answers, and then the
// remembered item counts as gone.
#include <cstdint>

class CItem;

struct ItemPlaceRef {
    int32_t container = -1, slot = -1, itemId = 0;
    bool IsSet() const { return container >= 0; }
    // The item lying at the place, when it is still the remembered one.
    CItem* Resolve() const;
    // The 6-byte wire reference {container code, slot, item id}.
    void Wire(uint8_t out[6]) const;
    // The same as an 8-byte position record with count 1.
    void Record(uint8_t out[8]) const;
    // The place and the id of what lies there now (nothing there: unset).
    static ItemPlaceRef At(int container, int slot);
};
