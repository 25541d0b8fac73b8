#pragma once
// The NPC interaction the player is in: which panel is open (state 0 none,
// 1 dialogue, 6 transport, 7 stall, 8 jade consignment, 9 ...), with which
// NPC, and the panel's parameter. Plain data: the server messages that open
// and close panels write it, the game events and hooks read it.
#include <cstdint>

struct NpcInteract {
    int32_t state = 0;
    int32_t npcId = 0;
    int32_t param = 0;
};

// Ends the interaction without telling the UI (the panel's parameter stays).
inline void ClearNpcInteract(NpcInteract& n) {
    n.state = 0;
    n.npcId = 0;
}

// The compose kinds 0..4 pass; anything else is -1.
inline int32_t CheckComposeKind(int32_t kind) { return kind >= 0 && kind <= 4 ? kind : -1; }
