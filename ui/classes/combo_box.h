#pragma once
// COMBOBOX: pairs two of its children, a CHECK button that opens and closes
// the choice and a drop-down part (a child with "style" 0x100, shown on top),
// and keeps the drop-down's visibility equal to the button's checked state in
// both directions. Filling the drop-down and taking the choice is script work.
#include "ui/widget/widget.h"

class COMBOBOX : public WIDGET {
public:
    COMBOBOX() { SetKind(kKindComboBox); }
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    void ResetProperties() override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    void OnLoadDone() override;

    WIDGET* Toggle() const { return toggle_; }
    WIDGET* DropDown() const { return dropDown_; }

private:
    // Children of this widget; cleared when they leave it.
    WIDGET* toggle_ = nullptr;
    WIDGET* dropDown_ = nullptr;
};
