// Widget input: message handling, keys, hit testing, cursor choice, showing,
// enabling, checking and focus.
#include "core/log.h"
#include "ui/widget/message_params.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {
// The four border lines count as outside: for x = 10 and w = 5 the columns 11 to 14 pass.
// TestItemRect differs, as it takes in the left and top lines.
bool InsideStrict(const Rect& r, int x, int y) { return r.x < x && x < r.x + r.w && r.y < y && y < r.y + r.h; }

int Sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
// The point is inside when the three cross products do not disagree in sign, so both winding
// orders work and a point on an edge (sign 0) counts as inside. For corners (0,0), (10,0), (0,10)
// the point (2,2) gives 20, 60, 20 and is in; (9,9) gives 90, -80, 90 and is out.
bool InTriangle(int px, int py, const int32_t* v) {
    auto cross = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    int d1 = Sign(cross(v[0], v[1], v[2], v[3], px, py));
    int d2 = Sign(cross(v[2], v[3], v[4], v[5], px, py));
    int d3 = Sign(cross(v[4], v[5], v[0], v[1], px, py));
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}
// The meaning of v depends on kind: for 2 it holds three corner points, otherwise x, y, width and
// height with the right and bottom lines left out.
bool InShape(const WidgetShape& s, int px, int py) {
    if (s.kind == 2) return InTriangle(px, py, s.v);
    return px >= s.v[0] && px < s.v[0] + s.v[2] && py >= s.v[1] && py < s.v[1] + s.v[3];
}
}  // namespace

// ---- messages ---------------------------------------------------------------------

int WIDGET::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    UiRoot* root = GetUiRoot();
    const int x = LowX(lparam), y = HighY(lparam);
    // Hooks and event handlers run below may drop other references to this widget, so one is held
    // until the method returns.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    switch (message) {
        case kMsgChar:
            // OnChar and OnKeyDown climb the parents themselves, so these two cases return 0
            // instead of reaching the parent call at the end, which would offer the key to the
            // ancestors twice.
            if (OnChar(static_cast<int>(wparam), static_cast<int>(lparam), 0)) return 1;
            return 0;
        case kMsgKeyDown:
            if (OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0)) return 1;
            return 0;
        case kMsgLButtonDown: {
            state_ |= kStatePressed;
            // A dragtype_ of -1, the value set by ResetProperties, means the widget carries no
            // item, so the item hook is skipped while the click event still fires.
            if (TestItemRect(itemDragFlag_, x, y) && dragtype_ != -1) {
                UiItemIds ids{dragtype_, dragindex_, hosttype_, hostindex_};
                CallUiHook(kHookItemPress, &ids, this);
            }
            PlaySound(0);
            FireEvent(kOnClick);
            return 1;
        }
        case kMsgLButtonUp:
            state_ &= ~kStatePressed;
            return 1;
        case kMsgLDoubleClick:
            if (TestItemRect(itemDragFlag_, x, y) && dragtype_ != -1) {
                UiItemIds ids{dragtype_, dragindex_, hosttype_, hostindex_};
                CallUiHook(kHookItemDoubleClick, &ids, this);
            }
            FireEvent(kOnDBClick);
            return 1;
        case kMsgRButtonDown:
            if (TestItemRect(itemDragFlag_, x, y)) {
                // The index comes from the point under the pointer, not from dragindex_ as in the
                // left button cases. The info tip is shown even when dragtype_ is -1.
                int index = GetDragIndexAt(x, y);
                if (dragtype_ != -1) {
                    UiItemIds ids{dragtype_, index, hosttype_, hostindex_};
                    CallUiHook(kHookItemRightPress, &ids, this);
                }
                ShowInfoTip(index);
            }
            FireEvent(kOnRClick);
            return 1;
        case kMsgMouseMove:
            // With an idle time of zero or more, moving shows no tip and the tip is left to
            // kMsgTooltip; a negative idletime_ makes the tip follow each move.
            if (idletime_ >= 0) return 1;
            ShowItemTip(GetDragIndexAt(x, y), x, y);
            return 1;
        case kMsgMouseEnter:
            state_ |= kStateHot;
            // Leaving clears the pressed bit, so it is put back when the pointer returns with bit
            // 0 of wparam set and the focus still here.
            if ((wparam & 0x1) && IsFocused()) state_ |= kStatePressed;
            if (style_ & kStyleSelectSetsCustom) SetSelected(true);
            state_ |= kStateTipPending;
            if (root && root->GetDrag().Active()) RelayDragEnter();
            PlaySound(1);
            FireEvent(kOnMouseIn);
            return 1;
        case kMsgMouseLeave:
            state_ &= ~(kStateHot | kStatePressed);
            if (root && root->GetDrag().Active()) RelayDragLeave();
            HideTip();
            FireEvent(kOnMouseOut);
            return 1;
        case kMsgTooltip:
            // The pending bit goes away only once a tip was really shown; otherwise it stays set.
            if (ShowItemTip(GetDragIndexAt(x, y), x, y)) state_ &= ~kStateTipPending;
            return 1;
        case 517:
            return 1;
        default:
            break;
    }
    // Coordinates are passed up unchanged, which works because rect_ is absolute and not relative
    // to the parent. With no parent left the message ends as 0.
    return parent_ ? parent_->HandleMessage(message, wparam, lparam) : 0;
}

