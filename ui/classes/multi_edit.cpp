/*
 * Edits wrapped rich text as a vector of items, with caret_ and anchor_ as item indices whose span
 * is the selection. Edits change the items and mark the lines stale and the widget dirty;
 * EnsureLines lays the text out again on demand, and Refresh brings tags, lines, scroll bar and
 * caption_ back in step. Mouse, keys, drawing and link lookup read the line data, so they call
 * EnsureLines first. caretLine_ accompanies caret_ because an index at a soft wrap fits both the
 * end of one line and the start of the next.
 */
#include "ui/classes/multi_edit.h"

#include <algorithm>
#include <cstring>

#include "core/text_util.h"
#include "display/include/display.h"
#include "ui/classes/bars.h"
#include "ui/classes/edit.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_root.h"

namespace {
bool IsNewline(const RichTextItem& item) { return item.Kind() == RichTextKind::Newline; }
}  // namespace

// ---- properties ------------------------------------------------------------------------

void MULTIEDIT::ResetProperties() {
    WIDGET::ResetProperties();
    maxChar_ = 255;
    returnFlag_ = 1;
    selColor_ = 0x800000FFu;
    grayColor_ = 0xFF808080u;
    blink_ = edittext::Blink();
    contentHeight_ = scrollOffset_ = scrollPage_ = 0;
    colors_[0] = 0xFF000000u;
    colors_[1] = colors_[2] = 0xFFFFFFFFu;
    extendstyle_ = kEditKeepSelection;
    richmode_ = 31;
    style_ = 0x200008;
    // Runs last, since its inserts go through Edit(), which hands on the maxChar_ set above.
    SetText("");
}

void MULTIEDIT::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    maxChar_ = table.GetIntOf("maxchar", maxChar_);
    returnFlag_ = table.GetIntOf("returnflag", returnFlag_);
    // Only a list value is taken as a colour; a missing entry or another type leaves the present
    // colour.
    if (const auto* l = dynamic_cast<const ScriptList*>(table.Get("selcolor"))) selColor_ = l->GetColor();
    if (const auto* l = dynamic_cast<const ScriptList*>(table.Get("graycolor"))) grayColor_ = l->GetColor();
}

void MULTIEDIT::GetProperty(PropValue& p) {
    if (p.id == 15) {
        p.value = scrollPage_;
        return;
    }
    ItemEditWidget::GetProperty(p);
}

void MULTIEDIT::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    // Editor and scroll bar are linked both ways: the bar finds the editor as its buddy, and the
    // editor finds the bar when it reports its range and position.
    if (child && child->GetKind() == kKindScrollBar) {
        child->SetRelation(kRelBuddy, 0, GetPath(), this);
        SetRelation(kRelPrimaryScroll, 0, child->GetPath(), child);
    }
}

void MULTIEDIT::RemoveChild(WIDGET* child) {
    if (child && child->GetKind() == kKindScrollBar) {
        // The links are cut before the base class lets go of the child, so neither side keeps a
        // relation to the other.
        child->SetRelation(kRelBuddy, 0, "", nullptr);
        SetRelation(kRelPrimaryScroll, 0, "", nullptr);
    }
    WIDGET::RemoveChild(child);
}

