/*
 * Ties a check child to a drop-down child, so that a change of either is carried to the other.
 * AddChild picks the pair out, RemoveChild and ResetProperties forget it, and Notify does the
 * carrying.
 */
#include "ui/classes/combo_box.h"

void COMBOBOX::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    // The base may not have taken the child, so its parent is checked before a raw pointer is
    // kept.
    if (!child || child->GetParent() != this) return;
    if (child->GetStyle() & kStyleTopWidget)
        dropDown_ = child;
    else if (child->GetKind() == kKindCheck)
        toggle_ = child;
}

void COMBOBOX::RemoveChild(WIDGET* child) {
    if (child && child == dropDown_) dropDown_ = nullptr;
    if (child && child == toggle_) toggle_ = nullptr;
    WIDGET::RemoveChild(child);
}

void COMBOBOX::ResetProperties() {
    WIDGET::ResetProperties();
    toggle_ = dropDown_ = nullptr;
}

int COMBOBOX::Notify(int code, intptr_t a, intptr_t b) {
    auto* sender = reinterpret_cast<WIDGET*>(b);
    if (code == 9) {
        if (sender && sender == toggle_ && dropDown_) {
            RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
            dropDown_->Show(toggle_->IsChecked());
        }
        return 1;
    }
    if (code == 11) {
        // A toggle already unchecked is left alone, so a hide that began at the toggle ends here.
        if (sender && sender == dropDown_ && !dropDown_->HasVisibleStyle() && toggle_ && toggle_->IsChecked()) {
            RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
            toggle_->SetChecked(false);
        }
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

void COMBOBOX::OnLoadDone() {
    if (toggle_ && dropDown_) dropDown_->SetRelation(kRelBuddy, 0, toggle_->GetPath(), toggle_);
    WIDGET::OnLoadDone();
}
