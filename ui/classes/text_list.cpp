/*
 * Keeps a deque of rich-text lines, oldest first, and shows them through a scroll offset that is 0
 * at the top and negative further down. Changes to the lines only set the dirty bit; Update then
 * measures them, restores the scroll limits and, if asked, sticks to the newest line. Wheel, keys,
 * pages, the scroll bar and automatic scrolling end in ScrollTo, which keeps the offset in range
 * and moves the bar along. Hit tests and drawing rely on the positions left by the last
 * measurement.
 */
#include "ui/classes/text_list.h"

extern "C" {
#include <lua.h>
}

#include <cstdlib>

#include "ui/classes/bars.h"
#include "ui/classes/saturate.h"
#include "ui/script/script_host.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"
#include "ui/widget/message_params.h"

namespace {

// Caption and title limits of a line given through a table.
constexpr int kCaptionSize = 1024;

}  // namespace

// ---- lines ---------------------------------------------------------------------------

void TEXTLIST::AddLine(const char* text, uint32_t color, const TextLineExtra* extra) {
    // A pane never holds more than "maxline" lines (at least the new one).
    while (!lines_.empty() && LineCount() >= maxLine_) {
        lines_.pop_front();
        // Dropping the first line moves the others down one index, so the remembered link line
        // follows; index 0 becomes -1, meaning none.
        if (linkLine_ >= 0) --linkLine_;
    }
    TextLine& line = lines_.emplace_back();
    line.color = color;
    if (extra) {
        line.intData = extra->intData;
        // The cut leaves 511 bytes at most, one less than the buffer size used by SetTable.
        line.strData = extra->strData.substr(0, TextLine::kStrDataSize - 1);
    }
    line.rich.SetText(text, richmode_, richflag_);
    state_ |= kStateDirty;
}

void TEXTLIST::ClearLines() {
    lines_.clear();
    linkLine_ = -1;
    state_ |= kStateDirty;
}

// Keeps the newest n lines and drops from the old end; a negative n empties the pane.
void TEXTLIST::TruncateLines(int n) {
    const int keep = std::max(n, 0);
    while (LineCount() > keep) {
        lines_.pop_front();
        if (linkLine_ >= 0) --linkLine_;
    }
    state_ |= kStateDirty;
}

std::string TEXTLIST::GetLineText(int index) const {
    std::string out;
    if (IsValidLine(index)) Line(index).rich.GetPlainText(out);
    return out;
}

// Returns the index of the line under a screen point, or -1. Borders and the spacing between lines
// belong to no line, and a line added since the last measurement still has height 0 and cannot be
// hit.
int TEXTLIST::LineAtPoint(int x, int y) const {
    const Rect c = GetClientRect();
    if (!(x > c.x && x < c.x + c.w && y > c.y && y < c.y + c.h)) return -1;
    for (int i = 0; i < LineCount(); ++i) {
        const TextLine& line = Line(i);
        const int64_t top = LineTop(line), bottom = top + line.height;
        if (bottom <= c.y || top >= int64_t{c.y} + c.h) continue;
        if (y > top && y < bottom) return i;
    }
    return -1;
}

// ---- layout and scrolling --------------------------------------------------------------

void TEXTLIST::MeasureLines() {
    const int width = clientRect_.w;
    int64_t content = 0;
    auto measure = [&](TextLine& line) {
        // Layout is the costly part, so it runs only if the width, text size or spacing differs
        // from the last time; y is worked out on each pass because lines above may have gone.
        if (line.measuredWidth != width || line.measuredSize != textsize_ || line.measuredSpacing != rowspace_) {
            int w = width, h = INT32_MAX;
            line.rich.Layout(&w, &h, textsize_, rowspace_, false);
            line.height = h;
            line.measuredWidth = width;
            line.measuredSize = textsize_;
            line.measuredSpacing = rowspace_;
        }
        line.y = Clamp32(content + rowspace_);
        content = int64_t{line.y} + line.height;
    };
    // Walking from the back puts the newest line at the top without changing the storage order or
    // the line indices.
    if (extendstyle_ & kTextListReverse)
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) measure(*it);
    else
        for (TextLine& line : lines_) measure(line);
    contentHeight_ = Clamp32(content + rowspace_);
    pageCount_ = CeilDiv(contentHeight_, ClientH());
}