int MULTIEDIT::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 3 && b) {
        SetScrollOffset(static_cast<int>(a));
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

// ---- items -------------------------------------------------------------------------------

edittext::ItemEdit MULTIEDIT::Edit() {
    edittext::ItemEdit e;
    e.items = &rich_.MutableItems();
    e.caret = &caret_;
    e.anchor = &anchor_;
    e.maxChar = maxChar_;
    e.anchorFollowsInsert = true;
    // Each call marks the lines stale, even one made only to clamp, so line data must pass through
    // EnsureLines again before it is read.
    linesStale_ = true;
    return e;
}

void MULTIEDIT::InsertByte(uint8_t byte) { Edit().InsertByte(byte, textsize_, true, true); }

bool MULTIEDIT::DeleteSelection() {
    // The result tells callers whether a selection was removed; the delete keys rely on it to
    // leave a single item alone in that case.
    if (!Edit().DeleteSelection()) return false;
    state_ |= kStateDirty;
    return true;
}

void MULTIEDIT::SetText(const std::string& text) {
    // Works from its own copy, so the argument may refer to a string that this widget owns.
    const std::string source = text;
    rich_.MutableItems().clear();
    rich_.ClearLines();
    caret_ = anchor_ = caretLine_ = 0;
    // Bytes go in one at a time through the same path as typed characters, and caption_ is then
    // read back from the resulting items rather than copied from the argument.
    for (unsigned char b : source) InsertByte(b);
    anchor_ = caret_;
    caption_ = GetText();
    linesStale_ = true;
    state_ |= kStateDirty;
}

std::string MULTIEDIT::GetText() const { return edittext::ItemsText(rich_.Items(), 0, rich_.GetItemCount()); }

// ---- lines -------------------------------------------------------------------------------

int MULTIEDIT::ItemWidth(int index) const {
    if (index < 0 || index >= Count()) return 0;
    return RichText::MeasureItem(rich_.Items()[static_cast<size_t>(index)], textsize_).width;
}

void MULTIEDIT::RebuildLines() {
    // Lines wrap at the caption width, while the height is left open so that text below the box is
    // laid out too.
    int width = captionRect_.w, height = INT32_MAX;
    rich_.Layout(&width, &height, textsize_, rowspace_, true);
    const auto& lines = rich_.Lines();
    lineTops_.assign(lines.size(), 0);
    int64_t top = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        // Row spacing goes between lines but not after the last. Two lines of height 16 with a
        // spacing of 2 have tops 0 and 18, and a content height of 34.
        lineTops_[k] = static_cast<int32_t>(std::min<int64_t>(top, INT32_MAX));
        top += static_cast<int64_t>(lines[k].height) + rowspace_;
    }
    contentHeight_ = lines.empty() ? 0
                                   : static_cast<int32_t>(std::min<int64_t>(
                                         static_cast<int64_t>(lineTops_.back()) + lines.back().height, INT32_MAX));
    linesStale_ = false;
}

void MULTIEDIT::EnsureLines() {
    // Must precede any indexing of lineTops_ by line number: the table matches the lines only
    // after RebuildLines.
    if (linesStale_ || rich_.Lines().empty()) RebuildLines();
}

int MULTIEDIT::LineTop(int line) const {
    return line >= 0 && line < static_cast<int>(lineTops_.size()) ? lineTops_[static_cast<size_t>(line)] : 0;
}

int MULTIEDIT::LineAtY(int y) const {
    // scrollOffset_ is zero or negative, so subtracting it turns a y inside the caption box into a
    // y inside the content. A point above the content gives -1, and one below gives the last line.
    const int64_t yy = static_cast<int64_t>(y) - scrollOffset_;
    if (yy < 0) return -1;
    const auto& lines = rich_.Lines();
    for (size_t k = 0; k < lines.size(); ++k)
        if (static_cast<int64_t>(lineTops_[k]) + lines[k].height + static_cast<int>(rowspace_ * 0.5) >= yy)
            return static_cast<int>(k);
    return static_cast<int>(lines.size()) - 1;
}

int MULTIEDIT::ItemAtLineX(int line, int x) const {
    const auto& lines = rich_.Lines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
    const RichTextLine& l = lines[static_cast<size_t>(line)];
    const int n = Count();
    int64_t left = 0;
    int last = -1;
    for (int i = l.first; i <= l.last && i < n; ++i) {
        const int w = ItemWidth(i);
        // The caret goes to the nearer side of an item: with two items 10 wide, x 4 gives the
        // position before the first and x 6 the one before the second.
        if (left + w * 0.5 >= x) return i;
        left += w;
        last = i;
    }
    if (last < 0) return std::min(l.first, n);
    // Past the end of the line the caret stays in front of a newline, because the position after
    // it belongs to the next line.
    return IsNewline(rich_.Items()[static_cast<size_t>(last)]) ? last : last + 1;
}

int MULTIEDIT::LineStart(int line) const {
    const auto& lines = rich_.Lines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
    return std::min(lines[static_cast<size_t>(line)].first, Count());
}

int MULTIEDIT::LineEnd(int line) const {
    const auto& lines = rich_.Lines();
    if (line < 0 || line >= static_cast<int>(lines.size())) return Count();
    const int last = lines[static_cast<size_t>(line)].last;
    // A line ended by a newline stops before it. A wrapped line stops at last + 1, which is also
    // the start of the next line.
    if (last < Count() && IsNewline(rich_.Items()[static_cast<size_t>(last)])) return last;
    return std::min(last + 1, Count());
}

