/*
 * Two sources fill one event queue: OnWindowMessage for keys, buttons, characters and the wheel,
 * and TrackMouse, run from Update, for cursor moves and for entering or leaving the client area.
 * Both do nothing while recorded input drives the manager; events then come in through PushEvent,
 * which repeats their effect on the key table. PopEvent hands events out in order, and
 * InputEventToUiEvent turns one into a message for DispatchGameEvent. The key table changes when
 * an event is queued, not when it is taken, so key-state answers can be ahead of the event being
 * handled.
 */
#include "world/input_mgr.h"

#include "core/log.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "ui/widget/ui_glue.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/map/map_state.h"
#include "world/world_features.h"
#include "world/world_modules.h"

InputMgr* g_pInputMgr = nullptr;

namespace {

InputHost& DefaultHost() {
    static InputHost host;
    return host;
}

// Virtual-key codes 1, 2 and 4, so the buttons share keys_ with the keyboard. The bits in a
// mouse-move event differ: there the middle button is 0x10 and 4 means Shift.
constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

}  // namespace

bool InputHost::GetCursorClientPos(int&, int&) { return false; }

InputMgr::InputMgr(InputHost* host) : host_(host ? host : &DefaultHost()) {
    g_pInputMgr = this;
    SetUiKeyState(this);
    LogMessage("Create InputMgr succeeded");
}

InputMgr::~InputMgr() {
    queue_.clear();
    SetUiKeyState(nullptr);
    if (g_pInputMgr == this) g_pInputMgr = nullptr;
    LogMessage("delete inputmgr");
}

bool InputMgr::WindowInputOff() const {
    return host_->RecordedInput() || (g_pGameData && g_pGameData->GetTestMode() == 1);
}

void InputMgr::OnWindowMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (WindowInputOff()) return;
    const int key = static_cast<int>(wparam & 0xFF);
    const int32_t lp = static_cast<int32_t>(lparam);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Read before the key table changes, so a press of Shift does not count itself, while its
        // release below still does.
        const int32_t flags = GetModifierFlags();
        // Bit 30 of a key-down message tells that the key was already down, which marks an
        // auto-repeat.
        const int32_t kind = (lp & (1 << 30)) ? kInKeyRepeat : kInKeyDown;
        SetKeyState(key, true);
        Push(kind, key, flags);
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const int32_t flags = GetModifierFlags();
        // Must come before the key is marked up, since IsKeyHeldLong is false for a key that is
        // not down. Released 150 ms after its last key-down message, a key gives a tap and then an
        // up; after 250 ms, above kLongHoldMs, only the up.
        if (!IsKeyHeldLong(key)) Push(kInKeyTap, key, flags);
        SetKeyState(key, false);
        Push(kInKeyUp, key, flags);
        break;
    }
    case WM_CHAR:
        // Control characters such as Enter (13) and Backspace (8) are dropped here; the test takes
        // the whole wparam, not the low byte in key.
        if (wparam >= 32 && wparam != 127) Push(kInChar, static_cast<int32_t>(wparam), lp);
        break;
    case WM_LBUTTONDOWN:
        leftHeld_ = 1;
        if (!host_->GetCursorClientPos(dragX_, dragY_)) dragX_ = dragY_ = 0;
        Push(kInLeftDown, GetModifierFlags(), lp);
        SetKeyState(kLeftButton, true);
        break;
    case WM_LBUTTONUP: {
        leftHeld_ = 0;
        const int32_t flags = GetModifierFlags();
        if (!IsKeyHeldLong(kLeftButton)) Push(kInLeftClick, flags, lp);
        SetKeyState(kLeftButton, false);
        Push(kInLeftUp, flags, lp);
        break;
    }
    case WM_LBUTTONDBLCLK: Push(kInLeftDouble, GetModifierFlags(), lp); break;
    case WM_RBUTTONDOWN:
        Push(kInRightDown, GetModifierFlags(), lp);
        SetKeyState(kRightButton, true);
        break;
    case WM_RBUTTONUP: {
        const int32_t flags = GetModifierFlags();
        if (!IsKeyHeldLong(kRightButton)) Push(kInRightClick, flags, lp);
        SetKeyState(kRightButton, false);
        Push(kInRightUp, flags, lp);
        break;
    }
    case WM_RBUTTONDBLCLK: Push(kInRightDouble, GetModifierFlags(), lp); break;
    case WM_MOUSEWHEEL: Push(kInWheel, static_cast<int32_t>(wparam), lp); break;
    // A new keyboard layout: the focused field learns whether it now types through an input method.
    case WM_INPUTLANGCHANGE: SetFocusImeFlag(IsImeActive()); break;
    case WM_MOUSEMOVE: DragSpectatorView(); break;  // other moves come from TrackMouse
    default: break;
    }
}

