/*
 * Implements a single-line edit whose text is a vector of items, with caret, anchor and first
 * visible item kept as indexes into it. Typing, pasting and key handling change the items and set
 * the dirty bit; Refresh then forms tags, limits item links, scrolls to the caret, rewrites the
 * caption and clears the bit. Drawing and hit testing both walk from the first visible item and
 * add up widths, so their geometry has to stay in step. The helpers at the top take a plain widget
 * or item list and do not depend on this class.
 */
#include "ui/classes/rich_edit.h"

#include <algorithm>
#include <cstring>

#include "core/text_util.h"
#include "display/include/display.h"
#include "ui/classes/edit.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_root.h"

namespace edittext {

RichEditColours RichEditColours::Of(const WIDGET& w, uint32_t selColor, uint32_t grayColor) {
    RichEditColours c;
    // Flag 0x4000 lets hovering pick the second text colour and 0x2000 lets focus pick it; without
    // a matching flag the state has no effect.
    const bool hotColour = ((w.drawflag_ & 0x4000) && w.IsHot()) || ((w.drawflag_ & 0x2000) && w.IsFocused());
    c.text = w.ApplyRenderFactor(hotColour ? w.colors_[2] : w.colors_[1]);
    c.shadow = w.ApplyRenderFactor(w.colors_[4]);
    c.link = w.ApplyRenderFactor(w.colors_[5]);
    c.selection = w.ApplyRenderFactor(selColor);
    c.hookArgument = 8;
    // Disabled overrides the hot colour chosen above, and the shadow too; link and selection keep
    // their colours.
    if (!w.IsEnabled()) {
        c.text = c.shadow = w.ApplyRenderFactor(grayColor);
        c.hookArgument = 0;
    }
    return c;
}

void RichEditColours::Styles(const WIDGET& w, TextStyle& style, TextStyle& defaults) const {
    style = TextStyle();
    style.colour = text;
    style.shadow = shadow;
    style.link = link;
    style.font = w.textfont_;
    style.size = w.textsize_;
    style.flags = static_cast<uint32_t>(w.textstyle_);
    style.hookArgument = hookArgument;
    defaults = TextStyle();
    defaults.colour = text;
    defaults.font = w.textfont_;
    defaults.flags = static_cast<uint32_t>(w.textstyle_);
}

// Being enabled and in blink phase 1 is required in each case. Beyond that one reason is enough:
// focus, the always flag, or the input target flag while the root names this widget as its target.
bool CaretShown(const WIDGET& w, int blinkPhase) {
    UiRoot* root = GetUiRoot();
    const uint32_t ext = w.GetExtendStyle();
    const bool shown = w.IsFocused() || (ext & kEditCaretAlways) ||
                       ((ext & kEditCaretInputTarget) && root && root->GetInputTarget() == &w);
    return w.IsEnabled() && shown && blinkPhase == 1;
}

// Walks back from the item at found to the nearest link item, which decides the result. A value
// below 1 there ends the search with 0, so in the sequence link 3, a, link 0, b a hit on a finds
// the link and a hit on b finds none. found must be below the item count; a negative one returns
// 0.
int FindLinkBack(const std::vector<RichTextItem>& items, int found, TagRecord* out) {
    for (int i = found; i >= 0; --i) {
        const RichTextItem& item = items[static_cast<size_t>(i)];
        if (item.Kind() == RichTextKind::ItemLink) {
            if (item.value < 1) return 0;
            TagRecord record = RichText::RecordFromItem(item);
            if (out) *out = record;
            return record.mode;
        }
        if (item.Kind() == RichTextKind::Link) {
            if (item.value < 1) return 0;
            TagRecord record = RichText::RecordFromItem(item);
            // The hook runs before the record is copied out and its mode returned, so both carry
            // whatever the hook changed.
            CallUiHook(kHookLinkTarget, &record, nullptr);
            if (out) *out = record;
            return record.mode;
        }
    }
    return 0;
}

}  // namespace edittext

// ---- properties ------------------------------------------------------------------------

void RICHEDIT::ResetProperties() {
    WIDGET::ResetProperties();
    maxChar_ = 255;
    selColor_ = 0x800000FFu;
    grayColor_ = 0xFF808080u;
    blink_ = edittext::Blink();
    history_ = edittext::History();
    advertise_.clear();
    extendstyle_ = 0;
    colors_[0] = 0xFF000000u;
    colors_[1] = colors_[2] = 0xFFFFFFFFu;
    richmode_ = 31;
    style_ |= kStyleEditable;
    // Also puts caret, anchor and first visible item back to 0 and sets the dirty bit.
    SetText("");
}

