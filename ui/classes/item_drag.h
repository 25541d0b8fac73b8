#pragma once
// Drag and drop of single items, shared by the controls whose items the game
// describes through the item hooks (lists and trees).
#include "ui/widget/ui_hooks.h"
#include "ui/widget/widget.h"

// The drag record of item `index` of `source` from the game's answer `q`,
// covering `rect` on screen.
DragInfo MakeItemDragInfo(WIDGET& source, int index, const UiItemQueryRecord& q, const Rect& rect);

// Offers the dragged item to item `target` of `host`, placed centred on the
// mouse. False when there is no drag or the item would drop on itself and the
// settings forbid that.
bool OfferItemDrop(WIDGET& host, int target);
