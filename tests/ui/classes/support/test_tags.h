#pragma once
// A tag-parsing hook for tests, built from the game's tag forms: emoticon
// codes, links, colours, fonts, numbered pictures, style bits and item links.
// The game-API layer supplies the real one.
#include "ui/widget/ui_hooks.h"

namespace uitest {

// Fills record from its text; returns 1 when a tag matched. The emoticon
// codes here are "/:)" (0) and "/:(" (1); with option bit 0 also "/:D" (100).
int ParseTestTag(TagRecord* record);
// Installs ParseTestTag as the tag-parsing hook.
void InstallTestTagHook();

}  // namespace uitest
