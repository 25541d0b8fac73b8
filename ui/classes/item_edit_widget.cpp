/*
 * Handles the caret, anchor, selection and clipboard behaviour common to the rich edits, leaving
 * the item store and deletion to the derived class. Positions are item indexes and may be stale
 * between calls, so code that reads items through them clamps first.
 */
#include "ui/classes/item_edit_widget.h"

#include <algorithm>

#include "ui/classes/edit.h"

void ItemEditWidget::SetProperty(const PropValue& p) {
    switch (p.id) {
    case 50:
        // Only the lower bound is enforced here; the item count is applied later by
        // ClampPositions.
        anchor_ = std::max(0, static_cast<int>(p.value));
        state_ |= kStateDirty;
        return;
    case 51:
        caret_ = std::max(0, static_cast<int>(p.value));
        state_ |= kStateDirty;
        return;
    case 95: maxChar_ = static_cast<int32_t>(p.value); return;
    default: WIDGET::SetProperty(p); return;
    }
}

void ItemEditWidget::GetProperty(PropValue& p) {
    switch (p.id) {
    case 50: p.value = anchor_; return;
    case 51: p.value = caret_; return;
    case 95: p.value = maxChar_; return;
    default: WIDGET::GetProperty(p); return;
    }
}

int ItemEditWidget::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    switch (message) {
    case kMsgLDoubleClick:
        anchor_ = 0;
        caret_ = ItemCount();
        FireEvent(kOnDBClick);
        return 1;
    case kMsgFocusLost:
        // Collapses the selection onto the caret, then breaks so that the base still handles the
        // focus loss.
        if (!(extendstyle_ & kEditKeepSelection)) anchor_ = caret_;
        break;
    default: break;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

void ItemEditWidget::Update(double seconds) {
    blink_.Step(seconds, IsFocused() || (extendstyle_ & kEditBlinkAlways));
    Refresh();
    WIDGET::Update(seconds);
}

void ItemEditWidget::Copy() {
    if ((extendstyle_ & kEditNoCopy) || !HasSelection()) return;
    ClampPositions();
    edittext::GetClipboard().Set(edittext::ItemsText(Items(), std::min(anchor_, caret_), std::max(anchor_, caret_)));
}

void ItemEditWidget::Cut() {
    // Copying comes before the editable check, so a read-only edit still copies on a cut.
    Copy();
    if (!Editable()) return;
    DeleteSelection();
    state_ |= kStateDirty;
}

// Modes 0 and 2 move only the caret and leave the anchor where it was.
void ItemEditWidget::PlaceInsert(int mode) {
    if (mode == 1)
        DeleteSelection();
    else if (mode == 0)
        caret_ = 0;
    else if (mode == 2)
        caret_ = ItemCount();
}