int MULTIEDIT::LineOfCaret() const {
    const auto& lines = rich_.Lines();
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].last >= caret_) return static_cast<int>(k);
    return static_cast<int>(lines.size()) - 1;
}

void MULTIEDIT::CaretLineAndColumn(int* line, int* x) const {
    int l = LineOfCaret();
    if (l < 0) {
        *line = 0;
        *x = 0;
        return;
    }
    int from = LineStart(l), to = caret_;
    if (caret_ == from && l > 0 && caretLine_ < l) {
        --l;  // placed at the end of the line above
        from = LineStart(l);
        to = LineEnd(l);
    }
    int64_t sum = 0;
    for (int i = from; i < to; ++i) sum += ItemWidth(i);
    *line = l;
    *x = static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

void MULTIEDIT::UpdateCaretLine() {
    EnsureLines();
    const int n = Count();
    // Items may have been removed since the last call, so the indices are brought into range
    // before they are used for lookups.
    caret_ = std::clamp(caret_, 0, n);
    anchor_ = std::clamp(anchor_, 0, n);
    const int lines = LineCount();
    caretLine_ = std::clamp(caretLine_, 0, std::max(0, lines - 1));
    const int l = LineOfCaret();
    if (l < 0) return;
    // Only a soft wrap leaves a choice of two lines. After a newline the position belongs to the
    // lower line alone, so caretLine_ is then set to it.
    const bool atWrap = l > 0 && caret_ == LineStart(l) && caret_ > 0 &&
                        !IsNewline(rich_.Items()[static_cast<size_t>(caret_ - 1)]);
    if (!(caretLine_ == l || (atWrap && caretLine_ == l - 1))) caretLine_ = l;
}

void MULTIEDIT::EnsureCaretVisible() {
    EnsureLines();
    if (LineCount() == 0) return;
    const int h = captionRect_.h;
    const int line = std::clamp(caretLine_, 0, LineCount() - 1);
    const int64_t top = static_cast<int64_t>(LineTop(line)) + scrollOffset_;
    const int64_t bottom = top + rich_.Lines()[static_cast<size_t>(line)].height;
    // In a box 100 high, a line from 110 to 126 asks for a scroll of -26.
    if (bottom > h) ScrollBy(static_cast<int>(h - bottom));
    // The top is computed again because ScrollBy may have moved the offset. Being tested last, it
    // wins when the line is taller than the box.
    const int64_t top2 = static_cast<int64_t>(LineTop(line)) + scrollOffset_;
    if (top2 < 0) ScrollBy(static_cast<int>(-top2));
}

void MULTIEDIT::SetScrollOffset(int v) {
    const int h = captionRect_.h;
    // With a box of 100 and content of 250 the offset runs from -150 to 0; content that fits the
    // box pins it to 0.
    const int lowest = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(h) - contentHeight_, 0));
    scrollOffset_ = std::clamp(v, lowest, 0);
    // Pages scrolled, rounded up: offset -120 in a box of 100 gives (120 + 99) / 100 = 2, and
    // offset 0 gives 0.
    scrollPage_ = h > 0 ? static_cast<int32_t>((-static_cast<int64_t>(scrollOffset_) + h - 1) / h) : 0;
    WIDGET* bar = GetRelation(kRelPrimaryScroll);
    if (bar && bar->GetKind() == kKindScrollBar) static_cast<SCROLLBAR*>(bar)->SetPosition(scrollOffset_, false);
}

void MULTIEDIT::Refresh() {
    if (!(state_ & kStateDirty)) return;
    // The order matters: FormTags works on the items, the layout needs the finished items, and the
    // caret line needs the layout.
    Edit().FormTags(richflag_, richmode_, textsize_);
    RebuildLines();
    UpdateCaretLine();
    WIDGET* bar = GetRelation(kRelPrimaryScroll);
    if (bar && bar->GetKind() == kKindScrollBar)
        static_cast<SCROLLBAR*>(bar)->SetRange(
            static_cast<int>(std::min<int64_t>(static_cast<int64_t>(captionRect_.h) - contentHeight_, 0)), 0);
    // Applies the old offset again, because its lower limit depends on the content height that
    // RebuildLines has just changed.
    SetScrollOffset(scrollOffset_);
    EnsureCaretVisible();
    caption_ = GetText();
    // Cleared last, so that the steps above cannot leave the widget dirty.
    state_ &= ~kStateDirty;
}

