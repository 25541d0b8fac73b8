/*
 * Holds a point as two fractions of the client size and turns it into a number by reading the
 * palette pixel there. Mouse presses, drags and writes to properties 23 and 24 can change the
 * fractions and then sample. Sampling uses the same point calculation as drawing, so the marker
 * and the value agree. A changed value is stored first and then reported; an unchanged one fires
 * nothing.
 */
#include "ui/classes/picker.h"

#include <cmath>
#include <cstdio>

#include "display/include/display.h"
#include "ui/script/script_value.h"

void PICKER::ResetProperties() {
    WIDGET::ResetProperties();
    fracX_ = 1.0;
    fracY_ = 0.0;
    value_ = 0.0;
    cursor_.Reset();
}

void PICKER::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    if (table.Get("cursorpic")) SetPicture(cursor_, table.GetStringOf("cursorpic"));
}

void PICKER::SetProperty(const PropValue& p) {
    switch (p.id) {
    // A direct write stores the number only: the point stays where it is and no event fires.
    case 10: value_ = p.value; return;
    case 23:
        // A point dragged outside the palette stays where it is.
        if (fracX_ >= 0 && fracX_ <= 1) {
            fracX_ = p.value;
            Sample();
        }
        return;
    case 24:
        if (fracY_ >= 0 && fracY_ <= 1) {
            fracY_ = p.value;
            Sample();
        }
        return;
    default: WIDGET::SetProperty(p); return;
    }
}

void PICKER::GetProperty(PropValue& p) {
    switch (p.id) {
    case 10: p.value = value_; return;
    case 23: p.value = fracX_; return;
    case 24: p.value = fracY_; return;
    default: WIDGET::GetProperty(p); return;
    }
}

UiPoint PICKER::CursorPoint() const {
    // Fraction 0.25 of width 200 with offset 10 gives 60. Non-finite or huge results become 0,
    // since converting them to int32_t would be undefined.
    auto at = [](int size, double frac, int offset) {
        const double v = size * frac + offset;
        return static_cast<int32_t>(std::isfinite(v) && std::fabs(v) < 2e9 ? std::trunc(v) : 0);
    };
    return {at(clientRect_.w, fracX_, clientRect_.x), at(clientRect_.h, fracY_, clientRect_.y)};
}

void PICKER::SetFromPoint(int x, int y) {
    // x is relative to the client area and is not clamped, so a drag 20 left of a 200 wide area
    // stores -0.1. An empty area gives 0 instead of a division by zero.
    fracX_ = clientRect_.w > 0 ? static_cast<double>(x) / clientRect_.w : 0;
    fracY_ = clientRect_.h > 0 ? static_cast<double>(y) / clientRect_.h : 0;
    Sample();
}

void PICKER::Sample() {
    const PicturePtr& palette = pictures_[0];
    if (!palette) return;
    // The pixel drawn under the cursor: the cursor point already holds the
    // client offset, so it is counted once.
    const UiPoint p = CursorPoint();
    const uint32_t pixel = palette->GetPixel(p.x - picturePos_[0].x, p.y - picturePos_[0].y, frame_);
    SetValue(static_cast<double>(pixel));
}

void PICKER::SetValue(double v) {
    if (v == value_) return;
    value_ = v;
    // The colour goes to the handler as the number it is: the formatted
    // text stands in the call as an expression, not as a quoted string.
    char text[64];
    snprintf(text, sizeof text, "%10.4f", v);
    FireEventText(kOnValueChange, text);
}

int PICKER::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    const int mx = static_cast<int16_t>(lparam & 0xFFFF), my = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    switch (message) {
    case kMsgLButtonDown:
        SetStateBits(kStatePressed, true);
        // CursorPoint adds the client offset back, so it is taken off here along with the widget
        // origin.
        SetFromPoint(mx - rect_.x - clientRect_.x, my - rect_.y - clientRect_.y);
        FireEvent(kOnClick);
        return 1;
    case kMsgLButtonUp: SetStateBits(kStatePressed, false); return 1;
    case kMsgMouseMove:
        if (state_ & kStatePressed) SetFromPoint(mx - rect_.x - clientRect_.x, my - rect_.y - clientRect_.y);
        break;
    default: break;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

void PICKER::DrawCovers() {
    WIDGET::DrawCovers();
    IDisplay* d = Display();
    if (!d || !cursor_) return;
    const Rect c = GetClientRect();
    const UiPoint p = CursorPoint();
    d->PushClipRect(c.x, c.y, c.w, c.h);
    // Centres the picture on the point: a 16 wide cursor starts 8 to the left, and the clip cuts
    // off what overhangs.
    cursor_->DrawPicture(rect_.x + p.x - cursor_->GetWidth() / 2, rect_.y + p.y - cursor_->GetHeight() / 2, 0, 0,
                         0xFFFFFFFFu);
    d->PopClipState();
}