// A handler that returns nonzero consumes the character; with no handler, or a result of 0, it
// climbs to the parent. The handler sees the low 8 bits of repeat, the parent the full value.
int WIDGET::OnChar(int ch, int flags, int repeat) {
    if (HasEvent(kOnChar) && FireEvent(kOnChar, UiEventArgs::Of(ch, flags, repeat & 0xFF)) != 0) return 1;
    return parent_ ? parent_->OnChar(ch, flags, repeat) : 0;
}

int WIDGET::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    // Tab, Enter and Escape have their own events, tried after the general key event. Unlike that
    // one, a named handler ends the climb whatever it returns: with a kOnEscape handler here, the
    // parent does not see Escape.
    int named = key == 9 ? kOnTab : key == 13 ? kOnEnter : key == 27 ? kOnEscape : -1;
    if (named >= 0 && HasEvent(named)) {
        FireEvent(named);
        return 1;
    }
    return parent_ ? parent_->OnKeyDown(key, flags, repeat) : 0;
}

void WIDGET::FireOk() { FireEvent(kOnOk); }
void WIDGET::FireCancel() { FireEvent(kOnCancel); }

void WIDGET::Close(bool ok) {
    // The widget is hidden before the ok or cancel event, so those handlers already find it out of
    // sight unless the style keeps it shown.
    if (!(style_ & kStyleCloseStaysShown)) Show(false);
    if (ok)
        FireOk();
    else
        FireCancel();
}

// ---- hit testing ------------------------------------------------------------------

bool WIDGET::HitTest(int x, int y) {
    if (!InsideStrict(rect_, x, y)) return false;
    if (!shapes_.empty()) {
        // Shape coordinates count from the widget's top left corner, so shapes need no update when
        // the widget moves.
        int px = x - rect_.x, py = y - rect_.y;
        bool anyInclude = false, hitInclude = false;
        // An excluding shape that holds the point wins at once, wherever it stands in the list;
        // among including shapes one hit is enough. A list with excluding shapes alone leaves the
        // rest of the rectangle hittable.
        for (const auto& s : shapes_) {
            bool inside = InShape(s, px, py);
            if (s.include) {
                anyInclude = true;
                if (inside) hitInclude = true;
            } else if (inside) {
                return false;
            }
        }
        if (anyInclude && !hitInclude) return false;
    }
    if (style_ & kStyleAlphaHit) return (GetPixelAt(x - rect_.x, y - rect_.y) >> 24) != 0;
    return true;
}

uint32_t WIDGET::GetPixelAt(int x, int y) {
    if (style_ & kStyleHookPixel) {
        UiPixelQueryRecord r;
        r.ids = {dragtype_, dragindex_, hosttype_, hostindex_};
        r.x = x;
        r.y = y;
        return static_cast<uint32_t>(CallUiHook(kHookPixelColor, &r, this));
    }
    uint32_t c = 0;
    // The base picture is asked first, then the adornments from slot 0 up, and the first pixel
    // with nonzero alpha is returned. If none is found the result has alpha 0, which HitTest takes
    // as a miss.
    if (pictures_[0]) c = pictures_[0]->GetPixel(x - picturePos_[0].x, y - picturePos_[0].y, frame_);
    if (c >> 24) return c;
    for (int i = 0; i < 8; ++i) {
        if (!adornments_[i]) continue;
        c = adornments_[i]->GetPixel(x - adornmentPos_[i].x, y - adornmentPos_[i].y, frame_);
        if (c >> 24) return c;
    }
    return c;
}

