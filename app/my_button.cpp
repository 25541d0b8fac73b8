/*
 * Keeps the state of an owner-drawn button and decides what a paint should show, while the drawing
 * itself is left to others. Attach has to come first, because SetBitmaps and SetTooltip fail
 * without a window. From then on WindowProc turns enable and mouse messages into flags and asks
 * the window for a repaint. PaintFace, CaptionColour and GradientColour only read those flags, so
 * they can be asked at any time.
 */
#include "app/my_button.h"

#include "platform/winmsg.h"

namespace {

// Captions and tooltips are cut to this many bytes.
constexpr size_t kTextMax = 255;
constexpr Rgb kNormalPens[4] = {{250, 196, 88}, {251, 202, 106}, {252, 210, 121}, {229, 151, 0}};
constexpr Rgb kFocusedPens[4] = {{153, 198, 252}, {162, 189, 252}, {162, 201, 255}, {162, 201, 255}};

}  // namespace

const Rgb* CMyButton::NormalPenColours() { return kNormalPens; }
const Rgb* CMyButton::FocusedPenColours() { return kFocusedPens; }

bool CMyButton::Attach(IButtonWindow* window, const ButtonParentFrame& parent) {
    if (!window) return false;
    window_ = window;
    parent_ = parent;
    return true;
}

// Only the normal bitmap is needed for bitmap painting. The others load in the order hover,
// pressed, disabled and stop at the first failure, so false can still leave the earlier faces in
// use.
bool CMyButton::SetBitmaps(int normalId, int hoverId, int pressedId, int disabledId, bool resizeToBitmap) {
    if (!window_ || !enabled_) return false;
    int w = 0, h = 0;
    if (!window_->LoadBitmap(normalId, &w, &h)) return false;
    if (resizeToBitmap) {
        ButtonRect r = window_->GetRect();
        // GetRect answers in screen coordinates and MoveTo takes the parent's, so a button at
        // screen x 140 under a parent at 100 moves to 40.
        window_->MoveTo(r.x - parent_.originX, r.y - parent_.originY, w, h);
    }
    window_->Invalidate();
    bitmapsLoaded_ = true;
    bitmapFaces_[0] = true;
    const int others[3] = {hoverId, pressedId, disabledId};
    for (int i = 0; i < 3; ++i) {
        int ow = 0, oh = 0;
        if (!window_->LoadBitmap(others[i], &ow, &oh)) return false;
        bitmapFaces_[i + 1] = true;
    }
    return true;
}

bool CMyButton::SetTooltip(const char* text) {
    if (!window_) return false;
    if (!tooltipCreated_) {
        if (!window_->CreateTooltip()) return false;
        tooltipCreated_ = true;
    }
    // A null text keeps the tooltip set before and adds it again below.
    if (text) tooltip_.assign(text, std::string(text).size() < kTextMax ? std::string(text).size() : kTextMax);
    if (window_->HasTool()) {
        window_->DeleteTool();
        window_->DebugText("Set ToolTip Already");
    }
    return window_->AddTool(tooltip_);
}

bool CMyButton::SetCaption(const char* text, uint32_t colour) {
    if (!text) return false;
    std::string s(text);
    caption_ = s.substr(0, kTextMax);
    textColour_ = colour;
    return true;
}

intptr_t CMyButton::WindowProc(uint32_t message, uintptr_t wParam, int cx, int cy) {
    switch (message) {
        case WM_ENABLE:
            enabled_ = wParam != 0;
            if (window_) window_->Invalidate();
            return 0;
        case WM_PAINT:
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
            // The new place is the rectangle at the grab plus the distance the cursor has gone
            // since: grabbed at 500 with the left edge at 480, a cursor at 530 gives 510, before
            // the parent's offsets come off.
            if (rightDragging_ && dragAllowed_ && window_) {
                // Follow the cursor, keeping the grab point: the caption counts
                // only vertically and the sizing edge only horizontally.
                const int x = cx + dragStartRect_.x - dragStartX_ - parent_.originX - parent_.borderWidth -
                              parent_.edgeWidth - 1;
                const int y = cy + dragStartRect_.y - dragStartY_ - parent_.originY - parent_.captionHeight -
                              parent_.borderWidth - 1;
                window_->MoveTo(x, y, dragStartRect_.width, dragStartRect_.height);
            }
            if (!hovered_) {
                hovered_ = true;
                if (window_) window_->Invalidate();
            }
            return 0;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            clickX_ = cx;
            clickY_ = cy;
            if (window_) window_->Invalidate();
            return 0;
        case WM_LBUTTONUP:
            pressed_ = false;
            if (window_) window_->Invalidate();
            return 0;
        case WM_RBUTTONDOWN:
            rightDragging_ = true;
            dragStartX_ = cx;
            dragStartY_ = cy;
            if (window_) dragStartRect_ = window_->GetRect();
            return 0;
        case WM_RBUTTONUP:
            rightDragging_ = false;
            return 0;
        case WM_MOUSELEAVE:
            hovered_ = rightDragging_ = focus_ = false;
            if (window_) window_->Invalidate();
            return 0;
        default:
            return 0;
    }
}

// Disabled outranks pressed, and pressed outranks hover. A face whose bitmap did not load falls
// through, so a pressed button without a pressed bitmap shows the hover face while the cursor is
// over it.
CMyButton::Face CMyButton::PaintFace() const {
    if (!bitmapsLoaded_) return Face::Plain;
    if (!enabled_) return bitmapFaces_[3] ? Face::Disabled : Face::Normal;
    if (pressed_ && bitmapFaces_[2]) return Face::Pressed;
    if ((hovered_ || focus_) && bitmapFaces_[1]) return Face::Hover;
    return Face::Normal;
}

uint32_t CMyButton::CaptionColour(uint32_t systemGrey) const { return enabled_ ? textColour_ : systemGrey; }

// The channels darken at different rates as i grows: at 63, d is 234, e is 243 and f is 240, so an
// idle button ends at {234, 234, 243} and a hovered one at {240, 240, 243}.
Rgb CMyButton::GradientColour(int i) const {
    const uint8_t d = static_cast<uint8_t>(255 - i / 3);
    const uint8_t e = static_cast<uint8_t>(255 - i / 5);
    const uint8_t f = static_cast<uint8_t>(255 - i / 4);
    if (hovered_) return {f, f, focus_ ? d : e};
    return {d, d, focus_ ? f : e};
}

// Scales the row to 0..63: in a height of 20, row 10 gives 10 * 63 / 20 = 31. Rows outside the
// rectangle are clamped, and an empty height answers 0 before the division.
int CMyButton::GradientIndexForRow(int y, int top, int height) {
    if (height <= 0) return 0;
    int i = (y - top) * (kGradientSteps - 1) / height;
    return i < 0 ? 0 : (i > kGradientSteps - 1 ? kGradientSteps - 1 : i);
}
