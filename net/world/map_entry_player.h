#pragma once
// The main player's worn look: the current equipment set's items on their
// avatar layers, with the wardrobe's overrides and the suit looks on top.
void RefreshPlayerLook();
