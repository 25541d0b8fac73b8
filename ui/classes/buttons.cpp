#include "ui/classes/buttons.h"

#include "ui/script/script_value.h"
#include "ui/widget/ui_root.h"

// ---- BUTTON ------------------------------------------------------------------------

void BUTTON::ResetFrameSchemes() {
    FrameScheme scheme;
    for (int row = 0; row < 4; ++row) scheme.first[row] = scheme.last[row] = row;
    frameSchemes_.assign(1, scheme);
    curScheme_ = 0;
}

void BUTTON::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    if (table.Get("defaultok")) commandId_ = kNotifyOk;
    if (table.Get("defaultcancel")) commandId_ = kNotifyCancel;
    double threshold = 0;
    if (table.GetNumberOf("threshold", threshold)) repeatThreshold_ = threshold;
}

void BUTTON::ResetProperties() {
    WIDGET::ResetProperties();
    extendstyle_ = kButtonClickOnRelease;
    SetCursorName("Click");
    commandId_ = kNotifyButton;
    holdTime_ = 0;
    repeatThreshold_ = static_cast<double>(0.4f);
}

int BUTTON::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // The platform makes the second of two quick presses at one place a
    // double click. On a button that took the first press and stayed shown
    // since, it is one intent: the base gives it to the double click
    // (OnDBClick, or the item's), so a buy or a toggle acts once. A button
    // that did not take the first press (another widget did, or it or a
    // parent was hidden and shown again since, as a box's 取消 that the
    // first click's answer brought up again) is new under the pointer: the
    // second press is the player's first on it. A stepping button (a spin or
    // scroll arrow, which repeats while held) steps on every press.
    if (message == kMsgLDoubleClick) {
        UiRoot* root = GetUiRoot();
        if (!root || root->GetLastPress() != this || (extendstyle_ & kButtonAutoRepeat))
            return HandleMessage(kMsgLButtonDown, wparam, lparam);
    }
    if (message == kMsgLButtonDown) {
        SetStateBits(kStatePressed, true);
        if (ClicksOnRelease())
            FireEvent(kOnLBtnDown);
        else
            Click();
        return 1;
    }
    if (message == kMsgLButtonUp) {
        // A release that did not follow a press does nothing.
        if (!(state_ & kStatePressed)) return 1;
        SetStateBits(kStatePressed, false);
        if (ClicksOnRelease()) Click();
        return 1;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

int BUTTON::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    const bool steps = key == 0x21 || key == 0x22 || (key >= 0x25 && key <= 0x28);
    if (steps)
        if (WIDGET* buddy = GetRelation(kRelBuddy)) return buddy->OnKeyDown(key, flags, repeat);
    return WIDGET::OnKeyDown(key, flags, repeat);
}

void BUTTON::Update(double seconds) {
    if (extendstyle_ & kButtonAutoRepeat) {
        if (state_ & kStatePressed) {
            holdTime_ += seconds;
            if (holdTime_ > repeatThreshold_) Click();
        } else {
            holdTime_ = 0;
        }
    }
    WIDGET::Update(seconds);
}

int BUTTON::Draw() {
    const int r = WIDGET::Draw();
    DrawCaption();
    return r;
}

int BUTTON::Click() {
    UiSoundRecord sound;
    sound.soundId = SoundId(0);
    CallUiHook(kHookSound, &sound, this);
    auto keep = RefPtr<WIDGET>::Share(this);  // the handler may remove this button from the tree
    FireEvent(kOnClick);
    if (WIDGET* parent = GetParent()) return parent->Notify(commandId_, 0, reinterpret_cast<intptr_t>(this));
    return 0;
}

// ---- SPIN --------------------------------------------------------------------------

void SPIN::ResetProperties() {
    BUTTON::ResetProperties();
    extendstyle_ = kButtonAutoRepeat;
    commandId_ = kNotifyStep;
}

int SPIN::Click() {
    auto keep = RefPtr<WIDGET>::Share(this);
    FireEvent(kOnClick);
    if (WIDGET* buddy = GetRelation(kRelBuddy))
        return buddy->Notify(commandId_, static_cast<intptr_t>(style_), reinterpret_cast<intptr_t>(this));
    return 0;
}

// ---- CHECK -------------------------------------------------------------------------

void CHECK::ResetFrameSchemes() {
    FrameScheme unchecked, checked;
    for (int row = 0; row < 4; ++row) {
        unchecked.first[row] = unchecked.last[row] = 0;
        checked.first[row] = checked.last[row] = 1;
    }
    frameSchemes_.assign({unchecked, checked});
    curScheme_ = 0;
}

void CHECK::ResetProperties() {
    BUTTON::ResetProperties();
    commandId_ = kNotifyCheck;
}

int CHECK::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    if (message == kMsgLButtonDown && ClicksOnRelease()) {
        SetStateBits(kStatePressed, true);
        return 1;
    }
    return BUTTON::HandleMessage(message, wparam, lparam);
}

void CHECK::BeforeFrameAdvance() { SetFrameScheme(IsChecked() ? 1 : 0); }

int CHECK::Click() {
    auto keep = RefPtr<WIDGET>::Share(this);
    if (extendstyle_ & kButtonRadio)
        CheckInGroup();
    else
        SetChecked(!IsChecked());
    commandId_ = kNotifyCheck;
    return BUTTON::Click();
}