void InputMgr::DragSpectatorView() {
    if (!leftHeld_ || !g_pGameData) return;
    WorldFeatures& f = Features();
    if (!f.IsInArenaRoom() || !f.IsArenaWatching() || f.IsArenaLocked()) return;
    int x = 0, y = 0;
    if (!host_->GetCursorClientPos(x, y) || (x == dragX_ && y == dragY_)) return;
    // The view follows the hand: dragging to the left shows what lies right.
    const GameMapState& m = g_pGameData->mapState();
    // With the last position at x 300 and the cursor now at 280, the x offset grows by 20. Moving
    // dragX_ and dragY_ along afterwards makes each message add only its own step.
    g_pGameData->SetViewOffset(m.viewOffsetX + dragX_ - x, m.viewOffsetY + dragY_ - y);
    dragX_ = x;
    dragY_ = y;
}

// Each modifier's timer runs down and stops at 0: with steps of 100, 256 becomes 156, 56, then 0.
// This goes on under recorded input too, whose key releases start the same timers.
void InputMgr::Update(uint32_t ms) {
    for (int k : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        int32_t& t = releaseTimers_[k];
        t = t > static_cast<int32_t>(ms) ? t - static_cast<int32_t>(ms) : 0;
    }
    TrackMouse();
}

void InputMgr::TrackMouse() {
    if (WindowInputOff()) return;
    int x = 0, y = 0;
    if (!host_->GetCursorClientPos(x, y)) return;
    const int w = host_->ClientWidth(), h = host_->ClientHeight();
    const bool inside = x >= 0 && x < w && y >= 0 && y < h && host_->WindowActive();
    const bool changed = inside != inside_;
    if (changed) {
        if (!inside) {
            // The buttons may be let go outside, where the window need not hear of it, so they are
            // marked up here. No up event is queued for them.
            SetKeyState(kLeftButton, false);
            SetKeyState(kRightButton, false);
            leftHeld_ = 0;
        }
        Push(inside ? kInMouseEnter : kInMouseLeave, 0, 0);
        inside_ = inside;
    }
    x = x < 0 ? 0 : (x > w ? w : x);
    y = y < 0 ? 0 : (y > h ? h : y);
    // Outside, x_ and y_ keep the last inside position. On return, changed is true and lets a move
    // through even at that same point.
    if (!inside) return;
    if (!tracking_) {
        dx_ = dy_ = 0;
        x_ = x;
        y_ = y;
        tracking_ = true;
    } else {
        if (x == x_ && y == y_ && !changed) return;
        dx_ = x - x_;
        dy_ = y - y_;
        x_ = x;
        y_ = y;
    }
    int32_t buttons = 0;
    if (IsKeyDownState(kLeftButton)) buttons |= 1;
    if (IsKeyDownState(kRightButton)) buttons |= 2;
    if (IsKeyDownState(kMiddleButton)) buttons |= 0x10;
    if (IsKeyDownState(VK_SHIFT)) buttons |= 4;
    if (IsKeyDownState(VK_CONTROL)) buttons |= 8;
    // y goes in the high half and x in the low one: x 300, y 200 gives 200 * 65536 + 300 =
    // 13107500. InputEventToUiEvent takes it apart again.
    Push(kInMouseMove, buttons, (y << 16) | (x & 0xFFFF));
}

bool InputMgr::PopEvent(InputEvent& out) {
    if (queue_.empty()) return false;
    out = queue_.front();
    queue_.pop_front();
    if (host_) host_->OnEventTaken(out);
    return true;
}

// Taps and clicks are not derived here, so a recording has to hold them as events of their own,
// and leftHeld_ stays as it was. For buttons, code carries modifier flags, hence the fixed key
// numbers.
void InputMgr::PushEvent(const InputEvent& e) {
    queue_.push_back(e);
    switch (e.kind) {
    case kInKeyDown:
    case kInKeyRepeat: SetKeyState(e.code, true); break;
    case kInKeyUp: SetKeyState(e.code, false); break;
    case kInLeftDown: SetKeyState(kLeftButton, true); break;
    case kInLeftUp: SetKeyState(kLeftButton, false); break;
    case kInRightDown: SetKeyState(kRightButton, true); break;
    case kInRightUp: SetKeyState(kRightButton, false); break;
    default: break;
    }
}