// Measures first, since the bar's range and the scroll limit both depend on the content height. A
// client height of 100 and content of 250 give the range -150 to 0. The final ScrollTo brings the
// old offset within the new limits and puts the bar back on it.
void TEXTLIST::Relayout() {
    MeasureLines();
    if (SCROLLBAR* bar = AsScrollBar(GetRelation(kRelPrimaryScroll))) {
        bar->SetRange(Clamp32(std::min<int64_t>(int64_t{ClientH()} - contentHeight_, 0)), 0);
        bar->SetPosition(0, false);
    }
    ScrollTo(scroll_);
}

void TEXTLIST::ScrollTo(int offset) {
    int64_t o = std::max<int64_t>(offset, int64_t{ClientH()} - contentHeight_);
    // This limit must come second: if the content is shorter than the client, the line above
    // yields a positive offset, which is brought back to 0 here.
    o = std::min<int64_t>(o, 0);
    scroll_ = Clamp32(o);
    page_ = CeilDiv(std::abs(o), ClientH());
    if (SCROLLBAR* bar = AsScrollBar(GetRelation(kRelPrimaryScroll))) bar->SetPosition(scroll_, false);
}

void TEXTLIST::ScrollToBottom() {
    int64_t h = ClientH();
    // Treating the client as being as tall as the last line makes that line's top visible instead
    // of its end. With client 100, content 400, no spacing and a last line of 150, the offset is
    // -250 rather than -300.
    if ((extendstyle_ & kTextListTallShowsTop) && !lines_.empty()) h = std::max<int64_t>(h, lines_.back().height);
    ScrollTo(Clamp32(h - contentHeight_));
}

void TEXTLIST::SetPage(int n) {
    // The outer max comes last, so an empty pane with a page count of 0 still gives page 0.
    n = std::max(std::min(n, pageCount_ - 1), 0);
    ScrollTo(Clamp32(-int64_t{n} * ClientH()));
}

// ---- properties and tables ---------------------------------------------------------------

void TEXTLIST::ResetProperties() {
    WIDGET::ResetProperties();
    lines_.clear();
    titleRect_ = {};
    pageCount_ = page_ = scroll_ = contentHeight_ = 0;
    maxLine_ = 200;
    lineMargin_ = 4;
    scrollSpeed_ = 1;
    lockTime_ = 4.0;
    idleTime_ = 0;
    linkLine_ = -1;
    // Sticking to the newest line is the default; a layout table read afterwards can replace it.
    extendstyle_ = kTextListStick;
}

void TEXTLIST::LoadProperties(const ScriptTable& t, WIDGET* parent) {
    WIDGET::LoadProperties(t, parent);
    scrollSpeed_ = t.GetIntOf("scrollspeed", scrollSpeed_);
    lockTime_ = t.GetDoubleOf("locktime", lockTime_);
    maxLine_ = t.GetIntOf("maxline", maxLine_);
    lineMargin_ = t.GetIntOf("linemargin", lineMargin_);
    // The type check has to precede the static_cast; a value of another type leaves the title
    // rectangle as it was.
    if (const ScriptValue* v = t.Get("titlerect"); v && v->GetType() == ScriptHost::kTypeList)
        static_cast<const ScriptList*>(v)->GetQuad(titleRect_.x, titleRect_.y, titleRect_.w, titleRect_.h);
}

void TEXTLIST::SetProperty(const PropValue& p) {
    switch (p.id) {
    case 19:
        // The limits must be current before the requested offset is applied. Clearing the dirty
        // bit afterwards keeps the next Update from laying out again and jumping to the newest
        // line.
        Relayout();
        ScrollTo(TruncToInt32(p.value));
        state_ &= ~kStateDirty;
        return;
    case 32: TruncateLines(TruncToInt32(p.value)); return;
    // Here index carries the line's colour, whereas in GetProperty the same id uses it as the line
    // number.
    case 405: AddLine(p.text.c_str(), static_cast<uint32_t>(p.index), nullptr); return;
    default: WIDGET::SetProperty(p); return;
    }
}

void TEXTLIST::GetProperty(PropValue& p) {
    switch (p.id) {
    case 19: p.value = scroll_; return;
    case 32: p.value = LineCount(); return;
    // The distance still left below the view: with client 100, content 250 and offset 0 it is 150,
    // and at the bottom it is 0.
    case 86: p.value = static_cast<double>(int64_t{scroll_} + contentHeight_ - ClientH()); return;
    case 405: p.text = GetLineText(p.index); return;
    default: WIDGET::GetProperty(p); return;
    }
}

