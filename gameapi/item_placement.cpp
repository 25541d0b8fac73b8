/*
 * Keeps a list of placement callbacks by target container and offers a dropped item to them in the
 * order of adding. The first whose place function returns true ends the search; refreshing is a
 * separate call for the caller to make.
 */
#include "gameapi/item_placement.h"

#include <vector>

#include "core/log.h"

namespace {
struct Entry {
    int container;
    ItemPlacement placement;
};
// Built on first use, so adding does not depend on the order in which globals are constructed.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

void AddItemPlacement(int targetContainer, const ItemPlacement& placement) {
    // Refused here so that Accepting can call place untested.
    if (!placement.place) {
        LogError("AddItemPlacement(%d): no place function", targetContainer);
        return;
    }
    Entries().push_back({targetContainer, placement});
}

namespace {
// The first placement of the container that takes the item (null: none).
const Entry* Accepting(int targetContainer, int itemId, int fromContainer, int fromSlot, int targetSlot) {
    // Tells a container without modules, which is logged, from one whose modules all refused.
    bool owned = false;
    for (const Entry& e : Entries()) {
        if (e.container != targetContainer) continue;
        owned = true;
        if (e.placement.place(itemId, fromContainer, fromSlot, targetSlot)) return &e;
    }
    // LogError writes each distinct text once.
    if (!owned) LogError("ItemPlacement(%d) not available", targetContainer);
    return nullptr;
}
}  // namespace

bool CheckItemPlacement(int targetContainer, int itemId, int fromContainer, int fromSlot, int targetSlot) {
    // Asking runs the place functions themselves, with whatever effects they have.
    return Accepting(targetContainer, itemId, fromContainer, fromSlot, targetSlot) != nullptr;
}

bool HasItemPlacement(int targetContainer) {
    for (const Entry& e : Entries())
        if (e.container == targetContainer) return true;
    return false;
}

void RefreshItemPlacements(int targetContainer) {
    for (const Entry& e : Entries())
        if (e.container == targetContainer && e.placement.refresh) e.placement.refresh();
}

void ClearItemPlacements() { Entries().clear(); }
