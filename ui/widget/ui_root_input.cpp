// The root's input dispatch: which widget receives a window message and
// whether the game may still act on it (the result: 1 consumed, 0 not).
#include "platform/winmsg.h"
#include "ui/widget/message_params.h"
#include "ui/widget/ui_picture.h"
#include "ui/widget/ui_root.h"

namespace {

// Game message numbers handed to the UI.
enum : int {
    kInKeyRepeat = 256, kInKeyUp = 257, kInChar = 258, kInKeyFirst = 264, kInMouseMove = 512,
    kInLeftDown = 513, kInLeftUp = 514, kInLeftDouble = 515, kInRightDown = 516, kInRightUp = 517,
    kInWheel = 522,
};

bool Contains(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

int UiRoot::Send(WIDGET* target, int message, intptr_t wparam, intptr_t lparam) {
    if (!target) return NoTarget();
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(target);
    return target->HandleMessage(message, wparam, lparam);
}

int UiRoot::Deliver(WIDGET* target, int message, intptr_t wparam, intptr_t lparam) {
    if (!target) return NoTarget();
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(target);
    int r = target->HandleMessage(message, wparam, lparam);
    return (target->GetStyle() & kStylePassThrough) ? 0 : r;
}

WIDGET* UiRoot::FindHitWidget(int x, int y) {
    if (capture_) {
        WIDGET* hit = capture_->WidgetAt(x, y);
        return hit ? hit : capture_;
    }
    return WidgetAt(x, y);
}

void UiRoot::CloseTopWidgetOnClick(int x, int y) {
    if (!topWidget_ || !(topWidget_->GetStyle() & kStyleTopWidget)) return;
    if (Contains(topWidget_->GetRect(), x, y)) return;
    WIDGET* buddy = topWidget_->GetRelation(kRelBuddy);
    if (buddy && Contains(buddy->GetRect(), x, y)) return;
    topWidget_->Show(false);
}

int UiRoot::KeyEvent(int mode, int key, intptr_t flags) {
    AccelKey k;
    k.key = static_cast<uint8_t>(key);
    k.shift = (flags & 0x4) ? 1 : 0;
    k.ctrl = (flags & 0x8) ? 1 : 0;
    k.alt = (flags & 0x20) ? 1 : 0;
    k.mode = static_cast<uint8_t>(mode);
    WIDGET* owner = focus_ ? focus_->FindAccelOwner(k) : nullptr;
    if (!owner && currentScreen_) owner = currentScreen_->FindAccelOwner(k);
    if (!owner) return 0;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(owner);
    if (currentScreen_ && currentScreen_->FireEvent(kOnQueryLock, UiEventArgs::Of(key, k.shift, k.ctrl, k.alt)) > 0)
        return 0;
    return owner->RunAccelerator(k, key, static_cast<int>(flags)) ? 1 : 0;
}

int UiRoot::HandleInput(int message, intptr_t wparam, intptr_t lparam) {
    RefPtr<WIDGET> keepRoot = RefPtr<WIDGET>::Share(this);
    const int x = LowX(lparam), y = HighY(lparam);
    switch (message) {
        case kInKeyRepeat:
            if (KeyEvent(0, static_cast<int>(wparam), lparam)) return 1;
            return Send(focus_ ? focus_ : capture_, kMsgKeyDown, wparam, lparam);
        case kInKeyUp:
            if (KeyEvent(1, static_cast<int>(wparam), lparam)) return 1;
            return Send(focus_ ? focus_ : capture_, kMsgKeyUp, wparam, lparam);
        case kInKeyFirst:
            if (KeyEvent(2, static_cast<int>(wparam), lparam) || KeyEvent(0, static_cast<int>(wparam), lparam))
                return 1;
            return Send(focus_ ? focus_ : capture_, kMsgKeyDown, wparam, lparam);
        case kInChar:
            return Send(focus_ ? focus_ : capture_, kMsgChar, wparam, lparam);
        case kInMouseMove:
            return OnMouseMove(wparam, x, y);
        case kInLeftDown:
            return OnLeftDown(wparam, x, y);
        case kInLeftUp:
            return OnLeftUp(wparam, x, y);
        case kInLeftDouble: {
            CloseTopWidgetOnClick(x, y);
            if (CancelDrag()) ChooseCursorAt(x, y);
            WIDGET* hit = FindHitWidget(x, y);
            SetFocus(hit);
            if (!hit) return NoTarget();
            RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(hit);
            hit->HideTip();
            const int r = Deliver(hit, kMsgLDoubleClick, wparam, lparam);
            // The second press went to what it hit, unless that was hidden by it.
            lastPress_ = hit->IsShownInTree() ? hit : nullptr;
            return r;
        }
        case kInRightDown:
            return OnRightDown(wparam, x, y);
        case kInRightUp:
            return Deliver(FindHitWidget(x, y), kMsgRButtonUp, wparam, lparam);
        case kInWheel: {
            int delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
            if (delta != 0 && AdjustDragCount(delta > 0)) return NoTarget();
            WIDGET* target = focus_ ? focus_ : (capture_ ? capture_ : mouseWidget_);
            return Send(target, kMsgWheel, wparam, lparam);
        }
        default:
            return NoTarget();
    }
}

int UiRoot::OnMouseMove(intptr_t wparam, int x, int y) {
    SetUiMousePosition(x, y);
    hoverTime_ = 0;
    if (moveTarget_) {
        RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(moveTarget_);
        return moveTarget_->Notify(1, x + grabOffsetX_, y + grabOffsetY_);
    }
    if (resizeTarget_) {
        RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(resizeTarget_);
        return resizeTarget_->Notify(0, x + grabOffsetX_, y + grabOffsetY_);
    }
    const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    if ((wparam & MK_LBUTTON) && focus_ && focus_->IsTextInput()) return Send(focus_, kMsgMouseMove, wparam, point);
    WIDGET* hit = FindHitWidget(x, y);
    if (hit != mouseWidget_) {
        RefPtr<WIDGET> keepHit = RefPtr<WIDGET>::Share(hit);
        lastMouseWidget_ = hit;
        WIDGET* old = mouseWidget_;
        mouseWidget_ = hit;
        if (old) Send(old, kMsgMouseLeave, wparam, point);
        if (hit && mouseWidget_ == hit) Send(hit, kMsgMouseEnter, wparam, point);
    }
    if (!mouseWidget_) return NoTarget();
    SelectCursor(mouseWidget_->GetCursor(x, y));
    return Deliver(mouseWidget_, kMsgMouseMove, wparam, point);
}

// An item taken up or put down changes the cursor at once, not at the next move.
void UiRoot::ChooseCursorAt(int x, int y) {
    if (mouseWidget_) SelectCursor(mouseWidget_->GetCursor(x, y));
}

int UiRoot::OnLeftDown(intptr_t wparam, int x, int y) {
    CloseTopWidgetOnClick(x, y);
    WIDGET* hit = FindHitWidget(x, y);
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(hit);
    lastPress_ = hit;
    SetFocus(hit);
    if (!hit) return 0;
    const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    hit->HideTip();
    if (drag_.Active() && drag_.dropOnClick) {
        DropOn(hit, x, y);
        ChooseCursorAt(x, y);
        return 1;
    }
    int mode = (wparam & MK_CONTROL) ? 1 : ((wparam & MK_SHIFT) ? 0 : 2);
    if (StartDrag(hit, x, y, mode)) {
        ChooseCursorAt(x, y);
        Send(hit, kMsgLButtonDown, wparam, point);
        return 1;
    }
    TagRecord link;
    int links = hit->IsLinkAt(x, y, &link);
    if (links & 1) {
        link.mode = 1;
        if (link.kind != 9 || (wparam & MK_CONTROL)) {
            CallUiHook(kHookLinkClicked, &link, hit);
            return 1;
        }
    }
    int edge = hit->GetEdgeHit(x, y);
    if (edge) {
        resizeTarget_ = hit;
        hit->SetSizingEdges(edge);
        Rect r = hit->GetRect();
        if (edge & 4) grabOffsetX_ = r.x - x;
        if (edge & 8) grabOffsetX_ = r.x + r.w - x;
        if (edge & 1) grabOffsetY_ = r.y - y;
        if (edge & 2) grabOffsetY_ = r.y + r.h - y;
        Send(hit, kMsgLButtonDown, wparam, point);
        return 1;
    }
    if (hit->IsMovable() && hit->InMoveArea(x, y)) {
        moveTarget_ = hit;
        Rect r = hit->GetRect();
        grabOffsetX_ = r.x - x;
        grabOffsetY_ = r.y - y;
        hit->SetStateBits(kStateMoving, true);
        Send(hit, kMsgLButtonDown, wparam, point);
        return 1;
    }
    return Deliver(hit, kMsgLButtonDown, wparam, point);
}

int UiRoot::OnLeftUp(intptr_t wparam, int x, int y) {
    const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    if (moveTarget_) {
        RefPtr<WIDGET> w = RefPtr<WIDGET>::Share(moveTarget_);
        w->SetStateBits(kStateMoving, false);
        Send(w.get(), kMsgLButtonUp, wparam, point);
        moveTarget_ = nullptr;
        SelectCursor(w->GetCursor(x, y));
        return NoTarget();
    }
    if (resizeTarget_) {
        RefPtr<WIDGET> w = RefPtr<WIDGET>::Share(resizeTarget_);
        Send(w.get(), kMsgLButtonUp, wparam, point);
        w->SetSizingEdges(0);
        resizeTarget_ = nullptr;
        SelectCursor(w->GetCursor(x, y));
        return NoTarget();
    }
    WIDGET* hit = FindHitWidget(x, y);
    if (drag_.Active() && !drag_.dropOnClick) {
        DropOn(hit, x, y);
        ChooseCursorAt(x, y);
        return 1;
    }
    return Deliver(hit, kMsgLButtonUp, wparam, point);
}

int UiRoot::OnRightDown(intptr_t wparam, int x, int y) {
    CloseTopWidgetOnClick(x, y);
    if (CancelDrag()) {
        ChooseCursorAt(x, y);
        return 1;
    }
    WIDGET* hit = FindHitWidget(x, y);
    if (!hit) return NoTarget();
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(hit);
    const intptr_t point = static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
    hit->HideTip();
    TagRecord link;
    if (hit->IsLinkAt(x, y, &link) & 2) {
        link.mode = 2;
        CallUiHook(kHookLinkClicked, &link, hit);
        return 1;
    }
    return Deliver(hit, kMsgRButtonDown, wparam, point);
}
