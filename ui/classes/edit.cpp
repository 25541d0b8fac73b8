/*
 * Edits text made of one-byte and two-byte characters, with optional numeric and password modes.
 * The caret, the anchor and the first visible position are byte offsets into caption_, and the
 * selection lies between anchor and caret. In password mode caption_ holds asterisks and cipher_
 * the enciphered text, so an edit deciphers, changes the caption and enciphers again. In numeric
 * mode ParseValue takes the value from the text, and SetValue clamps it and writes the text anew.
 * Changes mark the widget dirty, and Update turns the mark into an event.
 */
#include "ui/classes/edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text_util.h"
#include "display/include/display.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_root.h"

using edittext::IsLead;

EDIT::~EDIT() {
    edittext::Wipe(cipher_, sizeof cipher_);
}

void EDIT::Clear() {
    caption_.clear();
    edittext::Wipe(cipher_, sizeof cipher_);
    cipherLength_ = 0;
    caret_ = anchor_ = firstVisible_ = 0;
    value_ = 0;
    refusedLead_ = false;
}

void EDIT::ResetProperties() {
    WIDGET::ResetProperties();
    editMethod_ = 15;
    maxChar_ = 255;
    blink_ = edittext::Blink();
    history_ = edittext::History();
    step_ = 1.0;
    // The largest int32, so the default limits survive the casts to int in LoadProperties and
    // FormatValue.
    maximum_ = upper_ = 2147483647.0;
    minimum_ = lower_ = 0;
    selColor_ = 0x800000FFu;
    grayColor_ = 0xFF808080u;
    separator_ = "/";
    colors_[0] = 0xFF000000u;
    colors_[1] = colors_[2] = 0xFFFFFFFFu;
    textstyle_ = 4;
    extendstyle_ = 0;
    style_ |= kStyleEditable;
    Clear();
}

void EDIT::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    separator_ = table.GetStringOf("seperator", separator_);
    maxChar_ = table.GetIntOf("maxchar", maxChar_);
    editMethod_ = table.GetIntOf("editmethod", editMethod_);
    maximum_ = table.GetIntOf("maxvalue", static_cast<int32_t>(maximum_));
    minimum_ = table.GetIntOf("minvalue", static_cast<int32_t>(minimum_));
    upper_ = table.GetIntOf("upper", static_cast<int32_t>(upper_));
    lower_ = table.GetIntOf("lower", static_cast<int32_t>(lower_));
    double v = 0;
    // Read after the limits, because setting property 10 clamps the value to them.
    if (table.GetNumberOf("value", v)) SetProperty(PropValue(10, 0, static_cast<int32_t>(v), nullptr));
    if (table.GetNumberOf("step", v)) step_ = static_cast<int32_t>(v);
    if (const auto* l = dynamic_cast<const ScriptList*>(table.Get("selcolor"))) selColor_ = l->GetColor();
    if (const auto* l = dynamic_cast<const ScriptList*>(table.Get("graycolor"))) grayColor_ = l->GetColor();
    // The caption went in before the edit's own keys: apply them to it now, so
    // a password caption is enciphered and a numeric one clamped.
    if (table.Get("caption") && (editMethod_ & (kEditPassword | kEditNumeric) || maxChar_ < 255)) {
        const std::string text = caption_;
        SetText(text);
    }
}

// ---- positions and text ------------------------------------------------------------

void EDIT::ClampPositions() {
    const int n = static_cast<int>(caption_.size());
    anchor_ = std::clamp(anchor_, 0, n);
    caret_ = std::clamp(caret_, 0, n);
    // Clamped last, as its upper limit is caret_, which must be in range by then.
    firstVisible_ = std::clamp(firstVisible_, 0, caret_);
}

