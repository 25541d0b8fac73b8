#pragma once
// What the list and the tree share: drag and drop of single items the game
// describes through the item hooks, and sizing the widget to its content.
#include "ui/widget/ui_hooks.h"
#include "ui/widget/widget.h"

// The drag record of item `index` of `source` from the game's answer `q`,
// covering `rect` on screen.
DragInfo MakeItemDragInfo(WIDGET& source, int index, const UiItemQueryRecord& q, const Rect& rect);

// Offers the dragged item to item `target` of `host`, placed centred on the
// mouse. False when there is no drag or the item would drop on itself and the
// settings forbid that.
bool OfferItemDrop(WIDGET& host, int target);

// Grows or shrinks the widget (as its size styles allow, never below its
// minimum height) so its client area holds content of the given size.
void FitClientToContent(WIDGET& w, int contentW, int contentH);
