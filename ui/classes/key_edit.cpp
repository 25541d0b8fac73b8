/*
 * A button that captures one key: once armed, the next accepted key or mouse button becomes
 * keyCode_ and its name the caption. Mouse releases and key 13 arm it when idle and bind when
 * armed; losing the focus disarms it without binding. Key and mouse codes go through BindKey and
 * its name table, while printable characters are stored directly by OnChar. The armed state also
 * drives the blink, the frame scheme and the caption drawn.
 */
#include "ui/classes/key_edit.h"

#include "core/text_util.h"
#include "display/include/display.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_value.h"

void KEYEDIT::ResetProperties() {
    // The base reset runs first so that the caption and text style set below are the ones that
    // stay.
    BUTTON::ResetProperties();
    keyMap_.clear();
    keyCode_ = -1;
    blinkTimer_ = 0;
    blinkOn_ = 1;
    blinkOnTime_ = 700;
    blinkOffTime_ = 400;
    caption_ = "null";
    textstyle_ = 5;
}

void KEYEDIT::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    BUTTON::LoadProperties(table, parent);
    const auto* list = dynamic_cast<const ScriptList*>(table.Get("keymap"));
    // Without a "keymap" list the present map is kept; with one, it is replaced entirely.
    if (!list) return;
    keyMap_.clear();
    for (int i = 0; i < list->GetCount(); ++i) {
        const auto* entry = dynamic_cast<const ScriptList*>(list->GetAt(i));
        // Malformed entries are skipped one by one, and for a repeated code the last name wins.
        if (!entry || entry->GetCount() < 2) continue;
        const auto* code = dynamic_cast<const ScriptNumber*>(entry->GetAt(0));
        const auto* name = dynamic_cast<const ScriptString*>(entry->GetAt(1));
        if (code && name) keyMap_[code->GetInt()] = name->GetString();
    }
}

void KEYEDIT::SetProperty(const PropValue& p) {
    if (p.id == 10) {
        keyCode_ = static_cast<int32_t>(p.value);
        return;
    }
    WIDGET::SetProperty(p);
}

void KEYEDIT::GetProperty(PropValue& p) {
    if (p.id == 10) {
        p.value = keyCode_;
        return;
    }
    WIDGET::GetProperty(p);
}

// A code without a name changes nothing and returns false, which lets OnKeyDown keep waiting for
// another key. The control's own map replaces the shared names as a whole; the two are not merged.
bool KEYEDIT::BindKey(int code) {
    const auto& names = keyMap_.empty() ? GetUiSettings().keyNames : keyMap_;
    const auto it = names.find(code);
    if (it == names.end()) return false;
    keyCode_ = code;
    caption_ = it->second;
    return true;
}

int KEYEDIT::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    switch (message) {
    case kMsgChar: return OnChar(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown: SetStateBits(kStatePressed, true); return 1;
    case kMsgLButtonUp:
        // The first release arms the control and the next one binds code 1. It disarms even if
        // that code has no name.
        if (Armed()) {
            BindKey(1);
            Arm(false);
        } else {
            Arm(true);
        }
        SetStateBits(kStatePressed, false);
        return 1;
    case kMsgRButtonUp:
        if (Armed()) {
            BindKey(2);
            Arm(false);
        } else {
            Arm(true);
        }
        return 1;
    case kMsgFocusLost:
        Arm(false);
        break;  // the focus bookkeeping of the base still runs
    default: break;
    }
    return BUTTON::HandleMessage(message, wparam, lparam);
}

int KEYEDIT::OnChar(int ch, int flags, int repeat) {
    // A nonzero result from the script handler consumes the character before it can be bound.
    if (HasEvent(kOnChar) && FireEvent(kOnChar, UiEventArgs::Of(ch, flags, repeat & 0xFF)) != 0) return 1;
    if (!Armed()) return 1;
    // The text helpers take a string, so the character is wrapped in a terminated one.
    const char text[2] = {static_cast<char>(ch), 0};
    if (!IsInDbcsChar(text, 0) && IsPrintableChar(text[0])) {
        caption_ = text;
        // Stores the character code itself, without consulting the key names.
        keyCode_ = ch;
        Arm(false);
    }
    return 1;
}

int KEYEDIT::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    // Key 13 has two roles: it starts the capture when idle and is itself the captured key when
    // armed.
    if (key == 13) {
        if (Armed()) {
            BindKey(13);
            Arm(false);
        } else {
            Arm(true);
        }
    } else if (key == 27) {
        // Key 27 is bound whether or not the control is armed.
        BindKey(27);
        Arm(false);
    } else if (Armed() && BindKey(key)) {
        Arm(false);
    }
    return 1;
}

void KEYEDIT::Update(double seconds) {
    if (Armed()) {
        blinkTimer_ += static_cast<int32_t>(seconds * 1000);
        // The phase flips only once the timer exceeds its limit: with the defaults, 700 ms on and
        // 400 ms off. The timer stands still while disarmed.
        if ((blinkOn_ == 1 && blinkTimer_ > blinkOnTime_) || (blinkOn_ == 0 && blinkTimer_ > blinkOffTime_)) {
            blinkTimer_ = 0;
            blinkOn_ ^= 1;
        }
    }
    BUTTON::Update(seconds);
}

// Scheme 0 holds every row on frame 0 while waiting, and scheme 1 holds frame 1 when idle;
// BeforeFrameAdvance picks between them by index, so their order matters.
void KEYEDIT::ResetFrameSchemes() {
    FrameScheme waiting, idle;
    for (int row = 0; row < 4; ++row) {
        waiting.first[row] = waiting.last[row] = 0;
        idle.first[row] = idle.last[row] = 1;
    }
    frameSchemes_ = {waiting, idle};
    curScheme_ = 1;
}

void KEYEDIT::BeforeFrameAdvance() { SetFrameScheme(Armed() ? 0 : 1); }

void KEYEDIT::DrawCaption() {
    // In the off phase the base draws the caption, so while armed the dash alternates with it.
    if (!(Armed() && IsEnabled() && blinkOn_ == 1)) {
        BUTTON::DrawCaption();
        return;
    }
    IDisplay* d = Display();
    if (!d) return;
    Rect r = GetCaptionRect();
    const UiPoint offset = GetCaptionOffset(VisualRow());
    r.x += offset.x;
    r.y += offset.y;
    // Hover and focus each count only if their own drawflag_ bit is set.
    const bool focusColour = ((drawflag_ & 0x4000) && IsHot()) || ((drawflag_ & 0x2000) && IsFocused());
    d->DrawTextBox(r.x, r.y, r.w, r.h, "-", textsize_, rowspace_, ApplyRenderFactor(focusColour ? colors_[2] : colors_[1]),
                   static_cast<unsigned>(textstyle_));
}