// Judges one byte at the caret. A typed two-byte character is asked about twice: for its lead,
// then for its trail with the lead already in the caption.
bool EDIT::CanInsertChar(uint8_t byte) const {
    const int n = static_cast<int>(caption_.size());
    // A lead byte just before the caret waits for its trail byte.
    const bool pending = caret_ > 0 && IsDbcsLeadByte(caption_.c_str(), caret_ - 1);
    // A text already at or over its limit takes nothing more.
    if (n >= maxChar_) return false;
    // With maxChar_ 10 and 9 bytes present, a one-byte character fits but a lead does not. If a
    // lead is waiting before the caret, the last place belongs to its trail.
    const int room = (maxChar_ - n == 1 && !pending) ? 1 : 2;
    if (room == 1 && IsLead(byte)) return false;
    // Returns before the class flags are looked at, so numeric mode takes digits alone and not a
    // minus sign or a point.
    if (editMethod_ & kEditNumeric) return byte >= '0' && byte <= '9';
    if ((editMethod_ & kEditPassword) && !IsPrintableChar(static_cast<char>(byte))) return false;
    if (pending) return true;  // a trail byte follows its lead whatever its class
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return editMethod_ & kEditLetters;
    if (byte >= '0' && byte <= '9') return editMethod_ & kEditDigits;
    if (byte >= 0x20 && byte <= 0x7E) return editMethod_ & kEditPunctuation;
    if (IsLead(byte)) return editMethod_ & kEditGbk;
    // Bytes outside the classes above pass; both callers have already applied IsPrintableChar.
    return true;
}

// Filters the source byte by byte and inserts what passes at the caret; a refused byte is skipped
// and the rest goes on. It needs the plain caption, so callers decipher first.
void EDIT::InsertBytes(const std::string& source) {
    ClampPositions();
    bool leadTaken = false;
    for (size_t i = 0; i < source.size(); ++i) {
        const auto b = static_cast<uint8_t>(source[i]);
        // Decided by position in the source, since a trail byte can have the same value as an
        // ASCII letter.
        const bool isTrail = i > 0 && IsDbcsLeadByte(source.c_str(), static_cast<int>(i - 1));
        bool take = false;
        if (isTrail)
            take = leadTaken;  // a trail byte goes in exactly when its lead did
        else
            take = IsPrintableChar(static_cast<char>(b)) && CanInsertChar(b);
        if (IsDbcsLeadByte(source.c_str(), static_cast<int>(i))) {
            // A lead byte needs room for its whole character.
            if (take && static_cast<int>(caption_.size()) + 2 > maxChar_) take = false;
            if (take && i + 1 >= source.size()) take = false;  // no trail follows: never leave half a character
            leadTaken = take;
        }
        if (!take) continue;
        caption_.insert(static_cast<size_t>(caret_), 1, static_cast<char>(b));
        ++caret_;
        anchor_ = caret_;
    }
}

// Returns whether text was removed, which Backspace and Delete use to decide if a single character
// must go instead. The history index is reset even without a selection, so the next Up key starts
// from entry 0 again.
bool EDIT::DeleteSelection() {
    history_.index = -1;
    ClampPositions();
    if (!HasSelection()) return false;
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    caption_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    caret_ = anchor_ = a;
    if (editMethod_ & kEditNumeric) ParseValue();
    state_ |= kStateDirty;
    return true;
}

bool EDIT::CollapseSelection(bool toStart, bool moveCaret) {
    if (!HasSelection()) return false;
    // With 2 to 5 selected, the left arrow lands on 2 and the right arrow on 5. The false result
    // above tells the arrow keys to move by a character instead.
    if (moveCaret) caret_ = toStart ? std::min(anchor_, caret_) : std::max(anchor_, caret_);
    anchor_ = caret_;
    return true;
}

void EDIT::ClampValue() {
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it first.
    if (maximum_ < minimum_) maximum_ = minimum_;
    value_ = std::clamp(value_, minimum_, maximum_);
}