void RICHEDIT::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    maxChar_ = table.GetIntOf("maxchar", maxChar_);
    // A missing key or a value that is not a list makes the cast null, and the current colour
    // stays.
    if (const auto* l = dynamic_cast<const ScriptList*>(table.Get("selcolor"))) selColor_ = l->GetColor();
    if (const auto* l = dynamic_cast<const ScriptList*>(table.Get("graycolor"))) grayColor_ = l->GetColor();
    advertise_ = table.GetStringOf("advertise", advertise_);
}

void RICHEDIT::SetProperty(const PropValue& p) {
    if (p.id == 404) {
        history_.Add(p.text);
        return;
    }
    ItemEditWidget::SetProperty(p);
}

// ---- items -------------------------------------------------------------------------------

edittext::ItemEdit RICHEDIT::Edit() {
    // The helper points at this widget's items, caret and anchor, so edits through it act on them
    // directly, while maxChar is a copy taken at this call.
    edittext::ItemEdit e;
    e.items = &items_;
    e.caret = &caret_;
    e.anchor = &anchor_;
    e.maxChar = maxChar_;
    return e;
}

void RICHEDIT::ClampPositions() {
    const int n = static_cast<int>(items_.size());
    anchor_ = std::clamp(anchor_, 0, n);
    caret_ = std::clamp(caret_, 0, n);
    // Comes last because its upper limit is the caret, which must already be in range.
    firstVisible_ = std::clamp(firstVisible_, 0, caret_);
}

void RICHEDIT::InsertByte(uint8_t byte) { Edit().InsertByte(byte, textsize_, false, false); }

bool RICHEDIT::DeleteSelection() {
    // Happens even with nothing selected, so after typing or deleting, the next Up key starts
    // again at entry 0. The result tells Backspace and Delete whether a selection went, so they do
    // not remove one more item.
    history_.index = -1;
    if (!Edit().DeleteSelection()) return false;
    state_ |= kStateDirty;
    return true;
}

void RICHEDIT::SetText(const std::string& text) {
    const std::string source = text;  // text may be the caption itself
    items_.clear();
    caret_ = anchor_ = firstVisible_ = 0;
    for (unsigned char b : source) InsertByte(b);
    anchor_ = caret_;
    // Read back from the items rather than copied from the source, so the caption matches what was
    // actually stored.
    caption_ = GetText();
    state_ |= kStateDirty;  // tags form at the next refresh
}

std::string RICHEDIT::GetText() const { return edittext::ItemsText(items_, 0, static_cast<int>(items_.size())); }

void RICHEDIT::Refresh() {
    if (!(state_ & kStateDirty)) return;
    edittext::ItemEdit e = Edit();
    e.FormTags(richflag_, richmode_, textsize_);
    int links = 0;
    // The index moves on only when an item is kept: after a removal the next item sits at the same
    // index. The first kMaxItemLinks links stay and later ones go.
    for (int i = 0; i < e.Count();) {
        if (items_[static_cast<size_t>(i)].Kind() == RichTextKind::ItemLink && ++links > kMaxItemLinks) {
            e.RemoveItemAt(i);
            continue;
        }
        ++i;
    }
    // Runs after tags and links are settled, because both steps can change the items whose widths
    // it adds up.
    ScrollToCaret();
    caption_ = GetText();
    state_ &= ~kStateDirty;
}

void RICHEDIT::ScrollToCaret() {
    const int n = static_cast<int>(items_.size());
    caret_ = std::clamp(caret_, 0, n);
    anchor_ = std::clamp(anchor_, 0, n);
    firstVisible_ = std::clamp(firstVisible_, 0, n);
    // A caret left of the view pulls the view start to it. For a caret on the right, items leave
    // from the left until the span fits: with width 100, five items of 30 before the caret and the
    // view at 0, the span goes 150, 120, 90 and the view starts at item 2.
    if (caret_ < firstVisible_) firstVisible_ = caret_;
    int64_t span = 0;
    for (int i = firstVisible_; i < caret_; ++i) span += items_[static_cast<size_t>(i)].width;
    while (firstVisible_ < caret_ && span > captionRect_.w) span -= items_[static_cast<size_t>(firstVisible_++)].width;
}

