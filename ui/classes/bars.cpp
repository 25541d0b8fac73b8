/*
 * Keeps an integer position inside a range for two widgets and turns it into pixels. In the scroll
 * bar, presses, wheel, arrow clicks and thumb moves end in SetPosition, which clamps, moves the
 * thumb, then tells the buddy widget and the script. The thumb is a child widget whose place is
 * read back as well as written, so the two offset conversions must stay matched. The progress bar
 * holds two values: pos_ changes at once, while shown_ is moved toward it by Update after a delay.
 * Its Draw clips one picture to each value, which leaves the difference visible as a trail.
 */
#include "ui/classes/bars.h"

#include <algorithm>

#include "display/include/display.h"
#include "ui/classes/buttons.h"
#include "ui/classes/saturate.h"
#include "ui/script/script_value.h"

namespace {

// The cast gives null for a value that is not a list, so callers test the result before reading a
// pair from it.
const ScriptList* ListOf(const ScriptTable& t, const char* key) {
    return dynamic_cast<const ScriptList*>(t.Get(key));
}

}  // namespace

// ---- SCROLLBAR -------------------------------------------------------------------------

void SCROLLBAR::ResetProperties() {
    WIDGET::ResetProperties();
    pos_ = minValue_ = maxValue_ = 0;
    pageSize_ = 32;
    minBtnSize_ = 8;
    maxBtnSize_ = 800;
    holdTime_ = 0;
    repeatDelay_ = static_cast<double>(0.4f);
    lastMouseX_ = lastMouseY_ = 0;
    // By default only the enabled state follows the range. The thumb keeps its own size until
    // kScrollThumbFollowsRange is set.
    extendstyle_ = kScrollEnableWithRange;
}

void SCROLLBAR::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    // The range comes before "pos" because SetPosition clamps to the bounds held at that moment;
    // with 0 to 0 still in place, any position would become 0.
    if (const ScriptList* range = ListOf(table, "range")) {
        int a = 0, b = 0;
        range->GetIntPair(a, b);
        SetRange(a, b);
    }
    minBtnSize_ = table.GetIntOf("minbtnsize", minBtnSize_);
    maxBtnSize_ = table.GetIntOf("maxbtnsize", maxBtnSize_);
    pageSize_ = table.GetIntOf("pagesize", pageSize_);
    double pos = 0;
    if (table.GetNumberOf("pos", pos)) SetPosition(static_cast<int>(pos), true);
}

void SCROLLBAR::SetProperty(const PropValue& p) {
    switch (p.id) {
    case 10:
    case 19: SetPosition(static_cast<int>(p.value), true); return;
    // Ids 11 and 12 store the bound alone: nothing is clamped, sent or moved here, unlike in
    // SetRange.
    case 11: minValue_ = static_cast<int32_t>(p.value); return;
    case 12: maxValue_ = static_cast<int32_t>(p.value); return;
    default: WIDGET::SetProperty(p); return;
    }
}

void SCROLLBAR::GetProperty(PropValue& p) {
    switch (p.id) {
    case 10:
    case 19: p.value = pos_; return;
    case 11: p.value = minValue_; return;
    case 12: p.value = maxValue_; return;
    default: WIDGET::GetProperty(p); return;
    }
}

void SCROLLBAR::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    if (!child) return;
    // The button child becomes the thumb that Thumb() returns, and a button added later takes its
    // place. A spin is linked the other way: this bar becomes its buddy, so its clicks arrive in
    // Notify.
    if (child->GetKind() == kKindButton) SetRelation(kRelBlock, 0, child->GetPath(), child);
    if (child->GetKind() == kKindSpin) child->SetRelation(kRelBuddy, 0, GetPath(), this);
}

void SCROLLBAR::RemoveChild(WIDGET* child) {
    // The links are cut before the base removes the child, so Thumb() cannot return a widget that
    // has left the bar.
    if (child && GetRelation(kRelBlock) == child) SetRelation(kRelBlock, 0, "", nullptr);
    if (child && child->GetKind() == kKindSpin) child->SetRelation(kRelBuddy, 0, "", nullptr);
    WIDGET::RemoveChild(child);
}

