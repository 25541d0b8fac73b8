#pragma once
// The game's side of the UI hook table: which game hook fills which slot.
// Loading a UI empties every slot, so the table is registered again after
// each load.
#include "ui/widget/ui_hooks.h"

struct UiHookRow {
    int slot;
    UiHookProc (*make)();
};

// The slots the game fills; slots of hooks still to come stay empty (and
// 11, 12 and 15 always do).
const UiHookRow* GameUiHookRows(int* count);

// Fills the hook table from the rows.
void RegisterUiHooks();
