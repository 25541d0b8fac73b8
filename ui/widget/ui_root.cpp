// The UI root: screens, cursors, the widget pointers it holds, drag and drop,
// the per-frame update and the message-box and console services.
#include "ui/widget/ui_root.h"

#include <algorithm>

#include "core/log.h"
#include "display/include/display.h"
#include "gfx/frame_clock.h"
#include "platform/winmsg.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_value.h"
#include "ui/widget/menu_console.h"
#include "ui/widget/screen_widgets.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"

namespace {
UiRoot* g_root = nullptr;

void PrintOnConsole(const char* text) {
    if (g_root) g_root->ConsolePrint(text);
}
}  // namespace

UiRoot* GetUiRoot() { return g_root; }
// The console printer follows the root: clearing the root also takes the printer out, so later
// console text is not sent to a root that is gone.
void SetUiRoot(UiRoot* root) {
    g_root = root;
    SetUiConsolePrinter(root ? PrintOnConsole : nullptr);
}

UiRoot::UiRoot() {
    SetKind(kKindRoot);
    // These start at the root itself, not at null. ForgetDestroyed ignores the root, so it never
    // clears them for it.
    focus_ = mouseWidget_ = lastMouseWidget_ = this;
}

UiRoot::~UiRoot() {
    ReleaseCursors();
    // The current screen must be taken down while screens_ still holds its reference; its closing
    // walk needs living widgets.
    SetCurrentScreen(nullptr);
    ReleaseScreens();
    screenScripts_.clear();
}

void UiRoot::ReleaseCursors() {
    // currentCursor_ only points into cursors_ and holds no reference, so it has to go before the
    // cursors do.
    currentCursor_ = nullptr;
    for (AnimatedPicture* c : cursors_) c->Release();
    cursors_.clear();
}

void UiRoot::ReleaseScreens() {
    std::vector<WIDGET*> screens;
    // The list is emptied before the first Release, so code that runs while a screen is destroyed
    // finds no half-released entries in it.
    screens.swap(screens_);
    for (WIDGET* s : screens) s->Release();
}

void UiRoot::ResetProperties() {
    WIDGET::ResetProperties();
    uiTime_ = hoverTime_ = 0;
    auto& names = UiEventNames();
    // Drops the names that "AllScript" added. LoadProperties only appends, so loading twice
    // without this reset would list them twice.
    names.assign(kBuiltinEventNames, kBuiltinEventNames + kBuiltinEventCount);
    BumpUiTreeGeneration();
    ReleaseCursors();
    SetCurrentScreen(nullptr);
    ReleaseScreens();
    screenScripts_.clear();
}

void UiRoot::SetScriptHost(ScriptHost* host) {
    // Handlers found in the old host mean nothing in another one, so they are forgotten before the
    // switch. Setting the same host again keeps them but still registers the functions.
    if (host != host_) ForgetUiHandlers();
    host_ = host;
    if (host_) RegisterWinFunctions(*host_);
}

// ---- properties --------------------------------------------------------------------

