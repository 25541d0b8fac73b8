#pragma once
// Feature dialogs that take an item dropped on their own slots: the flying
// equipment (container 30), pet arousal (42), upgrade material (17),
// replenish gems (21), the wardrobe and the soul-part slots. Each module adds
// its placement for its target container at start; a drop is offered to the
// placements of that container in the order they were added, and the first
// that takes the item ends it. With none the drop is not taken (logged once
// per container).
#include <cstdint>

struct ItemPlacement {
    // Takes the item at (fromContainer, fromSlot) into targetSlot; false
    // refuses it (the module says why).
    bool (*place)(int itemId, int fromContainer, int fromSlot, int targetSlot) = nullptr;
    // Redraws the module's dialog after its slots changed.
    void (*refresh)() = nullptr;
};

void AddItemPlacement(int targetContainer, const ItemPlacement& placement);
// Whether a module accepts the item, without refreshing: the caller puts it
// and then refreshes (the drop rules stage the item themselves).
bool CheckItemPlacement(int targetContainer, int itemId, int fromContainer, int fromSlot, int targetSlot);
bool HasItemPlacement(int targetContainer);
// Refreshes every module placed on that container.
void RefreshItemPlacements(int targetContainer);
void ClearItemPlacements();  // tests