void InputMgr::SetKeyState(int key, bool down) {
    // Recorded events carry any number: keys outside the table are refused.
    if (!ValidKey(key)) {
        LogError("InputMgr: key %d out of range", key);
        return;
    }
    if (key == 255) LogMessage("receive key: 255");
    if (down) {
        keys_[key] |= 1;
        downTick_[key] = platform::NowMs();
        return;
    }
    // Only a modifier that was down starts its timer. GetModifierFlags then goes on reporting it
    // for up to kModifierHoldMs, so Ctrl let go just before the other key still counts with it.
    if ((key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) && (keys_[key] & 1))
        releaseTimers_[key] = kModifierHoldMs;
    keys_[key] &= static_cast<uint8_t>(~1u);
}

bool InputMgr::IsKeyDownState(int key) const { return ValidKey(key) && (keys_[key] & 1); }

bool InputMgr::IsKeyHeldLong(int key) const {
    return IsKeyDownState(key) && platform::NowMs() - downTick_[key] > kLongHoldMs;
}

uint8_t InputMgr::GetModifierFlags() const {
    uint8_t f = 0;
    if (IsKeyDownState(VK_CONTROL) || releaseTimers_[VK_CONTROL] > 0) f |= kModCtrl;
    if (IsKeyDownState(VK_SHIFT) || releaseTimers_[VK_SHIFT] > 0) f |= kModShift;
    if (IsKeyDownState(VK_MENU) || releaseTimers_[VK_MENU] > 0) f |= kModAlt;
    return f;
}

void InputMgr::SetMousePos(int x, int y) {
    x_ = x;
    y_ = y;
}

void InputMgr::SetImeOpen(bool on, int x, int y, int w, int h, bool fieldTakesText) {
    imeOn_ = on;
    if (on) host_->SetTextInputRect(x, y, w, h);
    // Here one text input carries the plain typed characters and the input
    // method's alike: it stays on while a field takes the keys (a password
    // box types with no method asked for) and goes off when the player
    // leaves the field, closing an open input method with it.
    host_->SetTextInput(on || fieldTakesText);
}

bool InputMgr::IsImeActive() {
    imeDescription_.clear();
    if (!host_->ImeDescription(imeDescription_)) {
        imeDescription_.clear();
        return false;
    }
    LogMessage("Toggle IME: %s", imeDescription_.c_str());
    return true;
}

// Bit 15 means down, as in the Windows call of this name, so callers can test for a negative
// value. The toggle bit is never set.
int16_t InputMgr::GetKeyState(int vk) { return IsKeyDownState(vk) ? static_cast<int16_t>(0x8000) : 0; }
int16_t InputMgr::GetAsyncKeyState(int vk) { return GetKeyState(vk); }

intptr_t InputEventToUiEvent(const InputEvent& e) {
    uint32_t message = 0;
    switch (e.kind) {
    case kInKeyDown: message = 0x108; break;  // a first press, as the widget core numbers it
    case kInKeyUp:
        message = WM_KEYUP;
        // Print Screen is taken on its release, before the UI sees it.
        if (e.code == VK_SNAPSHOT && g_pGameData) g_pGameData->RequestScreenshot();
        break;
    case kInKeyRepeat: message = WM_KEYDOWN; break;
    case kInMouseMove:
        message = WM_MOUSEMOVE;
        // Recorded moves set the position here, when they are handled, since TrackMouse is off
        // then.
        if (g_pInputMgr) g_pInputMgr->SetMousePos(e.flags & 0xFFFF, (e.flags >> 16) & 0xFFFF);
        break;
    case kInWheel: message = WM_MOUSEWHEEL; break;
    case kInLeftDown:
        message = WM_LBUTTONDOWN;
        Modules().OnLeftButton(true);
        break;
    case kInLeftUp:
        message = WM_LBUTTONUP;
        Modules().OnLeftButton(false);
        break;
    case kInLeftDouble: message = WM_LBUTTONDBLCLK; break;
    case kInRightDown: message = WM_RBUTTONDOWN; break;
    case kInRightUp: message = WM_RBUTTONUP; break;
    case kInChar: message = WM_CHAR; break;
    default: return 0;
    }
    return DispatchGameEvent(message, e.code, e.flags);
}