void SCROLLBAR::SetRange(int min, int max) {
    const bool filled = min < max;
    if (extendstyle_ & kScrollEnableWithRange) SetEnabled(filled);
    // Shown or hidden only on a change: each Show plays a sound, starts
    // effects and tells scripts and the parent.
    if ((extendstyle_ & kScrollShowWithRange) && HasVisibleStyle() != filled) Show(filled);
    // An empty or reversed range changes only the enabled and shown state. The old bounds and
    // position stay, so SetRange(0, 0) on a bar of 0 to 50 leaves 0 to 50.
    if (!filled) return;
    minValue_ = min;
    maxValue_ = max;
    // The buddy hears of the new range with the position not yet corrected. If that lies outside,
    // SetPosition follows with code 3.
    if (WIDGET* owner = GetRelation(kRelBuddy)) owner->Notify(4, pos_, reinterpret_cast<intptr_t>(this));
    // A position outside the new range goes to min, not to the nearer end: 80 becomes 0 when 0 to
    // 100 shrinks to 0 to 50.
    if (pos_ < minValue_ || pos_ > maxValue_) SetPosition(min, true);
    SizeThumb();
}

int SCROLLBAR::SetPosition(int value, bool notify) {
    if (value < minValue_) value = minValue_;
    if (value > maxValue_) value = maxValue_;
    pos_ = value;
    PlaceThumb();
    if (notify) {
        // The buddy or the script handler may drop the last other reference to this bar, and pos_
        // is still read after both calls. They run even when the value did not change.
        auto keep = RefPtr<WIDGET>::Share(this);
        if (WIDGET* owner = GetRelation(kRelBuddy)) owner->Notify(3, pos_, reinterpret_cast<intptr_t>(this));
        FireEvent(kOnValueChange, UiEventArgs::Of(pos_));
    }
    return pos_;
}

// Maps a pixel offset along the thumb's travel to a position, rounding toward zero. For 0 to 10
// over 100 pixels, offset 25 gives 2 forward and 7 backward. The result is not limited to the
// range when offset lies outside 0 to length. The products are 64-bit so that large ranges do not
// overflow.
int SCROLLBAR::PositionFromOffset(int offset, int length) const {
    if (length <= 0) return minValue_;
    const int64_t range = static_cast<int64_t>(maxValue_) - minValue_;
    if (Forward()) return Clamp32(minValue_ + range * offset / length);
    return Clamp32(minValue_ + (static_cast<int64_t>(length) - offset) * range / length);
}

int SCROLLBAR::OffsetFromPosition(int position, int length) const {
    if (maxValue_ <= minValue_) {
        const bool atMax = extendstyle_ & kScrollEmptyAtMax;
        // The minValue end is 0 forward and length backward; the maxValue end the other way.
        return (Forward() != atMax) ? 0 : length;
    }
    // The inverse of PositionFromOffset, except for rounding: position 2 of 0 to 10 over 100
    // pixels gives 20 forward and 80 backward. The test above keeps the divisor positive.
    const int64_t v = (static_cast<int64_t>(position) - minValue_) * length /
                      (static_cast<int64_t>(maxValue_) - minValue_);
    return Clamp32(Forward() ? v : length - v);
}

int SCROLLBAR::ThumbOffset(WIDGET* thumb) const {
    const Rect c = GetClientRect();
    return Vertical() ? thumb->GetRect().y - c.y : thumb->GetRect().x - c.x;
}

void SCROLLBAR::SizeThumb() {
    WIDGET* thumb = Thumb();
    if (!(extendstyle_ & kScrollThumbFollowsRange) || !thumb) return;
    // The thumb gives up one pixel for each unit of range: a 200 pixel track with 0 to 50 wants
    // 150, while 0 to 500 wants -300 and gets minBtnSize_. The inner max keeps the upper limit
    // from falling below the lower, which std::clamp requires.
    const int64_t wanted = static_cast<int64_t>(ClientLength()) - (static_cast<int64_t>(maxValue_) - minValue_);
    const int length = Clamp32(std::clamp<int64_t>(wanted, minBtnSize_, std::max(minBtnSize_, maxBtnSize_)));
    Rect r = thumb->GetRect();
    (Vertical() ? r.h : r.w) = length;
    thumb->SetRectRaw(r);
    // These rectangles start at 0, 0, while r keeps the thumb's place. All must change together,
    // or drawing and dragging would use the old size.
    const Rect own{0, 0, r.w, r.h};
    thumb->SetCaptionRectRaw(own);
    thumb->SetClientRectRaw(own);
    thumb->SetDragRectRaw(own);
}

