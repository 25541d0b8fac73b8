/*
 * Defines how screens, dialogs and message boxes answer input and what they reset when set up or
 * torn down. The message, notify and property handlers deal with their own codes and pass the rest
 * to the base class. SCREEN also keeps the shared UiRoot in step, with its cursor, focus and other
 * widget slots. MESSAGEBOX reports its result to the widget that Setup stored as buddy, with the
 * id and tag given there.
 */
#include "ui/widget/screen_widgets.h"

#include "ui/script/script_number.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_root.h"

// ---- SCREEN ----------------------------------------------------------------------

void SCREEN::LoadEvents(const ScriptTable& table) { LoadAllEvents(*this, table); }

int SCREEN::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // Relies on the numeric order of the message ids: the whole range ends here with 0 and does
    // not reach WIDGET.
    if (message >= kMsgLButtonDown && message <= kMsgRButtonUp) return 0;
    if (message == kMsgTooltip) {
        // The cursor follows what the game has under the mouse in the world.
        UiCursorNameRecord r;
        CallUiHook(kHookWorldCursor, &r, this);
        // Ends the name inside the buffer whatever the hook wrote, so the copy below cannot run
        // past it.
        r.name[sizeof r.name - 1] = 0;
        std::string name = r.name;
        // An empty or unchanged name keeps the present cursor, so SelectCursor runs only on a
        // change.
        if (!name.empty() && name != GetCursorName()) {
            SetCursorName(name);
            if (UiRoot* root = GetUiRoot()) root->SelectCursor(name);
        }
        return 1;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

int SCREEN::OnKeyDown(int key, int flags, int repeat) {
    // The script event goes first, and a nonzero result stops both the Tab handling and the base.
    // Only the low 8 bits of repeat are passed, so 0x101 arrives as 1.
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    if (key == 9) {
        WIDGET* next = NextTabChild();
        UiRoot* root = GetUiRoot();
        if (next && next->HasVisibleStyle() && root) root->SetFocus(next);
        // Tab counts as handled even when no child could take the focus.
        return 1;
    }
    return WIDGET::OnKeyDown(key, flags, repeat);
}

void SCREEN::OnInitDone() {
    // A screen never comes back with a stale message box or tip.
    UiRoot* root = GetUiRoot();
    for (int id : {kRelMsgBox, kRelTip, kRelInfo}) {
        if (WIDGET* w = GetRelation(id)) w->Show(false);
        if (root)
            if (WIDGET* w = root->GetRelation(id)) w->Show(false);
    }
    WIDGET::OnInitDone();
}

void SCREEN::OnDenitDone() {
    if (UiRoot* root = GetUiRoot()) {
        // The slots are cleared whether or not they point into this screen, and before the base
        // finishes its own teardown.
        root->SetTopWidget(nullptr);
        root->SetFocus(nullptr);
        root->SetMouseWidget(nullptr);
        root->SetCapture(nullptr);
        root->SetMoveTarget(nullptr);
        root->SetResizeTarget(nullptr);
        root->SetInputTarget(nullptr);
    }
    WIDGET::OnDenitDone();
}

// ---- DIALOG ------------------------------------------------------------------------

void DIALOG::ResetProperties() {
    WIDGET::ResetProperties();
    edgecheck_ = 5;
}

int DIALOG::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 6 || code == 7) {
        // Code 6 closes with true, code 7 with false.
        Close(code == 6);
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

int DIALOG::Draw() {
    int r = WIDGET::Draw();
    // Drawn after the base so that the caption lies on top of it.
    DrawCaption();
    return r;
}

int SYSDIALOG::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    if (message == kMsgLButtonUp) {
        // Holds a reference until the return, since a handler run by FireOk may release this
        // widget.
        RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
        if (IsPressed()) SetStateBits(kStatePressed, false);
        // Sign extension keeps points left of or above the origin negative: 0xFFFB becomes -5.
        int x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
        // Without style bit 0x80, or when released in the move area, the click is used up but
        // fires nothing.
        if ((GetStyle() & 0x80) && !InMoveArea(x, y)) FireOk();
        return 1;
    }
    if (message == kMsgRButtonDown) {
        FireCancel();
        return 1;
    }
    return DIALOG::HandleMessage(message, wparam, lparam);
}

// ---- MESSAGEBOX ----------------------------------------------------------------------

void MESSAGEBOX::SetProperty(const PropValue& p) {
    if (p.id == 75) {
        messageId_ = TruncToInt32(p.value);
        return;
    }
    if (p.id == 76) {
        messageText_ = p.text;
        return;
    }
    DIALOG::SetProperty(p);
}

void MESSAGEBOX::GetProperty(PropValue& p) {
    if (p.id == 75) {
        p.value = messageId_;
        return;
    }
    if (p.id == 76) {
        p.text = messageText_;
        return;
    }
    DIALOG::GetProperty(p);
}

void MESSAGEBOX::ResetProperties() {
    // The base goes first, as its defaults would otherwise overwrite the values set below.
    DIALOG::ResetProperties();
    SetStyleBits(kStyleMoveX | kStyleMoveY, true);
    aligntype_ = 18;
    alignstyle_ = 0x300;
    messageId_ = 0;
    messageText_.clear();
    messageTag_ = 0;
}

void MESSAGEBOX::FireOk() {
    // The buddy gets the event with id and tag, so one box can serve several questions; without a
    // buddy the dialog's own handling applies.
    WIDGET* sender = GetRelation(kRelBuddy);
    if (sender)
        sender->FireEvent(kOnMsgBoxOk, UiEventArgs::Of(messageId_, messageTag_));
    else
        DIALOG::FireOk();
}

void MESSAGEBOX::FireCancel() {
    WIDGET* sender = GetRelation(kRelBuddy);
    if (sender)
        sender->FireEvent(kOnMsgBoxCancel, UiEventArgs::Of(messageId_, messageTag_));
    else
        DIALOG::FireCancel();
}

int MESSAGEBOX::Setup(int mode, const char* text, const char* title, int id, WIDGET* sender, int tag) {
    // Mode 2 only updates a box that is visible with the same id; otherwise nothing is changed.
    if (mode == 2 && (id != messageId_ || !HasVisibleStyle())) return 0;
    SetRelation(kRelBuddy, 0, "", sender);
    SetText(title ? title : "");
    messageText_ = text ? text : "";
    messageId_ = id;
    messageTag_ = tag;
    // Mode 0 hides the box, though the new texts, id and buddy are already stored. Other modes
    // leave visibility alone and return the tag.
    if (mode == 1 || mode == 0) {
        Show(mode == 1);
        return 1;
    }
    return tag;
}

void RegisterScreenWidgets(std::map<std::string, WidgetCreator>& registry) {
    registry["SCREEN"] = [] { return new SCREEN; };
    registry["DIALOG"] = [] { return new DIALOG; };
    registry["SYSDIALOG"] = [] { return new SYSDIALOG; };
    registry["MESSAGEBOX"] = [] { return new MESSAGEBOX; };
}