void UiRoot::LoadProperties(const ScriptTable& t, WIDGET* parent) {
    WIDGET::LoadProperties(t, parent);
    // Gives null for a missing key and for one of another type, so a malformed section is passed
    // over like an absent one.
    auto list = [&t](const char* key) -> const ScriptList* {
        const ScriptValue* v = t.Get(key);
        return v && v->GetType() == ScriptHost::kTypeList ? static_cast<const ScriptList*>(v) : nullptr;
    };
    if (const ScriptList* l = list("AllScript"))
        for (int i = 0; i < l->GetCount(); ++i) {
            std::string name;
            if (ScriptValueToString(l->GetAt(i), name)) UiEventNames().push_back(name);
        }
    BumpUiTreeGeneration();
    if (const ScriptList* l = list("AllScreen"))
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptValue* item = l->GetAt(i);
            if (!item || item->GetType() != ScriptHost::kTypeTable) continue;
            const auto* e = static_cast<const ScriptTable*>(item);
            const ScriptValue* id = e->Get("id");
            const ScriptValue* path = e->Get("path");
            if (!id || id->GetType() != ScriptHost::kTypeString || !path || path->GetType() != ScriptHost::kTypeList)
                continue;
            const auto* paths = static_cast<const ScriptList*>(path);
            std::vector<std::string> files(static_cast<size_t>(std::min(paths->GetCount(), 512)));
            paths->GetStrings(files.data(), static_cast<int>(files.size()));
            // Only the script paths are kept, at most 512 for one screen; the screen itself is
            // built when SwitchScreen first needs it. A later entry with the same id replaces the
            // earlier one.
            screenScripts_[static_cast<const ScriptString*>(id)->GetString()] = std::move(files);
        }
    if (const ScriptList* l = list("AllCursor"))
        for (int i = 0; i < l->GetCount(); ++i) {
            const ScriptValue* item = l->GetAt(i);
            if (!item || item->GetType() != ScriptHost::kTypeTable) continue;
            const auto* e = static_cast<const ScriptTable*>(item);
            if (!e->Get("name")) continue;
            // The creation reference belongs to cursors_ and is given back in ReleaseCursors.
            // Without a "step" number the cursor keeps its default cycle length.
            auto* c = new AnimatedPicture(e->GetStringOf("name"), e->GetStringOf("path"));
            double step = 0;
            if (e->GetNumberOf("step", step)) c->step_ = static_cast<float>(step);
            if (const ScriptValue* hs = e->Get("hotspot"); hs && hs->GetType() == ScriptHost::kTypeList)
                static_cast<const ScriptList*>(hs)->GetIntPair(c->hotspotX_, c->hotspotY_);
            c->holdFrame_ = e->GetIntOf("holdframe");
            c->rightFrame_ = e->GetIntOf("rightframe");
            cursors_.push_back(c);
            // The first cursor listed is the one shown until SelectCursor or RestoreCursor picks
            // another.
            if (!currentCursor_) currentCursor_ = c;
        }
}

void UiRoot::WriteAsText(FILE* file) {
    if (!file) return;
    std::fprintf(file, "%s=\n{\n", GetName().c_str());
    WriteScriptText(file);
    if (!children_.empty()) {
        std::fprintf(file, "\nchildren=\n{\n");
        // Screens are left out, even the current one, which is a child of the root while it is
        // shown.
        for (WIDGET* c : children_)
            if (c->GetKind() != kKindScreen) c->WriteAsText(file);
        std::fprintf(file, "};\n\n\n");
    }
    std::fprintf(file, "};\n\n\n");
}

// ---- screens -----------------------------------------------------------------------

void UiRoot::AddRootChild(WIDGET* widget) {
    if (!widget) return;
    // A screen is only kept in the list, with a reference of its own. It joins the tree, and gets
    // its load-complete walk, when SetCurrentScreen shows it.
    if (widget->GetKind() == kKindScreen) {
        widget->AddRef();
        screens_.push_back(widget);
        return;
    }
    AddChild(widget);
    widget->LoadCompleteWalk();
}

// Closes the old screen before the new one enters the tree. Passing the current screen again
// closes and reopens it; null leaves no screen.
void UiRoot::SetCurrentScreen(WIDGET* screen) {
    // Both references guard against the closing walk and RemoveChild dropping the last one while
    // the pointers are still used below.
    RefPtr<WIDGET> keepNew = RefPtr<WIDGET>::Share(screen);
    if (currentScreen_) {
        RefPtr<WIDGET> old = RefPtr<WIDGET>::Share(currentScreen_);
        currentScreen_->DenitWalk();
        RemoveChild(old.get());
        // Handlers in the closing walk can change the current screen, so the pointer is cleared
        // only if it still names the old one.
        if (currentScreen_ == old.get()) currentScreen_ = nullptr;
    }
    currentScreen_ = screen;
    lastPress_ = nullptr;
    if (!screen) return;
    AddChild(screen);
    // The load-complete walk is skipped once the screen has its events on, but the init walk runs
    // at every showing.
    if (!(screen->GetState() & kStateEventsOn)) screen->LoadCompleteWalk();
    screen->InitWalk();
}

// A screen built earlier is shown again as it was left; only an unknown name goes to the scripts.
// If that fails, the old screen is closed all the same and none is current.
void UiRoot::SwitchScreen(const std::string& name) {
    for (WIDGET* s : screens_)
        if (s->GetName() == name) {
            SetCurrentScreen(s);
            return;
        }
    WIDGET* loaded = LoadScreenFromScripts(this, name);
    if (!loaded) {
        SetCurrentScreen(nullptr);
        return;
    }
    screens_.push_back(loaded);  // the creation reference becomes the list's
    SetCurrentScreen(loaded);
}