void SCROLLBAR::PlaceThumb() {
    WIDGET* thumb = Thumb();
    if (!thumb) return;
    const int length = ClientLength() - ThumbLength(thumb);
    // Several pixels can stand for one position. A thumb already on a matching pixel stays there;
    // otherwise a drag to offset 25 that reads as 2 would jump back to 20.
    if (PositionFromOffset(ThumbOffset(thumb), length) == pos_) return;
    const Rect c = GetClientRect();
    const int offset = OffsetFromPosition(pos_, length);
    if (Vertical())
        thumb->SetY(c.y + offset);
    else
        thumb->SetX(c.x + offset);
}

void SCROLLBAR::TakeThumbPosition() {
    WIDGET* thumb = Thumb();
    if (!thumb) return;
    SetPosition(PositionFromOffset(ThumbOffset(thumb), ClientLength() - ThumbLength(thumb)), true);
}

void SCROLLBAR::PageTowardPoint(int x, int y) {
    const Rect c = GetClientRect();
    if (!(x > c.x && x < c.x + c.w && y > c.y && y < c.y + c.h)) return;
    WIDGET* thumb = Thumb();
    if (!thumb || thumb->HitTest(x, y)) return;
    // Only the direction toward target matters, so it may pass the end of the range; StepBy clamps
    // through SetPosition. Equal values do nothing, which ends paging when the position reaches
    // the point.
    const int target = PositionFromOffset(Vertical() ? y - c.y : x - c.x, ClientLength() - ThumbLength(thumb));
    if (pos_ < target)
        StepBy(pageSize_);
    else if (pos_ > target)
        StepBy(-pageSize_);
}

bool SCROLLBAR::IsAnyChildPressed() const {
    return std::any_of(children_.begin(), children_.end(), [](WIDGET* c) { return c->IsPressed(); });
}

int SCROLLBAR::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // Each half is read as a signed 16-bit number, so 0xFFFF becomes -1 and points left of or
    // above the origin keep their sign.
    const int x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    switch (message) {
    case kMsgLButtonDown:
        SetStateBits(kStatePressed, true);
        lastMouseX_ = x;
        lastMouseY_ = y;
        PageTowardPoint(x, y);
        return 1;
    case kMsgMouseMove:
        // Update pages toward the remembered point, so a held press follows the pointer.
        lastMouseX_ = x;
        lastMouseY_ = y;
        break;
    case kMsgWheel: {
        const int delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
        StepBy(delta > 0 ? mousedelta_ : -mousedelta_);
        return 1;
    }
    default:
        break;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

int SCROLLBAR::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 2) {
        // A spin's click passes its style bits in a, and bit 0x4 chooses the direction. An arrow
        // therefore moves a whole pageSize_.
        StepBy((a & 0x4) ? pageSize_ : -pageSize_);
        return 1;
    }
    if (code == 10) {
        TakeThumbPosition();
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

int SCROLLBAR::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    // The same keys that BUTTON::OnKeyDown passes on. The buddy decides what they do, so the bar
    // itself does not move here.
    if (key == 33 || key == 34 || (key >= 37 && key <= 40))
        if (WIDGET* owner = GetRelation(kRelBuddy)) return owner->OnKeyDown(key, flags, repeat);
    return WIDGET::OnKeyDown(key, flags, repeat);
}

void SCROLLBAR::OnSizeChanged() {
    WIDGET::OnSizeChanged();
    // The size must come first, because the thumb's travel is the client length less the thumb's
    // length.
    SizeThumb();
    PlaceThumb();
}

void SCROLLBAR::Update(double seconds) {
    if (WIDGET* thumb = Thumb()) {
        const bool room = ClientLength() > 0;
        if (thumb->HasVisibleStyle() != room) thumb->Show(room);  // on a change only, as in SetRange
    }
    if (state_ & kStatePressed) {
        holdTime_ += seconds;
        // holdTime_ is not cleared while the press lasts, so once the delay has passed every
        // Update pages again.
        if (holdTime_ > repeatDelay_) PageTowardPoint(lastMouseX_, lastMouseY_);
    } else {
        holdTime_ = 0;
    }
    WIDGET::Update(seconds);
}

int SCROLLBAR::Draw() {
    const int r = WIDGET::Draw();
    if (extendstyle_ & kScrollFillTrack) DrawTrackFill();
    return r;
}