// ---- typing and keys ---------------------------------------------------------------------

int MULTIEDIT::OnChar(int ch, int flags, int repeat) {
    if (!Editable()) return 1;
    // A script handler that returns non-zero consumes the character before anything changes.
    if (HasEvent(kOnChar) && FireEvent(kOnChar, UiEventArgs::Of(ch, flags, repeat)) != 0) return 1;
    const auto byte = static_cast<uint8_t>(ch);
    if (!IsPrintableChar(static_cast<char>(byte))) return 0;
    // The selection goes first, so the text it held no longer counts against maxChar_ and a full
    // field can still have a part typed over.
    DeleteSelection();
    if (edittext::ItemsTextLength(rich_.Items()) < maxChar_)
        InsertByte(byte);
    else
        FireEvent(kOnError, UiEventArgs::Of(static_cast<int>(kErrorFull)));
    state_ |= kStateDirty;
    anchor_ = caret_;
    return 1;
}

void MULTIEDIT::InsertLineFeed() {
    if (!Editable()) return;
    DeleteSelection();
    InsertByte('\n');
    anchor_ = caret_;
    state_ |= kStateDirty;
}

int MULTIEDIT::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat)) != 0) return 1;
    const bool shift = flags & 0x4, ctrl = flags & 0x8;
    // Taken after the script handler has run, since a handler may replace the text; Clamp then
    // brings the indices into range for the edits below.
    edittext::ItemEdit e = Edit();
    e.Clamp();
    switch (key) {
    case 0x08:
        // Removing a selection is all this key does; only without one does it take the item before
        // the caret.
        if (Editable() && !DeleteSelection() && caret_ > 0) {
            e.RemoveItemAt(caret_ - 1);
            anchor_ = caret_;
        }
        state_ |= kStateDirty;
        return 1;
    case 0x2E:
        if (Editable() && !DeleteSelection()) e.RemoveItemAt(caret_);
        state_ |= kStateDirty;
        return 1;
    case 13: {
        bool insert = false;
        // With returnFlag_ 1 Enter breaks the line unless ctrl is held, with 2 only when it is
        // held, with 3 in both cases. With 4, or when the ctrl test fails, the key goes on to
        // WIDGET.
        switch (returnFlag_) {
        case 1: insert = !ctrl; break;
        case 2: insert = ctrl; break;
        case 3: insert = true; break;
        case 4: insert = false; break;
        default: return 1;  // Enter is ignored
        }
        if (insert) {
            InsertLineFeed();
            return 1;
        }
        return WIDGET::OnKeyDown(13, flags, repeat);
    }
    case 0x25:
    case 0x27:
    case 0x24:
    case 0x23:
    case 0x26:
    case 0x28: break;
    default: return WIDGET::OnKeyDown(key, flags, repeat);
    }
    // Caret movement: the lines must match the items.
    EnsureLines();
    UpdateCaretLine();
    const int last = std::max(0, LineCount() - 1);
    // An unshifted move with a selection drops the selection instead of stepping: 0x25 lands on
    // its lower end and 0x27 on its upper end.
    const bool collapse = !shift && HasSelection();
    switch (key) {
    case 0x25:
        if (ctrl) {
            caret_ = LineStart(caretLine_);
        } else if (collapse) {
            caret_ = anchor_ = std::min(anchor_, caret_);
            return 1;
        } else if (caret_ == LineStart(caretLine_) && caretLine_ > 0) {
            --caretLine_;
            caret_ = LineEnd(caretLine_);
        } else if (caret_ > 0) {
            --caret_;
        }
        break;
    case 0x27:
        if (ctrl) {
            caret_ = LineEnd(caretLine_);
        } else if (collapse) {
            caret_ = anchor_ = std::max(anchor_, caret_);
            return 1;
        } else if (caret_ == LineEnd(caretLine_) && caretLine_ < last) {
            // The mirror of the step above: from the end of a line the caret enters the next one,
            // passing over a newline if there is one.
            ++caretLine_;
            caret_ = LineStart(caretLine_);
        } else if (caret_ < Count()) {
            ++caret_;
        }
        break;
    case 0x24:
        if (ctrl) {
            caret_ = 0;
            caretLine_ = 0;
        } else if (collapse) {
            caret_ = anchor_ = std::max(anchor_, caret_);
            return 1;
        } else {
            caret_ = LineStart(caretLine_);
        }
        break;
    case 0x23:
        if (ctrl) {
            caret_ = Count();
            caretLine_ = last;
        } else if (collapse) {
            caret_ = anchor_ = std::max(anchor_, caret_);
            return 1;
        } else {
            caret_ = LineEnd(caretLine_);
        }
        break;
    case 0x26:
    case 0x28: {
        int line = 0, x = 0;
        // x is measured afresh from the present caret position on each key press, so passing
        // through a short line shortens the column for the lines after it.
        CaretLineAndColumn(&line, &x);
        const int target = key == 0x26 ? line - 1 : line + 1;
        if (target < 0 || target > last) return 1;
        caret_ = ItemAtLineX(target, x);
        // ItemAtLineX may return the index after a wrapped line, which is also the start of the
        // next; storing the target keeps the caret on the intended line.
        caretLine_ = target;
        break;
    }
    default: break;
    }
    UpdateCaretLine();
    EnsureCaretVisible();
    // With shift held the anchor stays behind and the selection grows or shrinks with the caret.
    if (!shift) anchor_ = caret_;
    return 1;
}