bool WIDGET::IsHitVisible() const {
    if (!(state_ & kStateVisible) || !IsEnabled()) return false;
    // With pattern_ bit 0 set, a widget lying wholly outside its parent's rectangle (or client
    // rectangle under kStyleClipClient) cannot be hit. Rectangles that merely touch give a width
    // or height of 0 and count as outside.
    if ((pattern_ & 0x1) && parent_) {
        Rect clip = (parent_->style_ & kStyleClipChildren) ? parent_->GetRect()
                    : (parent_->style_ & kStyleClipClient) ? parent_->GetClientRect()
                                                            : parent_->GetRect();
        Rect i = RectIntersect(rect_, clip);
        if (i.w <= 0 || i.h <= 0) return false;
    }
    return true;
}

WIDGET* WIDGET::WidgetAt(int x, int y) {
    if (!IsHitVisible()) return nullptr;
    // The order of children_ decides which of two overlapping children is hit, so it must be
    // sorted before the reverse walk below.
    if (!(state_ & kStateSorted)) SortChildrenByLayer();
    bool searchChildren = true;
    if (style_ & kStyleClipChildren) {
        // The rectangle and shape steps of the hit test, without the alpha step.
        uint32_t saved = style_;
        // A transparent pixel of this widget must not hide its children from the pointer, so the
        // alpha bit is lifted for this one test and style_ put back right after.
        style_ &= ~kStyleAlphaHit;
        searchChildren = HitTest(x, y);
        style_ = saved;
    } else if ((style_ & kStyleClipClient) && !InsideStrict(GetClientRect(), x, y)) {
        searchChildren = false;
    }
    // The children of an unchecked tab window are skipped, but the tab window itself can still be
    // hit below.
    if (kind_ == kKindTabWin && !IsChecked()) searchChildren = false;
    if (searchChildren)
        for (auto it = children_.rbegin(); it != children_.rend(); ++it)
            if (WIDGET* hit = (*it)->WidgetAt(x, y)) return hit;
    if (HitTest(x, y)) {
        if (style_ & kStyleMouseTransparent) {
            // A mouse-transparent widget hands the hit to its nearest visible, enabled ancestor
            // that is not transparent. That ancestor is not hit tested against the point again.
            for (WIDGET* w = this; w; w = w->parent_)
                if ((w->state_ & kStateVisible) && w->IsEnabled() && !(w->style_ & kStyleMouseTransparent)) return w;
            return nullptr;
        }
        return this;
    }
    return nullptr;
}

std::string WIDGET::GetCursor(int x, int y) {
    int edge = GetEdgeHit(x, y);
    // Bits 1 and 2 are the top and bottom edges, 4 and 8 the left and right. A corner such as 1 |
    // 4 = 5 gets the vertical cursor, as this test comes first.
    if (edge & 3) return verticalCursor_;
    if (edge & 12) return horizonCursor_;
    TagRecord link;
    if (IsLinkAt(x, y, &link)) return "LinkCursor";
    if (IsTextInput() && InsideStrict(GetCaptionRect(), x, y)) return "EditCursor";
    return cursorName_;
}

int WIDGET::IsLinkAt(int, int, TagRecord*) { return 0; }

// ---- visibility -------------------------------------------------------------------

