/*
 * Shows a caption as rich text, can size the widget to that text and can make it blink. SetText
 * stores the string, parses it into rich_ and refits through Invalidate; Draw and IsLinkAt then
 * use the same rich_ with the same caption rectangle, text size and row spacing, so a link is hit
 * where it is drawn. Update runs the blink timer, and Draw reads the resulting flashPhase_.
 */
#include "ui/classes/label.h"

#include <algorithm>
#include <climits>

#include "ui/script/script_value.h"

void LABEL::SetText(const std::string& text) {
    WIDGET::SetText(text);
    rich_.SetText(text.c_str(), richmode_, richflag_);
    Invalidate();
}

void LABEL::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    flashLive_ = table.GetIntOf("flashlive", flashLive_);
    flashDeath_ = table.GetIntOf("flashdeath", flashDeath_);
}

void LABEL::ResetProperties() {
    WIDGET::ResetProperties();
    flashTimer_ = 0;
    flashPhase_ = 1;
    flashLive_ = 700;
    flashDeath_ = 400;
    minheight_ = 0;
    maxwidth_ = 800;
    // Comes last because the refit inside SetText reads minheight_ and maxwidth_; the qualified
    // name keeps the call from reaching a subclass override.
    LABEL::SetText("");
}

void LABEL::Update(double seconds) {
    if (style_ & kLabelFlash) {
        flashTimer_ += static_cast<int32_t>(seconds * 1000);
        // Phase 1 is shown, phase 0 hidden. The overshoot is dropped: 710 ms against 700 starts
        // the next phase at 0, not 10.
        if ((flashPhase_ == 1 && flashTimer_ > flashLive_) || (flashPhase_ == 0 && flashTimer_ > flashDeath_)) {
            flashTimer_ = 0;
            flashPhase_ ^= 1;
        }
    }
    WIDGET::Update(seconds);
}

int LABEL::IsLinkAt(int x, int y, TagRecord* link) {
    if (rich_.GetItemCount() == 0) return 0;
    const Rect r = GetCaptionRect();
    return rich_.HitTest(link, x, y, r.x, r.y, r.w, r.h, textsize_, rowspace_, static_cast<uint32_t>(textstyle_));
}

void LABEL::Invalidate() {
    const bool fitW = style_ & kLabelFitWidth, fitH = style_ & kLabelFitHeight;
    if (!fitW && !fitH) return;
    int w = std::max(rect_.w - 2 * marginh_, textsize_);
    int h = std::max(rect_.h - 2 * marginv_, textsize_);
    if (fitW && fitH) {
        int mw = INT_MAX, mh = INT_MAX;
        rich_.Layout(&mw, &mh, textsize_, rowspace_, false);
        // Text 1000 wide with maxwidth_ 800 is laid out again at 800; the height is opened again
        // to take the wrapped rows.
        if (mw > maxwidth_) {
            mw = maxwidth_;
            mh = INT_MAX;
            rich_.Layout(&mw, &mh, textsize_, rowspace_, false);
        }
        w = mw;
        h = mh;
    } else if (fitH) {
        int mw = w, mh = INT_MAX;
        rich_.Layout(&mw, &mh, textsize_, rowspace_, false);
        h = mh;
    }
    h = std::max(h, minheight_);
    captionRect_ = {marginh_, marginv_, w, h};
    state_ |= kStateInvalid;
    rect_.w = w + 2 * marginh_;
    rect_.h = h + 2 * marginv_;
}

int LABEL::Draw() {
    const int r = WIDGET::Draw();
    if ((style_ & kLabelFlash) && flashPhase_ == 0) return r;
    if (rich_.GetItemCount() == 0) return r;
    const bool hotColour = ((drawflag_ & 0x4000) && IsHot()) || ((drawflag_ & 0x2000) && IsFocused());
    const uint32_t text = ApplyRenderFactor(hotColour ? colors_[2] : colors_[1]);
    const uint32_t shadow = ApplyRenderFactor(colors_[4]);
    const uint32_t link = ApplyRenderFactor(colors_[5]);
    const Rect c = GetCaptionRect();
    rich_.Draw(c.x, c.y, c.w, c.h, textsize_, rowspace_, text, shadow, link, static_cast<uint32_t>(textstyle_),
               textfont_, IsEnabled() ? 8 : 0);
    return r;
}