// Returns the gap between items nearest to x, which counts from the caption's left edge. With
// items 10 wide and no scrolling, 14 gives 1 and 16 gives 2. At or beyond the edges the answer is
// the start or end of the whole text, not of the visible part.
int RICHEDIT::ItemIndexAtX(int x) const {
    const int n = static_cast<int>(items_.size());
    if (x <= 0) return 0;
    if (x >= captionRect_.w) return n;
    int64_t left = 0;
    for (int i = std::clamp(firstVisible_, 0, n); i < n; ++i) {
        const int64_t right = left + items_[static_cast<size_t>(i)].width;
        if (right >= x) return (x - left) <= (right - x) ? i : i + 1;
        left = right;
    }
    return n;
}

// ---- typing and keys ---------------------------------------------------------------------

int RICHEDIT::OnChar(int ch, int flags, int repeat) {
    if (!Editable()) return 1;
    if (HasEvent(kOnChar) && FireEvent(kOnChar, UiEventArgs::Of(ch, flags, repeat)) != 0) return 1;
    const auto byte = static_cast<uint8_t>(ch);
    // Tested before the selection is deleted, so an unprintable character leaves the text as it
    // was.
    if (!IsPrintableChar(static_cast<char>(byte))) return 0;
    DeleteSelection();
    state_ |= kStateDirty;
    InsertByte(byte);
    anchor_ = caret_;
    return 1;
}

void RICHEDIT::ShowHistory(int index) {
    // The index must lie within the stored entries; the Up and Down keys check this before
    // calling.
    SetText(history_.entries[index]);
    history_.index = index;
}

int RICHEDIT::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat)) != 0) return 1;
    // Set for plain caret moves too, since Refresh scrolls to the caret only when this bit is set.
    state_ |= kStateDirty;
    ClampPositions();
    const bool shift = flags & 0x4, ctrl = flags & 0x8;
    const int n = static_cast<int>(items_.size());
    edittext::ItemEdit e = Edit();
    switch (key) {
    case 0x08:
        // The chain stops as soon as a selection was deleted; only without one does the item
        // before the caret go.
        if (Editable() && !DeleteSelection() && caret_ > 0) {
            e.RemoveItemAt(caret_ - 1);
            if (firstVisible_ > 0) --firstVisible_;
            anchor_ = caret_;
        }
        return 1;
    case 0x2E:
        if (Editable() && !DeleteSelection()) e.RemoveItemAt(caret_);
        return 1;
    case 0x25:
        if (ctrl)
            caret_ = 0;
        else if (shift || !HasSelection())
            --caret_;
        else {
            // A plain arrow collapses the selection to its end on that side without a further
            // step: anchor 2 and caret 5 give 2 here and 5 for Right.
            caret_ = anchor_ = std::min(anchor_, caret_);
            return 1;
        }
        break;
    case 0x27:
        if (ctrl)
            caret_ = n;
        else if (shift || !HasSelection())
            ++caret_;
        else {
            caret_ = anchor_ = std::max(anchor_, caret_);
            return 1;
        }
        break;
    case 0x23: caret_ = n; break;
    case 0x24: caret_ = 0; break;
    case 0x26:
        // The index is -1 while no entry is shown, so the first press shows entry 0 and the last
        // entry stops further ones.
        if (Editable() && history_.index + 1 < history_.count) ShowHistory(history_.index + 1);
        return 1;
    case 0x28:
        if (Editable() && history_.index > 0) ShowHistory(history_.index - 1);
        return 1;
    default: return WIDGET::OnKeyDown(key, flags, repeat);
    }
    // The arrows may have stepped to -1 or n + 1. The cases that delete have already returned, so
    // n is still the item count.
    caret_ = std::clamp(caret_, 0, n);
    if (!shift) anchor_ = caret_;
    return 1;
}

// ---- clipboard -------------------------------------------------------------------------------

void RICHEDIT::Paste() {
    if (!Editable()) return;
    DeleteSelection();
    std::string text;
    if (!edittext::GetClipboard().Get(text)) text.clear();
    for (unsigned char b : text) InsertByte(b);
    anchor_ = caret_;
    // Must come before Refresh, which returns at once when the bit is clear.
    state_ |= kStateDirty;
    Refresh();
}

void RICHEDIT::InsertText(const std::string& text, int mode) {
    // Empty text leaves before PlaceInsert and so changes nothing.
    if (text.empty()) return;
    const std::string source = text;
    PlaceInsert(mode);
    for (unsigned char b : source) InsertByte(b);
    anchor_ = caret_;
    state_ |= kStateDirty;
    Refresh();
}

// ---- mouse -----------------------------------------------------------------------------------

