/*
 * Implements a button that steps through named states and a label that paints its caption from
 * picture glyphs. In the first, clicks, notifications and properties all lead to SetValue, which
 * settles the index and copies the state's name into the caption; the picture follows at the next
 * frame advance. Its names and frame schemes are rebuilt together by SetStateCount, so the count
 * must be set before either is filled in. The label resizes itself in Invalidate when its style
 * asks for that and lays the glyphs out again on each draw.
 */
#include "ui/classes/state_buttons.h"

#include <algorithm>

#include "display/include/display.h"
#include "ui/script/script_value.h"

// ---- CHANGEBAR ----------------------------------------------------------------------

void CHANGEBAR::SetStateCount(int n) {
    // Assigning wipes the existing names even when the count is unchanged, and the frame schemes
    // go back to their defaults.
    n = std::clamp(n, 0, kMaxChangeStates);
    states_.assign(static_cast<size_t>(n), std::string());
    ResetFrameSchemes();
}

// With wrapping, a value past either end goes to the opposite end, not to a remainder: with 3
// states, 3 and 7 both give 0, and -1 gives 2. Without it the value is clamped. With no states the
// index is 0 and the caption stays.
void CHANGEBAR::SetValue(int index) {
    const int n = static_cast<int>(states_.size());
    if (n == 0) {
        index = 0;
    } else if (extendstyle_ & kChangeWrap) {
        if (index < 0) index = n - 1;
        if (index >= n) index = 0;
    } else {
        if (index < 0) index = 0;
        if (index >= n) index = n - 1;
    }
    stateIndex_ = index;
    if (index >= 0 && index < n) WIDGET::SetText(states_[static_cast<size_t>(index)]);
}

// By default state i shows frame i in all four rows. One scheme is kept even without states, so
// curScheme_ 0 stays a valid index.
void CHANGEBAR::ResetFrameSchemes() {
    frameSchemes_.clear();
    for (size_t i = 0; i < std::max<size_t>(states_.size(), 1); ++i) {
        FrameScheme scheme;
        for (int row = 0; row < 4; ++row) scheme.first[row] = scheme.last[row] = static_cast<int32_t>(i);
        frameSchemes_.push_back(scheme);
    }
    curScheme_ = 0;
}

void CHANGEBAR::SetProperty(const PropValue& p) {
    switch (p.id) {
    case 10: SetValue(static_cast<int>(p.value)); return;
    case 32: SetStateCount(static_cast<int>(p.value)); return;
    case 405:
        if (p.index >= 0 && p.index < static_cast<int>(states_.size())) {
            states_[static_cast<size_t>(p.index)] = p.text;
            // Renaming the current state must refresh the caption, which holds a copy of the name.
            if (p.index == stateIndex_) WIDGET::SetText(p.text);
        }
        return;
    default: BUTTON::SetProperty(p); return;
    }
}

void CHANGEBAR::GetProperty(PropValue& p) {
    switch (p.id) {
    case 10: p.value = stateIndex_; return;
    case 32: p.value = static_cast<double>(states_.size()); return;
    case 405:
        p.text = p.index >= 0 && p.index < static_cast<int>(states_.size()) ? states_[static_cast<size_t>(p.index)] : "";
        return;
    default: BUTTON::GetProperty(p); return;
    }
}

void CHANGEBAR::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    double n = 0;
    // A number under "numstate" takes precedence, and "statestring" is then not read. Entries of
    // that list that aren't strings keep their place with an empty name.
    if (table.GetNumberOf("numstate", n)) {
        SetStateCount(static_cast<int>(n));
    } else if (const auto* list = dynamic_cast<const ScriptList*>(table.Get("statestring"))) {
        const int count = std::min(list->GetCount(), kMaxChangeStates);
        SetStateCount(count);
        for (int i = 0; i < count; ++i)
            if (const auto* s = dynamic_cast<const ScriptString*>(list->GetAt(i))) states_[static_cast<size_t>(i)] = s->GetString();
    }
    BUTTON::LoadProperties(table, parent);
    // Comes last because SetValue needs the final state count and wrap bit. Without a "value", the
    // current state's name fills in only for a caption that is still empty.
    if (table.GetNumberOf("value", n)) SetValue(static_cast<int>(n));
    else if (!states_.empty() && caption_.empty()) SetValue(stateIndex_);
}

void CHANGEBAR::ResetProperties() {
    BUTTON::ResetProperties();
    SetStateCount(1);
    stateIndex_ = 0;
    // Replaces the whole set after the base reset, so bits left by the base don't survive.
    extendstyle_ = static_cast<uint32_t>(kButtonClickOnRelease) | kChangeStepOnClick | kChangeWrap;
}