void WIDGET::Show(bool shown) {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    UiRoot* root = GetUiRoot();
    // Read before the state changes, since the show and hide events report it and the log line is
    // written only on a real change. Showing a visible widget again still repeats the sound,
    // effects and event.
    int wasVisible = (state_ & kStateVisible) ? 1 : 0;
    if (shown) {
        alphastate_ = 1;
        state_ |= kStateVisible;
        if ((style_ & kStyleTopWidget) && root) root->SetTopWidget(this);
        PlaySound(4);
        for (auto& e : effects_) CallUiHook(kHookEffectStart, &e, this);
        FireEvent(kOnSelfShow, UiEventArgs::Of(wasVisible));
        // Checked after the show event, so a position set by its handler is covered too.
        if (edgecheck_ & 0x1) CheckScreenEdge();
    } else {
        alphastate_ = 0;
        state_ &= ~(kStateHot | kStatePressed | kStateMoving | kStateVisible);
        if (root) {
            // The root must let go of a hidden widget as press target, capture, focus and top
            // widget, or input would still reach it.
            root->ForgetPressWithin(this);
            if (root->GetCapture() == this) root->SetCapture(nullptr);
            if (root->GetFocus() == this) root->SetFocus(nullptr);
            if (root->GetTopWidget() == this) root->SetTopWidget(nullptr);
        }
        PlaySound(5);
        if (!effects_.empty() || (style_ & kStyleEffectHooks)) {
            UiEffectRecord empty;
            CallUiHook(kHookEffectStop, &empty, this);
        }
        FireEvent(kOnSelfHide, UiEventArgs::Of(wasVisible));
    }
    // Whoever drives the client from outside (the log-in road of the tests)
    // acts on a dialog only once it is up: a top-level window says when it
    // comes and goes.
    if (root && parent_ == root && wasVisible != (shown ? 1 : 0))
        LogMessage("window %s: %s", shown ? "shown" : "hidden", GetName().c_str());
    if (parent_) parent_->Notify(11, 0, reinterpret_cast<intptr_t>(this));
}

void WIDGET::SetEnabled(bool enabled) {
    if (enabled) {
        state_ &= ~kStateDisabled;
        return;
    }
    state_ |= kStateDisabled;
    UiRoot* root = GetUiRoot();
    // The focus passes to the parent, or to nothing when there is none. The disabled bit is
    // already set here, so code run by the focus change sees the widget as disabled.
    if (IsFocused() && root) root->SetFocus(parent_);
    state_ &= ~(kStateHot | kStatePressed | kStateMoving);
}

void WIDGET::SetChecked(bool checked) {
    // The old value goes out as the second event argument. The event fires even when nothing
    // changed, so handlers must compare the two if they care.
    int old = IsChecked() ? 1 : 0;
    SetStateBits(kStateChecked, checked);
    FireEvent(kOnCheck, UiEventArgs::Of(checked ? 1 : 0, old));
}

bool WIDGET::IsShownInTree() const {
    for (const WIDGET* w = this; w; w = w->parent_)
        if (!(w->state_ & kStateVisible)) return false;
    return true;
}

bool WIDGET::IsEnabledInTree() const {
    for (const WIDGET* w = this; w; w = w->parent_)
        if (!w->IsEnabled()) return false;
    return true;
}

// The walk starts at the parent, so a widget is not its own ancestor; null gives false.
bool WIDGET::IsAncestorOf(const WIDGET* widget) const {
    if (!widget) return false;
    for (const WIDGET* w = widget->parent_; w; w = w->parent_)
        if (w == this) return true;
    return false;
}

// ---- focus ------------------------------------------------------------------------

void WIDGET::GainFocus() {
    UiRoot* root = GetUiRoot();
    if (IsTextInput() && root) root->SetInputTarget(this);
    UiImeRecord ime;
    ime.on = (WantsInputMethod() && (state_ & kStateImeOn)) ? 1 : 0;
    CallUiHook(kHookImeSwitch, &ime, this);
    state_ |= kStateFocused;
    // The parent remembers the tab stop of the child that last had the focus.
    if (parent_) parent_->childstop_ = tabstop_;
    for (WIDGET* w = this; w; w = w->parent_) w->SetSelected(true);
    HandleMessage(kMsgFocusGained, 0, 0);
}

void WIDGET::LoseFocus() {
    UiRoot* root = GetUiRoot();
    // The input target is dropped only while it is still this widget, so a target set meanwhile by
    // another one survives. Bit 0x8 of extendstyle_ keeps it in spite of the lost focus.
    if (!(extendstyle_ & 0x8) && IsTextInput() && root && root->GetInputTarget() == this)
        root->SetInputTarget(nullptr);
    UiImeRecord ime;
    CallUiHook(kHookImeSwitch, &ime, this);
    state_ &= ~(kStateFocused | kStateHot | kStatePressed | kStateMoving);
    // This clears the selection up to the top, shared ancestors included. When the focus moves
    // between siblings, LoseFocus must therefore run before the other's GainFocus, which selects
    // the chain again.
    for (WIDGET* w = this; w; w = w->parent_) w->SetSelected(false);
    HandleMessage(kMsgFocusLost, 0, 0);
}