int RICHEDIT::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    const int mx = static_cast<int16_t>(lparam & 0xFFFF);
    const Rect c = GetCaptionRect();
    switch (message) {
    case kMsgChar: return OnChar(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown:
        SetStateBits(kStatePressed, true);
        // A press sets both ends of the selection; a drag then moves only the caret, so the
        // selection grows from the pressed point.
        caret_ = anchor_ = ItemIndexAtX(std::clamp(mx - c.x, 0, std::max(0, c.w)));
        return 1;
    case kMsgLButtonUp:
        SetStateBits(kStatePressed, false);
        FireEvent(kOnClick);
        return 1;
    case kMsgMouseMove:
        if (!(state_ & kStatePressed)) break;
        // Outside the caption each move message steps the caret by one item, and ScrollToCaret
        // clamps it and brings it into view.
        if (mx < c.x)
            --caret_;
        else if (mx > c.x + c.w)
            ++caret_;
        else
            caret_ = ItemIndexAtX(mx - c.x);
        ScrollToCaret();
        return 1;
    default: break;
    }
    return ItemEditWidget::HandleMessage(message, wparam, lparam);
}

// ---- update and drawing ----------------------------------------------------------------------

void RICHEDIT::Update(double seconds) {
    ClampPositions();
    ItemEditWidget::Update(seconds);
}

int RICHEDIT::Draw() {
    const int r = WIDGET::Draw();
    IDisplay* d = Display();
    if (items_.empty() && !IsFocused() && !advertise_.empty()) {
        if (!d) return r;
        Rect c = GetCaptionRect();
        const UiPoint offset = GetCaptionOffset(VisualRow());
        c.x += offset.x;
        c.y += offset.y;
        const bool hotColour = ((drawflag_ & 0x4000) && IsHot()) || ((drawflag_ & 0x2000) && IsFocused());
        const uint32_t colour =
            ApplyRenderFactor(!IsEnabled() ? grayColor_ : (hotColour ? colors_[2] : colors_[1]));
        d->DrawTextBox(c.x, c.y, c.w, c.h, advertise_.c_str(), textsize_, rowspace_, colour,
                       static_cast<unsigned>(textstyle_));
    } else {
        DrawCaption();
    }
    return r;
}

void RICHEDIT::DrawCaption() {
    IDisplay* d = Display();
    if (!d) return;
    ClampPositions();
    const Rect box = GetCaptionRect();
    const auto colours = edittext::RichEditColours::Of(*this, selColor_, grayColor_);
    TextStyle style, defaults;
    colours.Styles(*this, style, defaults);
    const int oldFont = d->SetFont(textfont_);
    d->PushClipRect(box.x, box.y, box.w, box.h);
    const int n = static_cast<int>(items_.size());
    // Items left of the view still pass through DrawItem with a false last argument, so the style
    // carries over what tags among them set.
    for (int i = 0; i < firstVisible_ && i < n; ++i)
        RichText::DrawItem(0, 0, items_[static_cast<size_t>(i)], style, defaults, false);
    const int selA = std::min(anchor_, caret_), selB = std::max(anchor_, caret_);
    int64_t x = box.x;
    int64_t caretX = -1;
    int i = firstVisible_;
    for (; i < n; ++i) {
        if (x - box.x > box.w) break;
        if (i == caret_) caretX = x;
        const RichTextItem& item = items_[static_cast<size_t>(i)];
        // Centres each item in the text height: height 10 in size 16 starts 3 lower, and a taller
        // item starts above the line.
        RichText::DrawItem(static_cast<int>(x), box.y + (textsize_ - item.height) / 2, item, style, defaults, true);
        if (i >= selA && i < selB) d->FillRect(static_cast<int>(x), box.y, item.width, textsize_, colours.selection);
        x += item.width;
    }
    // The loop cannot meet a caret that stands after the last item, so its position is taken here
    // from the final x.
    if (caretX < 0 && i == caret_) caretX = x;
    if (caretX >= 0 && !HasSelection() && edittext::CaretShown(*this, blink_.phase))
        d->FillRect(static_cast<int>(caretX), box.y, 1, textsize_, colours.text);
    d->PopClipState();
    d->SetFont(oldFont);
}

int RICHEDIT::IsLinkAt(int x, int y, TagRecord* link) {
    const Rect box = GetCaptionRect();
    const int n = static_cast<int>(items_.size());
    int64_t left = box.x;
    for (int i = std::clamp(firstVisible_, 0, n); i < n; ++i) {
        const RichTextItem& item = items_[static_cast<size_t>(i)];
        if (left + item.width - box.x > box.w) return 0;
        const int top = box.y + (textsize_ - item.height) / 2;
        if (x >= left && x < left + item.width && y >= top && y < top + item.height)
            return edittext::FindLinkBack(items_, i, link);
        left += item.width;
    }
    return 0;
}