void SCROLLBAR::DrawTrackFill() {
    IDisplay* d = Display();
    if (!d || maxValue_ <= minValue_) return;
    WIDGET* thumb = Thumb();
    const int length = ClientLength() - (thumb ? ThumbLength(thumb) : 0);
    // The fill covers the position's share of the thumb's travel: 25 in 0 to 100, with a 220 pixel
    // track and a 20 pixel thumb, fills 50. A backward bar fills from its far end.
    const int fill = Clamp32(static_cast<int64_t>(length) * (static_cast<int64_t>(pos_) - minValue_) /
                             (static_cast<int64_t>(maxValue_) - minValue_));
    const Rect c = GetClientRect();
    const uint32_t colour = ApplyRenderFactor(colors_[1]);
    const int breadth = Vertical() ? c.w : c.h;
    if (fill <= 0 || breadth <= 0) return;
    if (Vertical())
        d->FillRect(c.x, Forward() ? c.y : c.y + c.h - fill, c.w, fill, colour);
    else
        d->FillRect(Forward() ? c.x : c.x + c.w - fill, c.y, fill, c.h, colour);
}

bool SCROLLBAR::SnapChild(int& x, int& y, WIDGET* child) {
    const Rect c = GetClientRect();
    const Rect r = child ? child->GetRect() : Rect{};
    x = std::max(x, c.x);
    y = std::max(y, c.y);
    // The far edge is applied last, so a child larger than the client area lines up with the right
    // and bottom edges. A null child counts as having no size.
    x = std::min(x, c.x + c.w - r.w);
    y = std::min(y, c.y + c.h - r.h);
    return true;
}

// ---- PROGRESSBAR --------------------------------------------------------------------------

void PROGRESSBAR::ResetProperties() {
    WIDGET::ResetProperties();
    cover_.Reset();
    layer_.Reset();
    aimer_.Reset();
    aimerFrame_ = pos_ = minValue_ = shown_ = 0;
    maxValue_ = 100;
    step_ = 10;
    delayTime_ = 0.2;
    slowTime_ = stepTimer_ = delayTimer_ = 0;
}

void PROGRESSBAR::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    double v = 0;
    if (table.GetNumberOf("step", v)) {
        const int64_t range = std::llabs(static_cast<int64_t>(maxValue_) - minValue_);
        const int64_t s = static_cast<int64_t>(v);
        step_ = range >= std::llabs(s) ? static_cast<int32_t>(s) : 1;
    }
    if (const ScriptList* range = ListOf(table, "range")) range->GetIntPair(minValue_, maxValue_);
    // SetPos clamps, so the range is read first. shown_ is left alone and Update then runs it up
    // to the loaded value.
    if (table.GetNumberOf("pos", v)) SetPos(static_cast<int>(v));
    delayTime_ = table.GetDoubleOf("delaytime", delayTime_);
    slowTime_ = table.GetDoubleOf("slowtime", slowTime_);
    const std::string aimer = table.GetStringOf("progressaimer"), cover = table.GetStringOf("progresscover"),
                      layer = table.GetStringOf("progresslayer");
    if (!aimer.empty()) SetPicture(aimer_, aimer);
    if (!cover.empty()) SetPicture(cover_, cover);
    if (!layer.empty()) SetPicture(layer_, layer);
}

void PROGRESSBAR::SetProperty(const PropValue& p) {
    switch (p.id) {
    case 10:
        SetPos(static_cast<int>(p.value));
        // Id 10 moves both values at once, so no trail appears; id 19 leaves shown_ to catch up.
        shown_ = pos_;
        return;
    case 11: minValue_ = static_cast<int32_t>(p.value); return;
    case 12: maxValue_ = static_cast<int32_t>(p.value); return;
    case 13: step_ = static_cast<int32_t>(p.value); return;
    case 19: SetPos(static_cast<int>(p.value)); return;
    default: WIDGET::SetProperty(p); return;
    }
}

void PROGRESSBAR::GetProperty(PropValue& p) {
    switch (p.id) {
    case 11: p.value = minValue_; return;
    case 12: p.value = maxValue_; return;
    case 13: p.value = step_; return;
    case 19: p.value = pos_; return;
    default: WIDGET::GetProperty(p); return;
    }
}