void EDIT::FormatValue() {
    char buffer[128];
    if (style_ & kStyleValueAndMax) {
        // The combined form, such as 3/10 for value 3 and maximum 10, is for display, so showing
        // it turns editing off.
        style_ &= ~kStyleEditable;
        SafeSprintf(buffer, sizeof buffer, "%d%s%d", static_cast<int>(value_), separator_.c_str(),
                    static_cast<int>(maximum_));
    } else {
        SafeSprintf(buffer, sizeof buffer, "%d", static_cast<int>(value_));
    }
    caption_ = buffer;
    caret_ = anchor_ = static_cast<int>(caption_.size());
    firstVisible_ = 0;
}

// Updates value_ but leaves the caption alone, so a field emptied with Backspace stays empty while
// its value becomes 0 or the nearest limit.
void EDIT::ParseValue() {
    double v = 0;
    if (style_ & kStyleValueAndMax) {
        int value = 0, maximum = 0;
        const std::string format = "%d" + separator_ + "%d";
        if (sscanf(caption_.c_str(), format.c_str(), &value, &maximum) == 2) maximum_ = maximum;
        v = value;
    } else {
        v = atof(caption_.c_str());
    }
    if (v != value_) {
        value_ = v;
        ClampValue();
        state_ |= kStateDirty;
    }
}

// dirty chooses whether a changed value leads to a change event at the next Update.
void EDIT::SetValue(double value, bool dirty) {
    if (value != value_) {
        value_ = value;
        ClampValue();
        if (dirty) state_ |= kStateDirty;
    }
    // Done even for an unchanged value, so the text always ends up as the number in force: with a
    // maximum of 100, typing 150 shows 100.
    if (editMethod_ & kEditNumeric) FormatValue();
}

void EDIT::ApplyNumber(const std::string& text) {
    if (editMethod_ & kEditNumeric) SetValue(atof(text.c_str()), true);
}

// Must follow DecipherText once the edit is done, or the plain text would stay in caption_, where
// drawing and Copy read it.
void EDIT::EncipherText() {
    if (!IsPassword()) return;
    UiCipherRecord record;
    record.text = caption_.c_str();
    record.length = static_cast<int32_t>(caption_.size());
    record.output = reinterpret_cast<char*>(cipher_);
    record.capacity = kEditCipherSize;
    cipherLength_ = CallUiHook(kHookEncipher, &record, this) ? record.ValidLength(kEditCipherSize) : 0;
    // One asterisk for each byte keeps the caption's length, so the caret, anchor and first
    // visible offsets stay valid.
    std::fill(caption_.begin(), caption_.end(), '*');
}

void EDIT::DecipherText() {
    if (!IsPassword()) return;
    char work[kEditCipherSize + 1] = {};
    UiCipherRecord record;
    record.text = reinterpret_cast<const char*>(cipher_);
    record.length = cipherLength_;
    record.output = work;
    record.capacity = kEditCipherSize;
    int length = CallUiHook(kHookDecipher, &record, this) ? record.ValidLength(kEditCipherSize) : 0;
    // The text ends at the first zero byte, even when the hook reports a greater length.
    length = static_cast<int>(strnlen(work, static_cast<size_t>(length)));
    edittext::Wipe(caption_.data(), caption_.size());
    caption_.assign(work, static_cast<size_t>(length));
    // The stack copy of the plain text is wiped as soon as the caption has it.
    edittext::Wipe(work, sizeof work);
    // Without the cipher the text comes back shorter than the asterisks were.
    ClampPositions();
}

void EDIT::AddHistory(const std::string& text) {
    // History entries are kept as plain strings, so password text is not added.
    if (IsPassword()) return;
    history_.Add(text);
}

void EDIT::ShowHistory(int index) {
    history_.index = index;
    // The index is not checked here; the key handler compares it with history_.count and 0
    // beforehand.
    caption_ = history_.entries[index];
    firstVisible_ = 0;
    caret_ = anchor_ = static_cast<int>(caption_.size());
    if (editMethod_ & kEditNumeric) ParseValue();
}

