#pragma once
// What the soul dialogs (the seven soul parts, the ring soul, the Taiji
// forge) share: emptying a dialog container, the player's count of a
// material, the NPC visit they mark, and their record tables.
#include <cstdint>
#include <memory>

class CResTable;

namespace soulsvc {

// Empties every slot of a container.
void EmptyAll(int container);
// What the player carries of an item id in its bag (0 for id 0).
int64_t Owned(int32_t itemId);
// The main player's action (forced) and the NPC interaction {npc 0, state, 0}.
void SetVisit(int npcState, int action);

}  // namespace soulsvc