// ---- clipboard -------------------------------------------------------------------------------

void MULTIEDIT::Paste() {
    if (!Editable()) return;
    DeleteSelection();
    std::string text;
    if (!edittext::GetClipboard().Get(text)) text.clear();
    for (unsigned char b : text) {
        // The limit is tested before each byte, so a long paste keeps what fits, reports one error
        // and drops the rest.
        if (edittext::ItemsTextLength(rich_.Items()) >= maxChar_) {
            FireEvent(kOnError, UiEventArgs::Of(static_cast<int>(kErrorFull)));
            break;
        }
        InsertByte(b);
    }
    anchor_ = caret_;
    state_ |= kStateDirty;
}

void MULTIEDIT::InsertText(const std::string& text, int mode) {
    const std::string source = text;
    PlaceInsert(mode);
    Edit().Clamp();
    // Unlike Paste, this takes the whole text or nothing: with maxChar_ 255 and 250 used, 5 bytes
    // go in and 6 are refused.
    if (static_cast<int64_t>(source.size()) >
        static_cast<int64_t>(maxChar_) - edittext::ItemsTextLength(rich_.Items())) {
        FireEvent(kOnError, UiEventArgs::Of(static_cast<int>(kErrorFull)));
        return;
    }
    for (unsigned char b : source) InsertByte(b);
    anchor_ = caret_;
    state_ |= kStateDirty;
}

// ---- selection colour and font -----------------------------------------------------------------

int MULTIEDIT::ValueBefore(int kind, int position) const {
    const auto& items = rich_.Items();
    // Walks back to the nearest tag of this kind in front of position, which is the value in force
    // there. Without one the result is -1 for a font and 0 for other kinds.
    for (int i = std::min(position, Count()) - 1; i >= 0; --i)
        if (items[static_cast<size_t>(i)].kind == kind) return items[static_cast<size_t>(i)].value;
    return kind == static_cast<int>(RichTextKind::Font) ? -1 : 0;
}