void EDIT::SetText(const std::string& text) {
    const std::string source = text;  // text may be the caption itself
    Clear();
    // Clear has already set cipherLength_ to 0, so the former password is not what gets deciphered
    // here.
    DecipherText();
    InsertBytes(source);
    EncipherText();
    ApplyNumber(source);
    state_ |= kStateDirty;
}

// Mode 0 inserts at the start, 2 at the end and 1 in place of the selection; another mode inserts
// at the caret and keeps the selected text. Empty text returns at once, so mode 1 cannot be used
// just to delete.
void EDIT::InsertText(const std::string& text, int mode) {
    if (text.empty()) return;
    DecipherText();
    if (mode == 1)
        DeleteSelection();
    else if (mode == 0)
        caret_ = 0;
    else if (mode == 2)
        caret_ = static_cast<int>(caption_.size());
    ClampPositions();
    InsertBytes(text);
    EncipherText();
    ApplyNumber(text);
    state_ |= kStateDirty;
}

// ---- properties ------------------------------------------------------------------------

void EDIT::SetProperty(const PropValue& p) {
    switch (p.id) {
    case 10: SetValue(p.value, true); return;
    // A new limit leaves value_ as it is; it takes effect when ClampValue next runs.
    case 11: minimum_ = p.value; return;
    case 12: maximum_ = p.value; return;
    // Same as property 10, but the change does not mark the edit dirty.
    case 19: SetValue(p.value, false); return;
    case 25: lower_ = p.value; return;
    case 26: upper_ = p.value; return;
    case 29: editMethod_ = static_cast<int32_t>(p.value); return;
    case 50: anchor_ = std::clamp(static_cast<int>(p.value), 0, static_cast<int>(caption_.size())); return;
    case 51: caret_ = std::clamp(static_cast<int>(p.value), 0, static_cast<int>(caption_.size())); return;
    case 95: maxChar_ = static_cast<int32_t>(p.value); return;
    case 404: AddHistory(p.text); return;
    default: WIDGET::SetProperty(p); return;
    }
}

void EDIT::GetProperty(PropValue& p) {
    switch (p.id) {
    case 10: p.value = value_; return;
    case 400:
        // The caption is plain just long enough to be copied into p.text.
        DecipherText();
        p.text = caption_;
        EncipherText();
        return;
    default: WIDGET::GetProperty(p); return;
    }
}

// ---- children ----------------------------------------------------------------------------

void EDIT::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    if (child && child->GetKind() == kKindSpin) child->SetRelation(kRelBuddy, 0, GetPath(), this);
}

void EDIT::RemoveChild(WIDGET* child) {
    // The link made in AddChild is undone first, so a removed spin child no longer has this edit
    // as its buddy.
    if (child && child->GetKind() == kKindSpin) child->SetRelation(kRelBuddy, 0, "", nullptr);
    WIDGET::RemoveChild(child);
}