void UiRoot::RemoveScreen(const std::string& name) {
    auto it = std::find_if(screens_.begin(), screens_.end(), [&](WIDGET* s) { return s->GetName() == name; });
    if (it == screens_.end()) return;
    WIDGET* s = *it;
    // Erased before the screen closes, because its handlers may change screens_ and make the
    // iterator invalid. The list's reference lives on in s until the last line.
    screens_.erase(it);
    if (s == currentScreen_) SetCurrentScreen(nullptr);
    s->Release();
}

void UiRoot::ReloadCurrentScreen() {
    // Done while the drag's source still exists, so the end hook receives the widget;
    // ForgetDestroyed could only pass null.
    CancelDrag();
    if (!currentScreen_) return;
    // A copy is needed, since RemoveScreen may destroy the screen that owns the name. SwitchScreen
    // then finds no built screen and makes a new one.
    std::string name = currentScreen_->GetName();
    SetCurrentScreen(nullptr);
    RemoveScreen(name);
    SwitchScreen(name);
}

WIDGET* UiRoot::GetScreenAt(int index) const {
    if (index < 0 || index >= static_cast<int>(screens_.size())) return nullptr;
    return screens_[static_cast<size_t>(index)];
}

// ---- pointers ----------------------------------------------------------------------

void UiRoot::SetFocus(WIDGET* widget) {
    if (widget == focus_) return;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(widget);
    focusReentry_ = true;
    if (focus_ && focus_->IsFocused()) {
        RefPtr<WIDGET> old = RefPtr<WIDGET>::Share(focus_);
        old->LoseFocus();
        old->FireEvent(kOnLostFocus);
        // The handler moved the focus itself: its choice wins.
        if (!focusReentry_) return;
    }
    // Set before the gain event, so its handler already sees the new focus.
    focus_ = widget;
    if (widget && !widget->IsFocused()) {
        widget->GainFocus();
        widget->FireEvent(kOnGainFocus);
    }
    focusReentry_ = false;
}

void UiRoot::SetCapture(WIDGET* widget) {
    capture_ = widget;
    if (widget) {
        moveTarget_ = nullptr;
        resizeTarget_ = nullptr;
    }
}

// The root's widget pointers hold no references, so each must be cleared here when its widget
// goes. A new pointer member of that kind needs its own line.
void UiRoot::ForgetDestroyed(const WIDGET* w) {
    if (!w || w == this) return;
    if (focus_ == w) focus_ = nullptr;
    if (mouseWidget_ == w) mouseWidget_ = nullptr;
    if (lastMouseWidget_ == w) lastMouseWidget_ = nullptr;
    if (capture_ == w) capture_ = nullptr;
    if (topWidget_ == w) topWidget_ = nullptr;
    if (inputTarget_ == w) inputTarget_ = nullptr;
    if (lastPress_ == w) lastPress_ = nullptr;
    if (resizeTarget_ == w) resizeTarget_ = nullptr;
    if (currentScreen_ == w) currentScreen_ = nullptr;
    // A drag whose source goes away ends, telling the game which item it was
    // (without the widget: it is half destroyed).
    if (drag_.source == w) {
        UiItemIds ids{drag_.type, drag_.index, drag_.value1, drag_.value2};
        CallUiHook(kHookDragEnd, &ids, nullptr);
        drag_.Reset();
    }
    if (moveTarget_ == w) {
        moveTarget_ = nullptr;
        CancelDrag();
    }
}

void UiRoot::ForgetPressWithin(const WIDGET* hidden) {
    if (lastPress_ && hidden && (lastPress_ == hidden || hidden->IsAncestorOf(lastPress_))) lastPress_ = nullptr;
}

// ---- drag and drop -----------------------------------------------------------------

