#pragma once
// The game's chat link tag as the UI's tag hook reads it: "/L" up to ';'.
// Chat tests and fuzz targets install it so links are parsed as in the game.

#include <cstdint>
#include <cstring>

#include "ui/widget/ui_hooks.h"

inline int GameLinkTagHook(void* r, WIDGET*) {
    auto* rec = static_cast<TagRecord*>(r);
    if (std::strncmp(rec->text, "/L", 2) != 0) return 0;
    const char* end = std::strchr(rec->text, ';');
    if (!end) return 0;
    rec->length = static_cast<int32_t>(end - rec->text + 1);
    rec->kind = 8;
    rec->value = 0;
    rec->text[rec->length] = 0;
    return 1;
}