int TEXTLIST::GetTable(int id, lua_State* L) {
    if (id != 600) return WIDGET::GetTable(id, L);
    // The third Lua argument is a zero-based line index; a missing, non-numeric or out-of-range
    // one returns no values to the script.
    if (lua_gettop(L) < 3 || !lua_isnumber(L, 3)) return 0;
    const int index = TruncToInt32(lua_tonumber(L, 3));
    if (!IsValidLine(index)) return 0;
    lua_newtable(L);
    LuaSetFieldInt(L, "intdata", Line(index).intData, -1);
    LuaSetFieldString(L, "strdata", Line(index).strData.c_str(), -1);
    return 1;
}

int TEXTLIST::SetTable(int id, lua_State* L) {
    if (id != 600) return WIDGET::SetTable(id, L);
    // Writing does not address an existing line: the table in the third argument describes a new
    // one, which is appended.
    if (lua_gettop(L) < 3 || !lua_istable(L, 3)) return 0;
    char caption[kCaptionSize];
    char strData[TextLine::kStrDataSize];
    LuaGetFieldString(L, "caption", caption, sizeof caption, 3);
    LuaGetFieldString(L, "strdata", strData, sizeof strData, 3);
    TextLineExtra extra;
    extra.intData = LuaGetFieldInt(L, "intdata", 3);
    extra.strData = strData;
    AddLine(caption, static_cast<uint32_t>(LuaGetFieldInt(L, "color", 3)), &extra);
    return 0;
}

// ---- children ------------------------------------------------------------------------------

void TEXTLIST::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    if (!AsScrollBar(child)) return;
    // The pane finds its bar and the bar finds its pane through this pair of relations, so both
    // must be set and cleared together.
    SetRelation(kRelPrimaryScroll, 0, child->GetPath(), child);
    child->SetRelation(kRelBuddy, 0, GetPath(), this);
}

void TEXTLIST::RemoveChild(WIDGET* child) {
    if (AsScrollBar(child)) {
        // Another bar may have taken over the relation since, and that link must survive.
        if (GetRelation(kRelPrimaryScroll) == child) SetRelation(kRelPrimaryScroll, 0, "", nullptr);
        child->SetRelation(kRelBuddy, 0, "", nullptr);
    }
    WIDGET::RemoveChild(child);
}

// ---- input ------------------------------------------------------------------------------------

int TEXTLIST::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // Script handlers run below and may release the widget; this reference keeps it alive until
    // the method returns.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    const int x = LowX(lparam), y = HighY(lparam);
    const auto wp = static_cast<long>(wparam), lp = static_cast<long>(lparam);
    switch (message) {
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown:
        // While the pressed bit is set, Update holds the idle time at 0, so automatic scrolling
        // does not start under the user's hand.
        state_ |= kStatePressed;
        idleTime_ = 0;
        FireEvent(kOnClick, UiEventArgs::Of(LineAtPoint(x, y), wp, lp));
        return 1;
    case kMsgLDoubleClick:
        idleTime_ = 0;
        FireEvent(kOnDBClick, UiEventArgs::Of(LineAtPoint(x, y), wp, lp));
        return 1;
    case kMsgWheel:
        idleTime_ = 0;
        // A larger offset shows earlier content, so a positive wheel delta scrolls towards the
        // top.
        ScrollBy(WheelDelta(wparam) > 0 ? mousedelta_ : -mousedelta_);
        return 1;
    default: return WIDGET::HandleMessage(message, wparam, lparam);
    }
}

int TEXTLIST::OnKeyDown(int key, int flags, int repeat) {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    // One step is a row of plain text plus its spacing, whatever the real height of the lines.
    const int step = Clamp32(int64_t{rowspace_} + textsize_);
    // The codes are Page Up (33), Page Down (34), Up (38) and Down (40); other keys go to the base
    // class and leave the idle time alone.
    switch (key) {
    case 33: SetPage(page_ - 1); break;
    case 34: SetPage(page_ + 1); break;
    case 38: ScrollBy(step); break;
    case 40: ScrollBy(-step); break;
    default: return WIDGET::OnKeyDown(key, flags, repeat);
    }
    idleTime_ = 0;
    return 1;
}