bool UiRoot::StartDrag(WIDGET* source, int x, int y, int mode) {
    if (!source || UiAsyncKeyHeld(static_cast<int>(VK_CONTROL))) return false;
    DragInfo info = source->GetDragInfo(x, y);
    if (info.type == -1 || !info.source) return false;
    drag_ = info;
    // Mode 0 takes one, mode 1 the full maxCount, and other modes leave -1. With a maxCount of 20
    // that is 1, 20 or -1.
    drag_.count = mode == 0 ? 1 : (mode == 1 ? drag_.maxCount : -1);
    UiItemIds ids{drag_.type, drag_.index, drag_.value1, drag_.value2};
    CallUiHook(kHookDragStart, &ids, source);
    source->PlaySound(2);
    return true;
}

// This is also how a successful drop ends. The hook runs before Reset because it needs the item
// and its source; the result is false when there was nothing to end.
bool UiRoot::CancelDrag() {
    if (drag_.type == -1 && !drag_.source) return false;
    if (drag_.source) {
        UiItemIds ids{drag_.type, drag_.index, drag_.value1, drag_.value2};
        CallUiHook(kHookDragEnd, &ids, drag_.source);
    }
    drag_.Reset();
    return true;
}

// True means there was a target, not that it took the item. After a refusal the drag goes on. The
// reference keeps the target alive if its drop handler removes it.
bool UiRoot::DropOn(WIDGET* target, int x, int y) {
    if (!target) return false;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(target);
    if (!target->AcceptDrop(x, y)) return true;
    CancelDrag();
    target->PlaySound(3);
    return true;
}

bool UiRoot::AdjustDragCount(bool up) {
    if (!drag_.Active() || !drag_.countAdjustable) return false;
    // The count stays between 0 and maxCount: 20 of 20 stays 20 going up, and the -1 of a
    // StartDrag in another mode becomes 0 either way.
    int c = drag_.count + (up ? 1 : -1);
    if (c > drag_.maxCount) c = drag_.maxCount;
    if (c < 0) c = 0;
    drag_.count = c;
    return true;
}

// ---- cursors ------------------------------------------------------------------------

void UiRoot::SelectCursor(const std::string& name) {
    // During a drag the requested name is ignored in favour of "DragCursor". A name that no cursor
    // has leaves the current one in place.
    const std::string& wanted = drag_.Active() ? std::string("DragCursor") : name;
    for (AnimatedPicture* c : cursors_)
        if (c->GetName() == wanted) {
            // Restarts the cycle only on a real change; otherwise repeated calls for the same
            // cursor would hold it on its first frame.
            if (c != currentCursor_) c->elapsed_ = 0;
            currentCursor_ = c;
            return;
        }
}

bool UiRoot::RestoreCursor(const std::string& name, float elapsed) {
    for (AnimatedPicture* c : cursors_)
        if (c->GetName() == name) {
            currentCursor_ = c;
            c->elapsed_ = 0;
            // Going through Advance folds a saved time longer than the cycle back into it.
            c->Advance(elapsed);
            return true;
        }
    return false;
}

std::string UiRoot::GetCursorInfo(int& x, int& y) const {
    GetUiMousePosition(x, y);
    return currentCursor_ ? currentCursor_->GetName() : std::string();
}

// ---- update and covers ----------------------------------------------------------------

int UiRoot::HandleMessage(int, intptr_t, intptr_t) { return capture_ ? 1 : 0; }

void UiRoot::Update(double seconds) {
    uiTime_ += seconds;
    hoverTime_ += seconds;
    if (!currentCursor_) return;
    currentCursor_->Advance(static_cast<float>(seconds));
    int mx = 0, my = 0;
    GetUiMousePosition(mx, my);
    // x goes in the low 16 bits and y in the high 16: (100, 50) becomes 0x00320064. The masks keep
    // a negative x from spilling into y.
    intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(my & 0xFFFF) << 16) | (mx & 0xFFFF));
    // Sent on every update while the button is down, so a text field keeps following the mouse
    // even when it rests.
    if (UiKeyHeld(static_cast<int>(VK_LBUTTON)) && focus_ && focus_->IsTextInput())
        focus_->HandleMessage(kMsgMouseMove, 1, point);
    // A negative idletime_ turns the tip off. Otherwise the message goes out once the hover time
    // reaches it, and again on later updates while the pending bit stays set.
    if (mouseWidget_ && (mouseWidget_->GetState() & kStateTipPending) && mouseWidget_->idletime_ >= 0 &&
        hoverTime_ >= mouseWidget_->idletime_)
        mouseWidget_->HandleMessage(kMsgTooltip, 0, point);
}

