#pragma once
// What the two rich edits (one line and multi-line) share as widgets: the
// caret, anchor and length properties, the selection colours and blink, and
// copying and cutting the selected items. Each edit keeps its own item store,
// typing rules and drawing.
#include <string>
#include <vector>

#include "ui/classes/edit_text.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/widget.h"

class ItemEditWidget : public WIDGET, public edittext::TextEditOps {
public:
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    // A double click selects everything; losing the focus drops the selection
    // unless the edit keeps it.
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    bool WantsInputMethod() const override { return IsEnabled(); }
    bool IsTextInput() const override { return IsEnabled(); }
    void Copy() override;
    void Cut() override;
    // Steps the caret blink and refreshes the items before the children update.
    void Update(double seconds) override;

    virtual const std::vector<RichTextItem>& Items() const = 0;
    virtual bool DeleteSelection() = 0;
    virtual void Refresh() = 0;

    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    int MaxChar() const { return maxChar_; }
    int BlinkPhase() const { return blink_.phase; }

    int32_t maxChar_ = 255, anchor_ = 0, caret_ = 0;
    uint32_t selColor_ = 0x800000FFu, grayColor_ = 0xFF808080u;
    edittext::Blink blink_;

protected:
    ~ItemEditWidget() override = default;
    bool Editable() const { return style_ & kStyleEditable; }
    bool HasSelection() const { return anchor_ != caret_; }
    int ItemCount() const { return static_cast<int>(Items().size()); }
    // Keeps the caret and anchor (and whatever follows them) inside the items.
    virtual void ClampPositions() = 0;
    // Where an inserted text goes: mode 1 replaces the selection, 0 the start,
    // 2 the end, any other the caret.
    void PlaceInsert(int mode);
};