int TEXTLIST::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 3) {
        idleTime_ = 0;
        // The bar's range is set in the pane's own offsets, so its position can be used as it is.
        ScrollTo(static_cast<int>(a));
        return 1;
    }
    return WIDGET::Notify(code, a, b);
}

int TEXTLIST::IsLinkAt(int x, int y, TagRecord* link) {
    const Rect c = GetClientRect();
    for (int i = 0; i < LineCount(); ++i) {
        TextLine& line = lines_[static_cast<size_t>(i)];
        const int64_t top = LineTop(line), bottom = top + line.height;
        if (bottom <= c.y || top >= int64_t{c.y} + c.h) continue;
        if (!(x > c.x && x < c.x + c.w && y > top && y < bottom)) continue;
        // The line is remembered even if the point meets no link in it; GetLinkText later returns
        // the text of this whole line.
        linkLine_ = i;
        return line.rich.HitTest(link, x, y, c.x, Clamp32(top), c.w, line.height, textsize_, rowspace_,
                                 static_cast<uint32_t>(textstyle_));
    }
    return 0;
}

int TEXTLIST::GetLinkText(std::string& out) {
    out.clear();
    if (!IsValidLine(linkLine_)) return 0;
    out = GetLineText(linkLine_);
    return 1;
}

// ---- frame ------------------------------------------------------------------------------------------

void TEXTLIST::Update(double seconds) {
    // A change of client height can leave the offset below its lowest value without the dirty bit
    // being set, so this is checked on each call.
    if (scroll_ < int64_t{ClientH()} - contentHeight_ || scroll_ > 0) state_ |= kStateDirty;
    if (state_ & kStateDirty) {
        Relayout();
        // Runs after Relayout because the bottom is computed from the new content height; in
        // reverse order the newest line is at the top.
        if (extendstyle_ & kTextListStick) {
            if (extendstyle_ & kTextListReverse)
                ScrollToTop();
            else
                ScrollToBottom();
        }
        state_ &= ~kStateDirty;
    }
    SCROLLBAR* bar = AsScrollBar(GetRelation(kRelPrimaryScroll));
    if ((bar && bar->IsAnyChildPressed()) || IsPressed()) idleTime_ = 0;
    if (extendstyle_ & kTextListAutoScroll) {
        idleTime_ += seconds;
        if (idleTime_ >= lockTime_) {
            // Holding the time at the limit makes the pane scroll on each further Update until
            // input resets it. The speed is an offset per call, not per second: with a lock time
            // of 4 and calls of 0.25 seconds, scrolling starts on the sixteenth call.
            idleTime_ = lockTime_;
            ScrollBy((extendstyle_ & kTextListReverse) ? scrollSpeed_ : -scrollSpeed_);
        }
    }
    WIDGET::Update(seconds);
}

int TEXTLIST::Draw() {
    const int r = WIDGET::Draw();
    const Rect c = GetClientRect();
    const bool factor = extendstyle_ & kTextListRenderFactor;
    const uint32_t shadow = factor ? ApplyRenderFactor(colors_[4]) : colors_[4];
    const uint32_t link = factor ? ApplyRenderFactor(colors_[5]) : colors_[5];
    const int hookArgument = IsEnabled() ? 8 : 0;
    for (TextLine& line : lines_) {
        const int64_t top = LineTop(line);
        // Lines wholly above or below the client area are skipped before any text work is done.
        if (top + line.height <= c.y || top >= int64_t{c.y} + c.h) continue;
        const uint32_t colour = factor ? ApplyRenderFactor(line.color) : line.color;
        line.rich.Draw(c.x, Clamp32(top), c.w, line.height, textsize_, rowspace_, colour, shadow, link,
                       static_cast<uint32_t>(textstyle_), textfont_, hookArgument);
        if (line.strData.empty()) continue;
        RichText title;
        title.SetText(line.strData.c_str(), richmode_, richflag_);
        // Centres the title on the line's first row rather than on its full height: a row of 20
        // and a title height of 12 place it 4 below the top, plus the rectangle's own y.
        const int64_t ty = top + titleRect_.y + (int64_t{line.rich.GetLineHeight(0)} - titleRect_.h) / 2;
        title.Draw(Clamp32(int64_t{c.x} + titleRect_.x), Clamp32(ty), titleRect_.w, titleRect_.h, textsize_, rowspace_,
                   colour, shadow, link, static_cast<uint32_t>(textstyle_), textfont_, hookArgument);
    }
    return r;
}