void UiRoot::PostUpdate(double) {
    if (!(GetState() & kStateSorted)) SortChildrenByLayer();
    // Focus is settled first because the capture test below depends on it. With none left, the
    // current screen gets the relay event on every update until something takes focus.
    if (focus_ && (!focus_->IsShownInTree() || !focus_->IsEnabledInTree())) SetFocus(nullptr);
    if (!focus_ && currentScreen_) currentScreen_->FireEvent(kOnFocusRelay);
    if (inputTarget_ && (!inputTarget_->IsTextInput() || !inputTarget_->IsShownInTree() ||
                         !inputTarget_->IsEnabledInTree()))
        inputTarget_ = nullptr;
    if (!inputTarget_ && currentScreen_) currentScreen_->FireEvent(kOnHotRelay);
    if (capture_) {
        // Capture is valid only while its widget is visible, enabled and either focused or an
        // ancestor of the focus. Otherwise the widget is told by event; capture_ itself is not
        // cleared here.
        bool holds = capture_->IsShownInTree() && capture_->IsEnabledInTree() &&
                     (capture_ == focus_ || capture_->IsAncestorOf(focus_));
        if (!holds) capture_->FireEvent(kOnCaptureRelay);
    }
}

void UiRoot::DrawCovers() {
    if (drag_.Active()) {
        int mx = 0, my = 0;
        GetUiMousePosition(mx, my);
        int w = drag_.rect[2], h = drag_.rect[3];
        UiItemIds ids{drag_.type, drag_.index, drag_.value1, drag_.value2};
        // Centred on the mouse: a 32 wide item at x 100 starts at 84. The cursor is drawn
        // afterwards and so lies on top.
        drag_.source->DrawDragItem(mx - w / 2, my - h / 2, w, h, ids, drag_.count, 1);
    }
    if (currentCursor_ && IsUiCursorShown()) {
        UiFlagRecord drawn;
        CallUiHook(kHookDrawCursor, &drawn, nullptr);
        // The hook can draw a cursor of its own and set this flag to keep the picture from being
        // drawn.
        if (!drawn.drawn) currentCursor_->DrawAtMouse();
    }
}

// ---- services ------------------------------------------------------------------------

int UiRoot::ShowMessageBoxWidget(int mode, const char* text, const char* title, int id, WIDGET* sender, int tag) {
    if (!currentScreen_) return 0;
    // The screen's own box comes before the one shared at the root. The relation may name any
    // widget, hence the checked cast below; 0 means no box was set up.
    WIDGET* box = currentScreen_->GetRelation(kRelMsgBox);
    if (!box) box = GetRelation(kRelMsgBox);
    if (!box) return 0;
    auto* msgbox = dynamic_cast<MESSAGEBOX*>(box);
    if (!msgbox) {
        LogError("msgboxwidget %s is no MESSAGEBOX", box->GetPath().c_str());
        return 0;
    }
    return msgbox->Setup(mode, text, title, id, sender, tag);
}

void UiRoot::ConsolePrint(const char* text) {
    WIDGET* w = currentScreen_ ? currentScreen_->GetRelation(kRelConsole) : nullptr;
    if (!w) w = GetRelation(kRelConsole);
    // The cast also gives null for a missing widget, so text without a console is dropped
    // silently.
    if (auto* console = dynamic_cast<CONSOLE*>(w)) console->AddLine(text);
}

void UiRoot::ToggleConsole() {
    WIDGET* w = currentScreen_ ? currentScreen_->GetRelation(kRelConsole) : nullptr;
    if (!w) w = GetRelation(kRelConsole);
    if (!w) return;
    // A paused path is set running again; one that is not paused has its direction reversed, so
    // repeated calls send the console back and forth.
    if (w->GetState() & kStatePathPaused)
        w->SetStateBits(kStatePathPaused, false);
    else
        w->SetStateBits(kStatePathBackwards, !(w->GetState() & kStatePathBackwards));
}

void UiRoot::DebugCurrentScreen() {
    if (currentScreen_) currentScreen_->FireEvent(kOnDebug);
}