int EDIT::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 2) {
        // Bit 0x4 of a selects up, otherwise down. Going through property 10 clamps the step:
        // value 9, step 5 and maximum 10 give 10.
        SetProperty(PropValue(10, 0, (a & 0x4) ? value_ + step_ : value_ - step_, nullptr));
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

// The value stays the same; the call is there to format the caption of a numeric edit without
// marking a change.
void EDIT::OnInitDone() { SetValue(value_, false); }

// ---- typing and keys ---------------------------------------------------------------------

int EDIT::OnChar(int ch, int flags, int repeat) {
    if (!Editable() || !IsEnabled()) return 1;
    if (HasEvent(kOnChar)) {
        // In password mode the handler gets zeros for the character and flags, so typed text does
        // not reach the script through this event.
        const UiEventArgs args = IsPassword() ? UiEventArgs::Of(0, 0, repeat & 0xFF)
                                              : UiEventArgs::Of(ch, flags, repeat & 0xFF);
        if (FireEvent(kOnChar, args) != 0) return 1;
    }
    const auto byte = static_cast<uint8_t>(ch);
    if (!IsPrintableChar(static_cast<char>(byte))) return 0;
    DecipherText();
    DeleteSelection();
    state_ |= kStateDirty;
    // A two-byte character arrives as two calls, lead first; this tells whether the byte before
    // the caret still waits for its trail.
    const bool pendingLead = caret_ > 0 && IsDbcsLeadByte(caption_.c_str(), caret_ - 1);
    if (refusedLead_) {
        refusedLead_ = false;  // the trail of a refused character never goes in alone
    } else if (!pendingLead && IsLead(byte) && !CanInsertChar(byte)) {
        // Remembered for the next call, because the trail alone could pass as a letter: in GBK it
        // may be 0x41, the code of A.
        refusedLead_ = true;
    } else if (CanInsertChar(byte)) {
        refusedLead_ = false;
        caption_.insert(static_cast<size_t>(caret_), 1, static_cast<char>(byte));
        ++caret_;
        anchor_ = caret_;
        ApplyNumber(caption_);
    }
    EncipherText();
    return 1;
}

// Deciphers once, acts on the key and enciphers on the way out. The key cases therefore leave with
// break; a return from inside one would leave a password in plain form.
int EDIT::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown)) {
        const UiEventArgs args = IsPassword() ? UiEventArgs::Of(0, 0, repeat & 0xFF)
                                              : UiEventArgs::Of(key, flags, repeat & 0xFF);
        if (FireEvent(kOnKeyDown, args) != 0) return 1;
    }
    state_ |= kStateDirty;
    DecipherText();
    ClampPositions();
    // A flags value of -1 has all bits set and would read as Shift and Ctrl held, so it is
    // excluded. It also lets Backspace work on an edit that is not editable.
    const bool shift = flags != -1 && (flags & 0x4), ctrl = flags != -1 && (flags & 0x8);
    const int n = static_cast<int>(caption_.size());
    switch (key) {
    case 0x08:
        if ((Editable() || flags == -1) && !DeleteSelection() && caret_ > 0) {
            const int from = edittext::PrevChar(caption_, caret_);
            const int bytes = caret_ - from;
            const bool single = bytes == 1;
            // The view moves back along with the deletion, by two bytes or by one. The one-byte
            // step is skipped after a two-byte character, where it could put firstVisible_ between
            // the two halves.
            if (!single && firstVisible_ > 1)
                firstVisible_ -= 2;
            else if (single && firstVisible_ > 0 && !(from > 0 && IsDbcsTrailByte(caption_.c_str(), from - 1)))
                firstVisible_ -= 1;
            caption_.erase(static_cast<size_t>(from), static_cast<size_t>(bytes));
            caret_ = from;
            anchor_ = caret_;
            if (editMethod_ & kEditNumeric) ParseValue();
        }
        break;
    case 0x2E:
        // n was taken before any deletion, but it is still right here: if DeleteSelection removed
        // something, the test ends before reading it.
        if (Editable() && !DeleteSelection() && caret_ < n) {
            const int to = edittext::NextChar(caption_, caret_);
            caption_.erase(static_cast<size_t>(caret_), static_cast<size_t>(to - caret_));
            anchor_ = caret_;
            if (editMethod_ & kEditNumeric) ParseValue();
        }
        break;
    case 0x25:
    case 0x27:
    case 0x24:
    case 0x23:
        if (key == 0x25) {
            // Ctrl goes to the start whatever is selected. Without Shift, an existing selection
            // collapses and the caret goes no further.
            if (ctrl)
                caret_ = 0;
            else if (!shift && CollapseSelection(true, true))
                break;
            else
                caret_ = edittext::PrevChar(caption_, caret_);
        } else if (key == 0x27) {
            if (ctrl)
                caret_ = n;
            else if (!shift && CollapseSelection(false, true))
                break;
            else
                caret_ = edittext::NextChar(caption_, caret_);
        } else {
            caret_ = key == 0x24 ? 0 : n;
        }
        // With Shift the anchor stays behind, and that is what extends the selection.
        if (!shift) anchor_ = caret_;
        break;
    case 0x26:
        // The index is -1 when not browsing, so the first Up shows entry 0. Up stops at the last
        // entry and Down at entry 0.
        if (Editable() && history_.index + 1 < history_.count) ShowHistory(history_.index + 1);
        break;
    case 0x28:
        if (Editable() && history_.index > 0) ShowHistory(history_.index - 1);
        break;
    default:
        // This case has its own return, so the caption is enciphered before the base sees the key.
        EncipherText();
        return WIDGET::OnKeyDown(key, flags, repeat);
    }
    EncipherText();
    return 1;
}