int CHANGEBAR::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    if (message == kMsgLButtonDown) {
        SetStateBits(kStatePressed, true);
        // Clicks at once unless the button is set to click on release; in that case the press is
        // only marked here and later messages go to BUTTON.
        if (!ClicksOnRelease()) Click();
        return 1;
    }
    return BUTTON::HandleMessage(message, wparam, lparam);
}

int CHANGEBAR::Click() {
    // The event handler or the parent may drop the last other reference; this one keeps the object
    // alive until the function returns.
    auto keep = RefPtr<WIDGET>::Share(this);
    // Stepping before the event lets handlers read the new state.
    if (extendstyle_ & kChangeStepOnClick) Step(true);
    FireEvent(kOnClick);
    if (WIDGET* parent = GetParent()) return parent->Notify(commandId_, 0, reinterpret_cast<intptr_t>(this));
    return 0;
}

int CHANGEBAR::Notify(int code, intptr_t a, intptr_t b) {
    // Bit 0x4 of a selects forward, otherwise the step goes back. This path doesn't look at
    // kChangeStepOnClick and fires no click event.
    if (code == 2) {
        Step(a & 0x4);
        return 1;
    }
    return BUTTON::Notify(code, a, b);
}

// SetValue doesn't touch the picture; the scheme for the current state is chosen here.
void CHANGEBAR::BeforeFrameAdvance() { SetFrameScheme(stateIndex_); }

// ---- PICLABEL ---------------------------------------------------------------------------

void PICLABEL::SetText(const std::string& text) {
    // The caption must be stored first, as Invalidate measures it.
    WIDGET::SetText(text);
    Invalidate();
}

void PICLABEL::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    BUTTON::LoadProperties(table, parent);
    const std::string font = table.GetStringOf("fontpic");
    if (!font.empty()) SetPicture(fontPicture_, font);
}

void PICLABEL::ResetProperties() {
    BUTTON::ResetProperties();
    minheight_ = 0;
    maxwidth_ = 800;
    fontPicture_.Reset();
}

// With both fit bits the text is measured freely and wrapped at maxwidth_ if wider; with height
// alone it is wrapped at the current width; with width alone nothing is measured. Text 900 wide
// with a limit of 800 and a margin of 4 gives a widget 808 wide.
void PICLABEL::Invalidate() {
    const bool fitW = style_ & 0x800, fitH = style_ & 0x1000;
    if (!fitW && !fitH) return;
    IDisplay* d = Display();
    captionRect_ = {marginh_, marginv_, rect_.w - 2 * marginh_, rect_.h - 2 * marginv_};
    int w = std::max(captionRect_.w, textsize_), h = std::max(captionRect_.h, textsize_);
    if (d && fitW && fitH) {
        d->GetTextExtent(caption_.c_str(), textsize_, rowspace_, &w, &h);
        if (w > maxwidth_) {
            w = maxwidth_;
            h = d->WrapText(caption_.c_str(), maxwidth_, textsize_, rowspace_);
        }
    } else if (d && fitH) {
        h = d->WrapText(caption_.c_str(), w, textsize_, rowspace_);
    }
    h = std::max(h, minheight_);
    captionRect_.w = w;
    captionRect_.h = h;
    state_ |= kStateInvalid;
    rect_.w = w + 2 * marginh_;
    rect_.h = h + 2 * marginv_;
}

void PICLABEL::DrawCaption() {
    if (caption_.empty() || !fontPicture_) return;
    Rect box = GetCaptionRect();
    const int row = VisualRow();
    if (row >= 0 && row < 4) {
        box.x += captionOffsets_[row].x;
        box.y += captionOffsets_[row].y;
    }
    const int cell = textsize_, advance = cell / 2;
    const int gw = fontPicture_->GetWidth(), gh = fontPicture_->GetHeight(), frames = fontPicture_->GetFrameCount();
    int x = 0, y = 0;
    for (unsigned char b : caption_) {
        // Byte 0x41 is glyph 33. Bytes outside the printable range get -1, which takes up a cell
        // but draws nothing.
        const int glyph = b >= 0x20 && b <= 0x7E ? b - 32 : -1;
        if (glyph >= frames) continue;  // beyond the font: takes no space
        if (x + advance > box.w || b == 0x0A) {
            x = 0;
            y += cell + rowspace_;
        }
        // Stops at the first row that doesn't fit whole, so no glyph row is cut at the bottom.
        if (y + cell > box.h) break;
        // Centres the glyph in its cell: at size 16 the advance is 8, so a 6 by 12 glyph moves 1
        // right and 2 down.
        if (glyph >= 0)
            fontPicture_->DrawPicture(box.x + x + (advance - gw) / 2, box.y + y + (cell - gh) / 2, glyph, 0,
                                      kNoTint);
        x += advance;
    }
}