void MULTIEDIT::ApplySelectionTag(int kind, int value, int error) {
    if (!Editable() || !HasSelection()) return;
    Edit().Clamp();
    const bool font = kind == static_cast<int>(RichTextKind::Font);
    // Font -1 stands for the widget's own font, so both spellings compare as equal and no needless
    // tag is written.
    auto norm = [&](int v) { return font && v == -1 ? textfont_ : v; };
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    // old is the value that text after the selection must keep, and before is the one reaching the
    // selection from the left. Both are read before the items change.
    const int wanted = norm(value), old = norm(ValueBefore(kind, b)), before = norm(ValueBefore(kind, a));
    auto tagFor = [&](int v) {
        TagRecord record;
        record.kind = kind;
        record.value = v;
        // The hook may write the tag's text into the record. The terminator set after it bounds
        // strlen, and kind and value are set again on the item.
        CallUiHook(kHookTagWrite, &record, this);
        record.text[sizeof record.text - 1] = 0;
        record.length = static_cast<int32_t>(strlen(record.text));
        RichTextItem item = RichText::ItemFromRecord(record);
        item.kind = kind;
        item.value = v;
        item.width = 0;
        item.height = textsize_;
        return item;
    };
    const RichTextItem oldTag = tagFor(old), newTag = tagFor(wanted);
    // Counts both tags even if one turns out to be unnecessary, and gives no credit for inner tags
    // that are about to be erased.
    const int64_t need = static_cast<int64_t>(strlen(oldTag.text)) + strlen(newTag.text);
    if (need > static_cast<int64_t>(maxChar_) - edittext::ItemsTextLength(rich_.Items())) {
        FireEvent(kOnError, UiEventArgs::Of(error));
        return;
    }
    auto& items = rich_.MutableItems();
    // The room was checked for both tags together, so they go in directly.
    if (wanted != old) items.insert(items.begin() + b, oldTag);
    // Tags of the same kind inside the selection would override the new value. Going backwards
    // keeps the remaining indices valid, and b drops by one for each tag erased.
    for (int i = b - 1; i >= a; --i)
        if (items[static_cast<size_t>(i)].kind == kind) {
            items.erase(items.begin() + i);
            --b;
        }
    if (wanted != before) {
        items.insert(items.begin() + a, newTag);
        // The selection now starts behind the new tag, so GetSelectionColor and GetSelectionFont
        // find it when they look back.
        ++a;
        ++b;
    }
    anchor_ = a;
    caret_ = b;
    linesStale_ = true;
    state_ |= kStateDirty;
}

void MULTIEDIT::SetSelectionColor(int colour) { ApplySelectionTag(static_cast<int>(RichTextKind::Color), colour, kErrorColor); }
void MULTIEDIT::SetSelectionFont(int font) { ApplySelectionTag(static_cast<int>(RichTextKind::Font), font, kErrorFont); }

int MULTIEDIT::GetSelectionColor() const {
    return ValueBefore(static_cast<int>(RichTextKind::Color), std::min(anchor_, caret_));
}

int MULTIEDIT::GetSelectionFont() const {
    const int v = ValueBefore(static_cast<int>(RichTextKind::Font), std::min(anchor_, caret_));
    return v == -1 ? textfont_ : v;
}

// ---- mouse -----------------------------------------------------------------------------------

int MULTIEDIT::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // The coordinates are signed 16-bit halves, so a drag to the left of or above the origin stays
    // negative.
    const int mx = static_cast<int16_t>(lparam & 0xFFFF), my = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    const Rect c = GetCaptionRect();
    auto moveCaretTo = [&](int x, int y) {
        EnsureLines();
        const int line = std::max(0, LineAtY(y - c.y));
        caret_ = ItemAtLineX(line, x - c.x);
        // Stored before UpdateCaretLine, which accepts it at a soft wrap; a click past the end of
        // a wrapped line thus leaves the caret on that line.
        caretLine_ = line;
        UpdateCaretLine();
        EnsureCaretVisible();
    };
    switch (message) {
    case kMsgChar: return OnChar(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown:
        SetStateBits(kStatePressed, true);
        if (mx >= c.x && mx <= c.x + c.w && my >= c.y && my <= c.y + c.h) moveCaretTo(mx, my);
        // Starts an empty selection at the caret. A press outside the caption box leaves the caret
        // alone but still drops the selection.
        anchor_ = caret_;
        return 1;
    case kMsgLButtonUp:
        if (state_ & kStatePressed) {
            SetStateBits(kStatePressed, false);
            FireEvent(kOnClick);
        }
        return 1;
    case kMsgMouseMove:
        if (!(state_ & kStatePressed)) break;
        {
            const int x = std::clamp(mx, c.x, c.x + std::max(0, c.w));
            int y = my;
            // A drag beyond the box is treated as one text height outside it, however far the
            // pointer is: with a box from 100 to 200 and textsize_ 16, y 250 becomes 216.
            // EnsureCaretVisible can then scroll as the drag goes on.
            if (y < c.y) y = c.y - textsize_;
            if (y > c.y + c.h) y = c.y + c.h + textsize_;
            moveCaretTo(x, y);
        }
        return 1;
    case kMsgWheel: {
        const auto delta = static_cast<int16_t>((static_cast<uint64_t>(wparam) >> 16) & 0xFFFF);
        EnsureLines();
        // Only the sign of the wheel movement counts; the distance is mousedelta_. The lines are
        // brought up to date first because the scroll limits depend on contentHeight_.
        ScrollBy(delta > 0 ? mousedelta_ : -mousedelta_);
        return 1;
    }
    default: break;
    }
    return ItemEditWidget::HandleMessage(message, wparam, lparam);
}