// ---- clipboard -------------------------------------------------------------------------------

void EDIT::Paste() {
    if (!Editable()) return;
    DecipherText();
    // Deleting first frees room under maxChar_: a full text of 10 with 4 bytes selected can take 4
    // pasted ones.
    DeleteSelection();
    std::string text;
    if (!edittext::GetClipboard().Get(text)) text.clear();
    InsertBytes(text);
    EncipherText();
    ApplyNumber(caption_);
    state_ |= kStateDirty;
}

void EDIT::Copy() {
    if ((extendstyle_ & kEditNoCopy) || !HasSelection()) return;
    ClampPositions();
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    // The caption holds asterisks in password mode, so that is what is copied.
    edittext::GetClipboard().Set(caption_.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

void EDIT::Cut() {
    // Copied before DecipherText, so cutting from a password edit puts asterisks on the clipboard.
    // An edit that is not editable still copies, then stops.
    Copy();
    if (!Editable()) return;
    DecipherText();
    DeleteSelection();
    EncipherText();
    state_ |= kStateDirty;
}

// ---- mouse -----------------------------------------------------------------------------------

int EDIT::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // The low word is signed, which matters when a drag leaves on the left: 0xFFFB is -5, not
    // 65531.
    const int mx = static_cast<int16_t>(lparam & 0xFFFF);
    const Rect c = GetCaptionRect();
    ClampPositions();
    switch (message) {
    case kMsgChar: return OnChar(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown: {
        SetStateBits(kStatePressed, true);
        const int x = std::clamp(mx - c.x, 0, std::max(0, c.w));
        // The character index is counted from the first visible byte, so firstVisible_ is added to
        // get an offset into the caption.
        caret_ = std::min(firstVisible_ + edittext::CharIndexAtX(caption_.c_str() + firstVisible_, x, textsize_),
                          static_cast<int>(caption_.size()));
        anchor_ = caret_;
        return 1;
    }
    case kMsgLButtonUp:
        // A release without a press recorded here fires no click.
        if (state_ & kStatePressed) {
            SetStateBits(kStatePressed, false);
            FireEvent(kOnClick);
        }
        return 1;
    case kMsgLDoubleClick:
        anchor_ = 0;
        caret_ = static_cast<int>(caption_.size());
        FireEvent(kOnDBClick);
        return 1;
    case kMsgMouseMove:
        // During a drag the anchor stays where the button went down and just the caret moves.
        // Outside the caption box each message steps one character, and CaretX later scrolls the
        // text to follow.
        if (!(state_ & kStatePressed)) break;
        if (mx < c.x)
            caret_ = edittext::PrevChar(caption_, caret_);
        else if (mx > c.x + c.w)
            caret_ = edittext::NextChar(caption_, caret_);
        else
            caret_ = firstVisible_ + edittext::CharIndexAtX(caption_.c_str() + firstVisible_, mx - c.x, textsize_);
        ClampPositions();
        return 1;
    case kMsgFocusLost:
        if (!(extendstyle_ & kEditKeepSelection)) anchor_ = caret_;
        break;
    default:
        break;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

// ---- update and drawing -----------------------------------------------------------------------

void EDIT::Update(double seconds) {
    ClampPositions();
    blink_.Step(seconds, IsFocused() || (extendstyle_ & kEditBlinkAlways));
    if (state_ & kStateDirty) {
        // Cleared before the event, so a handler that changes the text marks it again and gets
        // another event at the next Update. Several changes between two updates give one event.
        state_ &= ~kStateDirty;
        FireEvent(kOnValueChange);
    }
    WIDGET::Update(seconds);
}

int EDIT::Draw() {
    const int r = WIDGET::Draw();
    DrawCaption();
    return r;
}

// Advances firstVisible_ as far as needed for the caret to fit in the caption's width and returns
// the caret's x within it.
int EDIT::CaretX() {
    ClampPositions();
    const Rect c = GetCaptionRect();
    int caretX = 0;
    // A caret left of the view pulls the view back first, so the length passed below is not
    // negative.
    firstVisible_ = std::min(firstVisible_, caret_);
    firstVisible_ += edittext::FitFirstVisible(textsize_, caption_.c_str() + firstVisible_, caret_ - firstVisible_,
                                               c.w, &caretX);
    return caretX;
}

void EDIT::DrawCaption() {
    IDisplay* d = Display();
    if (!d) return;
    const Rect c = GetCaptionRect();
    const bool hotColour = ((drawflag_ & 0x4000) && IsHot()) || ((drawflag_ & 0x2000) && IsFocused());
    const uint32_t text = ApplyRenderFactor(!IsEnabled() ? grayColor_ : (hotColour ? colors_[2] : colors_[1]));
    const uint32_t sel = ApplyRenderFactor(selColor_);
    // Must come before firstVisible_ is used below, since the call may change it.
    const int caretX = CaretX();
    if (!caption_.empty()) {
        const char* visible = caption_.c_str() + firstVisible_;
        const int fit = edittext::CharIndexAtX(visible, c.w, textsize_);
        const std::string shown(visible, static_cast<size_t>(fit));
        d->DrawTextBox(c.x, c.y, c.w, c.h, shown.c_str(), textsize_, rowspace_, text,
                       static_cast<unsigned>(textstyle_));
        if (HasSelection()) {
            const auto edges = edittext::CharRightEdges(caption_.c_str(), static_cast<int>(caption_.size()),
                                                        textsize_);
            auto edgeOf = [&](int pos) { return pos <= 0 ? 0 : edges[static_cast<size_t>(pos - 1)]; };
            // The edges are measured from the start of the whole caption, so the width scrolled
            // off is subtracted. With 30 scrolled off, a selection from 20 to 50 is drawn from 0
            // to 20.
            const int base = edgeOf(firstVisible_);
            const int a = std::clamp(edgeOf(std::min(anchor_, caret_)) - base, 0, c.w);
            const int b = std::clamp(edgeOf(std::max(anchor_, caret_)) - base, 0, c.w);
            if (b > a) d->FillRect(c.x + a, c.y, b - a, textsize_, sel);
        }
    }
    UiRoot* root = GetUiRoot();
    const bool caretShown = IsFocused() || (extendstyle_ & kEditCaretAlways) ||
                            ((extendstyle_ & kEditCaretInputTarget) && root && root->GetInputTarget() == this);
    if (IsEnabled() && !HasSelection() && caretShown && blink_.phase == 1) {
        // Bit 0x4 centres the caret: in a box 20 high with text size 12 it starts 4 down,
        // otherwise 8 down at the bottom edge.
        const int y = (textstyle_ & 0x4) ? c.y + static_cast<int>((c.h - textsize_) * 0.5) : c.y + c.h - textsize_;
        d->FillRect(c.x + caretX, y, 1, textsize_, text);
    }
}