void PROGRESSBAR::SetPos(int value) {
    pos_ = value < minValue_ ? minValue_ : std::min(value, maxValue_);
    // Each new value restarts the wait, so a quick run of changes holds the trail still until the
    // last one has aged delayTime_.
    delayTimer_ = delayTime_;
}

int PROGRESSBAR::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 2) {
        const int64_t candidate = static_cast<int64_t>(pos_) + ((a & 0x4) ? step_ : -static_cast<int64_t>(step_));
        // A step that would leave the range is dropped, not cut short: from 95 with step 10 and
        // maximum 100, the value stays 95.
        if (candidate >= minValue_ && candidate <= maxValue_) pos_ = static_cast<int32_t>(candidate);
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

void PROGRESSBAR::AdvanceFrame() {
    WIDGET::AdvanceFrame();
    ++aimerFrame_;
}

void PROGRESSBAR::WrapFrame() {
    WIDGET::WrapFrame();
    // The aimer has its own frame counter, since its picture may have another number of frames
    // than the widget's.
    if (aimer_ && aimerFrame_ >= aimer_->GetFrameCount()) aimerFrame_ = 0;
}

void PROGRESSBAR::Update(double seconds) {
    // One timer runs per call: first the delay, then the pause between steps. With slowTime_ at 0,
    // shown_ moves on each Update after the delay.
    if (delayTimer_ > 0) {
        delayTimer_ -= seconds;
    } else if (stepTimer_ > 0) {
        stepTimer_ -= seconds;
    } else {
        const int64_t step = std::llabs(static_cast<int64_t>(step_));
        // step_ may be negative, so its size is used and the comparison gives the direction. The
        // limit stops an overshoot: 23 going to 20 by 10 lands on 20.
        if (shown_ > pos_)
            shown_ = static_cast<int32_t>(std::max<int64_t>(pos_, shown_ - step));
        else if (shown_ < pos_)
            shown_ = static_cast<int32_t>(std::min<int64_t>(pos_, shown_ + step));
        stepTimer_ = slowTime_;
    }
    WIDGET::Update(seconds);
}

Rect PROGRESSBAR::BarRect(int value) const {
    const Rect c = GetClientRect();
    if (maxValue_ == minValue_) return Rect{c.x, c.y, 0, 0};
    const double f = (static_cast<double>(value) - minValue_) / (static_cast<double>(maxValue_) - minValue_);
    if (!(style_ & kStyleVertical)) return Rect{c.x, c.y, static_cast<int>(f * c.w), c.h};
    // A vertical bar grows upward from the bottom: value 25 of 0 to 100 in a height of 200 starts
    // 150 down and is 50 high.
    return Rect{c.x, c.y + static_cast<int>(c.h * (1 - f)), c.w, static_cast<int>(f * c.h)};
}

int PROGRESSBAR::Draw() {
    const int r = WIDGET::Draw();
    IDisplay* d = Display();
    // An empty range has no proportion to show.
    if (d && maxValue_ != minValue_) {
        const uint32_t colour = ApplyRenderFactor(colors_[1]);
        auto clipped = [&](const PicturePtr& picture, const Rect& clip, int x, int y, int frame) {
            if (clip.w <= 0 || clip.h <= 0) return;
            d->PushClipRect(clip.x, clip.y, clip.w, clip.h);
            picture->DrawPicture(x, y, frame, 0, colour);
            d->PopClipState();
        };
        // The layer goes under the cover. After a drop, shown_ is above pos_ and the part between
        // them stays uncovered; after a rise the cover hides it.
        if (layer_) {
            const Rect b = BarRect(shown_);
            clipped(layer_, b, b.x, b.y, CurrentFrame());
        }
        if (cover_) {
            const Rect b = BarRect(pos_);
            clipped(cover_, b, b.x, b.y, CurrentFrame());
        }
        // The aimer appears only while the trail is falling, centred on the right end of the
        // current bar: an end at 150 and a width of 20 span 140 to 160.
        if (aimer_ && pos_ < shown_) {
            const Rect b = BarRect(pos_);
            const Rect m{b.x + b.w - aimer_->GetWidth() / 2, b.y + (b.h - aimer_->GetHeight()) / 2, aimer_->GetWidth(),
                         aimer_->GetHeight()};
            clipped(aimer_, m, m.x, m.y, aimerFrame_);
        }
    }
    // Drawn last so the text lies over the pictures, and outside the test so an empty range still
    // shows its caption.
    DrawCaption();
    return r;
}