// ---- update and drawing ----------------------------------------------------------------------

void MULTIEDIT::Update(double seconds) {
    UpdateCaretLine();
    ItemEditWidget::Update(seconds);
}

int MULTIEDIT::Draw() {
    const int r = WIDGET::Draw();
    DrawCaption();
    return r;
}

void MULTIEDIT::DrawCaption() {
    IDisplay* d = Display();
    if (!d) return;
    // Clamping through Edit() also marks the lines stale, so the text is laid out again for each
    // drawing.
    Edit().Clamp();
    EnsureLines();
    const Rect box = GetCaptionRect();
    const auto colours = edittext::RichEditColours::Of(*this, selColor_, grayColor_);
    TextStyle style, defaults;
    colours.Styles(*this, style, defaults);
    const int oldFont = d->SetFont(textfont_);
    d->PushClipRect(box.x, box.y, box.w, box.h);
    const auto& items = rich_.Items();
    const auto& lines = rich_.Lines();
    const int n = Count();
    const int selA = std::min(anchor_, caret_), selB = std::max(anchor_, caret_);
    int caretLine = 0, caretX = 0;
    CaretLineAndColumn(&caretLine, &caretX);
    const bool caretOn = !HasSelection() && edittext::CaretShown(*this, blink_.phase);
    for (size_t k = 0; k < lines.size(); ++k) {
        const RichTextLine& line = lines[k];
        const int64_t top = static_cast<int64_t>(lineTops_[k]) + scrollOffset_;
        if (top >= box.h) break;
        // Lines above the box still go through DrawItem with visible false, along with the running
        // style, while the loop stops at the first line below the box.
        const bool visible = top + line.height + rowspace_ >= 0;
        int64_t x = 0;
        for (int i = line.first; i <= line.last && i < n; ++i) {
            const RichTextItem& item = items[static_cast<size_t>(i)];
            const RichTextSize sz = RichText::MeasureItem(item, textsize_);
            RichText::DrawItem(static_cast<int>(box.x + x), static_cast<int>(box.y + top + (line.height - sz.height) / 2),
                               item, style, defaults, visible);
            // The selection is half-open, so the item at selB is not marked. The fill is drawn
            // over the item and includes the row spacing, which joins the marks of adjacent lines.
            if (visible && i >= selA && i < selB)
                d->FillRect(static_cast<int>(box.x + x), static_cast<int>(box.y + top), sz.width,
                            line.height + rowspace_, colours.selection);
            x += sz.width;
        }
        if (caretOn && visible && static_cast<int>(k) == caretLine) {
            // The caret takes the height of the item it stands before, or textsize_ at the end of
            // the text and for items without height.
            const int h = caret_ < n ? RichText::MeasureItem(items[static_cast<size_t>(caret_)], textsize_).height
                                     : textsize_;
            d->FillRect(box.x + caretX, static_cast<int>(box.y + top), 1, h > 0 ? h : textsize_, colours.text);
        }
    }
    d->PopClipState();
    d->SetFont(oldFont);
}

int MULTIEDIT::IsLinkAt(int x, int y, TagRecord* link) {
    const Rect box = GetCaptionRect();
    if (!(x > box.x && x < box.x + box.w && y > box.y && y < box.y + box.h)) return 0;
    EnsureLines();
    const auto& lines = rich_.Lines();
    const int n = Count();
    for (size_t k = 0; k < lines.size(); ++k) {
        const int64_t top = static_cast<int64_t>(lineTops_[k]) + scrollOffset_ + box.y;
        if (top - box.y >= box.h) break;
        // All of the row spacing below a line counts as that line here, whereas LineAtY splits it
        // between the two neighbours.
        if (y < top || y >= top + lines[k].height + rowspace_) continue;
        int64_t left = box.x;
        for (int i = lines[k].first; i <= lines[k].last && i < n; ++i) {
            const int w = ItemWidth(i);
            // The item under the point is where FindLinkBack starts its search; a point to the
            // right of the line's last item gives 0.
            if (x >= left && x < left + w) return edittext::FindLinkBack(rich_.Items(), i, link);
            left += w;
        }
        return 0;
    }
    return 0;
}
