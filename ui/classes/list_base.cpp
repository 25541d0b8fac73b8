/*
 * Keeps a list of items with text, colours, icon and grid position, and handles their selection,
 * scrolling, input, drag queries and drawing. Item rectangles are relative to the client area and
 * already include the scroll offset, so scrolling moves the rectangles together with scrollX_ and
 * scrollY_, which stay at or below 0. UpdateScrollRange lays the content out, sets the scroll bars
 * and restores the offset. Mouse and keyboard select through SelectItem, which also makes the item
 * current and scrolls it into view. DrawItem and GetDragInfo check their index again after a hook,
 * since game code may change the list.
 */
#include "ui/classes/list_base.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/include/display.h"
#include "ui/classes/bars.h"
#include "ui/classes/item_control.h"
#include "ui/classes/saturate.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_host.h"
#include "ui/script/script_number.h"
#include "ui/script/script_value.h"
#include "ui/widget/message_params.h"
#include "ui/widget/ui_root.h"

namespace {

// Gives null for a missing value as well as for another type, so the readers below treat both as
// "key not given". The cast relies on the type tag.
const ScriptList* AsList(const ScriptValue* v) {
    return v && v->GetType() == ScriptHost::kTypeList ? static_cast<const ScriptList*>(v) : nullptr;
}
int ListInt(const ScriptList& l, int i) {
    double v = 0;
    return ScriptValueToNumber(l.GetAt(i), v) ? TruncToInt32(v) : 0;
}
// Leaves out untouched when the key is missing or holds no list, which is how defaults survive a
// partial table.
bool ReadColorKey(const ScriptTable& t, const char* key, uint32_t& out) {
    const ScriptList* l = AsList(t.Get(key));
    if (!l) return false;
    out = l->GetColor();
    return true;
}
void ReadRectKey(const ScriptTable& t, const char* key, Rect& out) {
    if (const ScriptList* l = AsList(t.Get(key))) out = {ListInt(*l, 0), ListInt(*l, 1), ListInt(*l, 2), ListInt(*l, 3)};
}
void ReadPictureKey(const ScriptTable& t, const char* key, PicturePtr& slot) {
    const ScriptValue* v = t.Get(key);
    std::string name;
    if (v && ScriptValueToString(v, name)) WIDGET::SetPicture(slot, name);
}

}  // namespace

// ---- items ------------------------------------------------------------------------

void LISTBASE::ParseRich(ListItem& item) const {
    // Text set while kListRichItems is off leaves item.rich unparsed; MeasureItemHeight and
    // DrawItem read item.rich only when the flag is set.
    if (extendstyle_ & kListRichItems) item.rich.SetText(item.text.c_str(), richmode_, richflag_);
}

// Replaces all items with n blank ones and drops the selection and scroll offset. A negative n
// gives an empty list, a large one stops at kMaxItems.
void LISTBASE::SetItemCount(int n) {
    ClearItems();
    const int count = std::clamp(n, 0, kMaxItems);
    items_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ListItem item;
        item.color = itemBkColor_;
        item.icon = item.data = i;
        items_.push_back(std::move(item));
    }
    UpdateScrollRange();
}

// A null tip falls back to the item text. The scroll range is not recomputed here, so contentH_
// takes in the new item only at the next UpdateScrollRange.
void LISTBASE::AddItem(const std::string& text, const char* tip, uint32_t color, int icon, int data,
                       uint32_t state) {
    ListItem item;
    item.text = text;
    item.tip = tip ? tip : text;
    item.color = color;
    item.icon = icon;
    item.data = data;
    item.state = state;
    ParseRich(item);
    items_.push_back(std::move(item));
}

// The offsets must go with the items: LayoutItems would subtract an offset left over from here
// from new rectangles that were never shifted by it.
void LISTBASE::ClearItems() {
    selected_ = current_ = hover_ = -1;
    scrollX_ = scrollY_ = contentW_ = contentH_ = 0;
    hPageCount_ = vPageCount_ = hPage_ = vPage_ = 0;
    rowCount_ = columnCount_ = 0;
    items_.clear();
}

void LISTBASE::RemoveItem(int index) {
    if (!IsValid(index)) return;
    items_.erase(items_.begin() + index);
    // The remembered indexes follow their items, so they never name a neighbour.
    for (int32_t* i : {&selected_, &current_, &hover_}) {
        // With selected_ at 5, removing item 2 makes it 4, and removing item 5 makes it -1.
        if (*i == index)
            *i = -1;
        else if (*i > index)
            --*i;
    }
    UpdateScrollRange();
}

// Returns true only when a single-selection list moves to another item; with kListMultiSelect the
// result is false even for a newly marked item. Deselecting clears the mark but leaves selected_
// as it was.
bool LISTBASE::SelectItem(int index, bool on) {
    if (!IsValid(index)) return false;
    if (!on) {
        At(index).state &= ~kItemSelected;
        return false;
    }
    bool changed = false;
    if (!(extendstyle_ & kListMultiSelect)) {
        if (IsValid(selected_)) At(selected_).state &= ~kItemSelected;
        changed = index != selected_;
    }
    At(index).state |= kItemSelected;
    selected_ = index;
    SetCurrentItem(index);
    return changed;
}

// Takes the mark off the old current item before setting the new one, then scrolls. An invalid
// index changes nothing.
void LISTBASE::SetCurrentItem(int index) {
    if (!IsValid(index)) return;
    if (IsValid(current_)) At(current_).state &= ~kItemCurrent;
    At(index).state |= kItemCurrent;
    current_ = index;
    EnsureItemVisible(index);
}

void LISTBASE::EnsureItemVisible(int index) {
    if (!IsValid(index)) return;
    const Rect r = At(index).rect;
    const int cls = ClassifyRectOverlap(r, Rect{0, 0, ClientW(), ClientH()});
    if (cls == kRectInside || cls == kRectContains) return;
    // Client 100, margin 2, item at 90 with size 20: the end, 110, exceeds 100, so the shift is
    // 100 - 2 - 20 - 90 = -12 and the item ends at 98. An item passing both ends is aligned by its
    // far edge.
    auto delta = [](int64_t pos, int64_t size, int64_t client, int64_t margin) -> int {
        if (pos + size > client) return Clamp32(client - margin - size - pos);
        if (pos < 0) return Clamp32(margin - pos);
        return 0;
    };
    ScrollContentX(delta(r.x, r.w, ClientW(), itemMarginH_));
    ScrollContentY(delta(r.y, r.h, ClientH(), itemMarginV_));
}

void LISTBASE::ScrollContentX(int delta) {
    // The offset stays within [client - content, 0]; the upper bound wins, so
    // content smaller than the client never scrolls.
    int64_t d = std::max<int64_t>(delta, static_cast<int64_t>(ClientW()) - contentW_ - scrollX_);
    d = std::min<int64_t>(d, -static_cast<int64_t>(scrollX_));
    // Rectangles carry the offset, so they move by the clamped d and not by delta; otherwise
    // LayoutItems could not undo the scroll.
    for (ListItem& item : items_) item.rect.x = Clamp32(item.rect.x + d);
    scrollX_ = Clamp32(scrollX_ + d);
    hPage_ = CeilDiv(std::abs(static_cast<int64_t>(scrollX_)), ClientW());
    // The horizontal bar counts from 0 upward, hence the minus; the vertical bar takes the offset
    // as it is, at or below 0.
    if (SCROLLBAR* bar = AsScrollBar(GetRelation(kRelSecondScroll))) bar->SetPosition(Clamp32(-int64_t{scrollX_}), false);
}

void LISTBASE::ScrollContentY(int delta) {
    // Client 100, content 250, offset 0: a delta of -200 is raised to 100 - 250 = -150. At offset
    // -150 a delta of 400 is cut to 150.
    int64_t d = std::max<int64_t>(delta, static_cast<int64_t>(ClientH()) - contentH_ - scrollY_);
    d = std::min<int64_t>(d, -static_cast<int64_t>(scrollY_));
    for (ListItem& item : items_) item.rect.y = Clamp32(item.rect.y + d);
    scrollY_ = Clamp32(scrollY_ + d);
    vPage_ = CeilDiv(std::abs(static_cast<int64_t>(scrollY_)), ClientH());
    if (SCROLLBAR* bar = AsScrollBar(GetRelation(kRelPrimaryScroll))) bar->SetPosition(scrollY_, false);
}

void LISTBASE::SetHorizontalPage(int page) {
    // With hPageCount_ 0 the inner min gives -1, which the outer max lifts back to 0.
    page = std::max(std::min(page, hPageCount_ - 1), 0);
    ScrollToX(Clamp32(-static_cast<int64_t>(page) * ClientW()));
    SetTipText("", -1);
    HideTip();
}

void LISTBASE::SetVerticalPage(int page) {
    page = std::max(std::min(page, vPageCount_ - 1), 0);
    ScrollToY(Clamp32(-static_cast<int64_t>(page) * ClientH()));
    SetTipText("", -1);
    HideTip();
}

int LISTBASE::ItemAtPoint(int x, int y) const {
    const Rect c = GetClientRect();
    if (!(x > c.x && x < c.x + c.w && y > c.y && y < c.y + c.h)) return -1;
    const int64_t px = static_cast<int64_t>(x) - c.x, py = static_cast<int64_t>(y) - c.y;
    for (int i = 0; i < ItemCount(); ++i) {
        const Rect& r = At(i).rect;
        // Item edges are inclusive, so with rows at 0 to 20 and 20 to 40 a point at 20 hits both,
        // and the lower index wins.
        if (px >= r.x && px <= int64_t{r.x} + r.w && py >= r.y && py <= int64_t{r.y} + r.h) return i;
    }
    return -1;
}

// With whole set, the accepted area grows from the inside of the client rectangle to the full
// widget rectangle, and dragindex_ is the answer when no item is found. A point outside the area
// gives -1 either way.
int LISTBASE::NearestItemByCentre(int x, int y, bool whole) const {
    const Rect c = GetClientRect();
    const bool inside = whole ? (x >= rect_.x && x < rect_.x + rect_.w && y >= rect_.y && y < rect_.y + rect_.h)
                              : (x > c.x && x < c.x + c.w && y > c.y && y < c.y + c.h);
    if (!inside) return -1;
    int best = -1;
    int64_t bestDistance = INT32_MAX;
    for (int i = 0; i < ItemCount(); ++i) {
        const Rect& r = At(i).rect;
        const int64_t cx = int64_t{c.x} + r.x + r.w / 2, cy = int64_t{c.y} + r.y + r.h / 2;
        const int64_t dx = cx - x, dy = cy - y;
        // The root is truncated and the comparison is strict, so centres 10.2 and 10.9 away both
        // count as 10 and the lower index wins.
        const auto d = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best < 0 && whole ? dragindex_ : best;
}

int LISTBASE::FindNearestInGrid(int row, int column, bool vertical) const {
    const int n = ItemCount();
    for (int i = 0; i < n; ++i)
        if (At(i).row == row && At(i).column == column) return i;
    int best = -1;
    int64_t bestDistance = static_cast<int64_t>(n) * n;
    for (int i = 0; i < n; ++i) {
        const int64_t dr = std::abs(static_cast<int64_t>(At(i).row) - row);
        const int64_t dc = std::abs(static_cast<int64_t>(At(i).column) - column);
        // With 10 items and a vertical move, one column off costs 1 and one row off costs 10, so
        // the wanted row comes first. Costs of n * n or more are not accepted, so the result can
        // be -1.
        const int64_t d = vertical ? dr * n + dc : dc * n + dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// An invalid start means 0. The search runs to the end and does not wrap round to items before
// start.
int LISTBASE::FindItemByText(int start, const std::string& text) const {
    if (!IsValid(start)) start = 0;
    for (int i = start; i < ItemCount(); ++i)
        if (At(i).text == text) return i;
    return -1;
}

int LISTBASE::SelectItemByText(int start, const std::string& text) {
    const int i = FindItemByText(start, text);
    if (i < 0) return 0;
    SelectItem(i, true);
    return 1;
}

void LISTBASE::SelectRange(bool on, int first, int last) {
    // The 64-bit counter lets the loop end even when last is INT_MAX. Without kListMultiSelect
    // each step clears the mark before it, so only the last valid index stays selected.
    for (int64_t i = first; i <= last; ++i) SelectItem(static_cast<int>(i), on);
}

int LISTBASE::CountSelected() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const ListItem& i) { return i.state & kItemSelected; }));
}

int LISTBASE::GetSelectedIndices(int max, int* out) const {
    // Even with max 0 one index can be written, so out needs room for at least one.
    max = std::max(max, 1);
    int n = 0;
    for (int i = 0; i < ItemCount() && n < max; ++i)
        if (At(i).state & kItemSelected) out[n++] = i;
    return n;
}

Rect LISTBASE::GetItemScreenRect(int i) const {
    if (!IsValid(i)) return {-1, -1, -1, -1};
    const Rect c = GetClientRect();
    const Rect& r = At(i).rect;
    return {Clamp32(int64_t{c.x} + r.x), Clamp32(int64_t{c.y} + r.y), r.w, r.h};
}

void LISTBASE::SetItemText(int i, const std::string& text) {
    if (!IsValid(i)) return;
    At(i).text = text;
    ParseRich(At(i));
}

// ---- layout -------------------------------------------------------------------------

void LISTBASE::ComputePageCounts() {
    hPageCount_ = CeilDiv(std::max(contentW_, 0), ClientW());
    vPageCount_ = CeilDiv(std::max(contentH_, 0), ClientH());
}

// Derives row and column counts and the content height from the rectangles at offset 0. contentW_
// stays 0, so this layout gives no horizontal scrolling.
void LISTBASE::LayoutItems() {
    // Items keep the rectangles scripts gave them; undo the scrolling first so
    // the re-scroll of UpdateScrollRange does not shift them a second time.
    for (ListItem& item : items_) {
        item.rect.x = Clamp32(int64_t{item.rect.x} - scrollX_);
        item.rect.y = Clamp32(int64_t{item.rect.y} - scrollY_);
    }
    scrollX_ = scrollY_ = contentW_ = contentH_ = 0;
    int maxRow = -1, maxColumn = -1;
    int64_t bottom = 0;
    for (const ListItem& item : items_) {
        maxRow = std::max(maxRow, item.row);
        maxColumn = std::max(maxColumn, item.column);
        bottom = std::max<int64_t>(bottom, int64_t{item.rect.y} + item.rect.h);
    }
    rowCount_ = items_.empty() ? 0 : maxRow + 1;
    columnCount_ = items_.empty() ? 0 : maxColumn + 1;
    contentH_ = Clamp32(itemMarginV_ + bottom);
    ComputePageCounts();
}

void LISTBASE::UpdateScrollRange() {
    // Saved first because LayoutItems zeroes the offset; without the two scrolls at the end, each
    // refresh would jump back to the start.
    const int keepX = scrollX_, keepY = scrollY_;
    LayoutItems();
    // The vertical bar runs from client - content up to 0, so -150 to 0 for content 250 in a
    // client of 100; the horizontal one runs from 0 up to content - client. Notify and the scroll
    // methods depend on these opposite signs.
    if (SCROLLBAR* v = AsScrollBar(GetRelation(kRelPrimaryScroll)))
        v->SetRange(Clamp32(std::min<int64_t>(int64_t{ClientH()} - contentH_, 0)), 0);
    if (SCROLLBAR* h = AsScrollBar(GetRelation(kRelSecondScroll)))
        h->SetRange(0, Clamp32(std::max<int64_t>(int64_t{contentW_} - ClientW(), 0)));
    ScrollToX(keepX);
    ScrollToY(keepY);
}

// kListFixedHeight skips measuring. Otherwise the wrapped text height gets the margin twice, so
// text 30 high with margin 2 gives 34. Plain text without a display counts as textsize_ high.
int LISTBASE::MeasureItemHeight(ListItem& item, int width) {
    if (extendstyle_ & kListFixedHeight) return itemHeight_;
    int textH = textsize_;
    if (extendstyle_ & kListRichItems) {
        int w = width, h = INT32_MAX;
        item.rich.Layout(&w, &h, textsize_, rowspace_, false);
        textH = h;
    } else if (IDisplay* d = Display()) {
        textH = d->WrapText(item.text.c_str(), width, textsize_, rowspace_);
    }
    return Clamp32(int64_t{itemMarginV_} * 2 + textH);
}

void LISTBASE::FitToContent() {
    FitClientToContent(*this, contentW_, contentH_);
}

// ---- properties ------------------------------------------------------------------------

void LISTBASE::ResetProperties() {
    WIDGET::ResetProperties();
    ClearItems();
    contentWidth_ = 0;
    itemWidth_ = itemHeight_ = textsize_;
    itemMarginH_ = itemMarginV_ = 2;
    itemTextStyle_ = 5;
    itemDrawFlag_ = indexOffset_ = 0;
    itemDrawColor_ = itemSelColor_ = itemFocusColor_ = 0xFFFFFFFFu;
    itemBkColor_ = itemEdgeColor_ = itemSelBkColor_ = itemSelEdgeColor_ = itemFocusBkColor_ = itemFocusEdgeColor_ = 0;
    itemDrawBack_.Reset();
    itemSelBack_.Reset();
    itemFocusBack_.Reset();
    iconList_.Reset();
    // A negative size centres the picture on that axis (see PlacePicture): one 40 wide in an item
    // 100 wide is drawn 30 from its left.
    itemDrawPos_ = itemSelPos_ = itemFocusPos_ = {0, 0, -1, -1};
    style_ = kListVertical;
    colors_[0] = colors_[1] = colors_[2] = colors_[3] = 0;
}

void LISTBASE::LoadProperties(const ScriptTable& t, WIDGET* parent) {
    WIDGET::LoadProperties(t, parent);
    // Tested by presence, so an explicit 0 is kept and not replaced by the client width.
    contentWidth_ = t.Get("contentwidth") ? t.GetIntOf("contentwidth") : clientRect_.w;
    itemDrawFlag_ = t.GetIntOf("itemdrawflag", itemDrawFlag_);
    ReadRectKey(t, "itemdrawpos", itemDrawPos_);
    ReadRectKey(t, "itemselpos", itemSelPos_);
    ReadRectKey(t, "itemfocuspos", itemFocusPos_);
    ReadPictureKey(t, "itemdrawback", itemDrawBack_);
    ReadPictureKey(t, "itemselback", itemSelBack_);
    ReadPictureKey(t, "itemfocusback", itemFocusBack_);
    ReadPictureKey(t, "iconlist", iconList_);
    itemWidth_ = t.GetIntOf("itemwidth", itemWidth_);
    itemHeight_ = t.GetIntOf("itemheight", itemHeight_);
    itemMarginH_ = t.GetIntOf("itemmarginh", itemMarginH_);
    itemMarginV_ = t.GetIntOf("itemmarginv", itemMarginV_);
    if (t.Get("itemtextstyle")) itemTextStyle_ = static_cast<uint32_t>(t.GetIntOf("itemtextstyle"));
    const struct {
        const char* key;
        uint32_t* field;
    } colours[] = {{"itemdrawcolor", &itemDrawColor_},       {"itembkcolor", &itemBkColor_},
                   {"itemedgecolor", &itemEdgeColor_},       {"itemfocuscolor", &itemFocusColor_},
                   {"itemfocusbkcolor", &itemFocusBkColor_}, {"itemfocusedgecolor", &itemFocusEdgeColor_},
                   {"itemselcolor", &itemSelColor_},         {"itemselbkcolor", &itemSelBkColor_},
                   {"itemseledgecolor", &itemSelEdgeColor_}};
    // Must come before itemnum, because SetItemCount copies itemBkColor_ into each new item.
    for (const auto& c : colours) ReadColorKey(t, c.key, *c.field);
    if (t.Get("itemnum")) SetItemCount(t.GetIntOf("itemnum"));

    // Stops at the shorter of list and items, so surplus entries are ignored and items without an
    // entry keep their values. The items must exist by now, hence itemnum first.
    auto perItem = [&](const char* key, auto&& apply) {
        const ScriptList* l = AsList(t.Get(key));
        if (!l) return;
        const int n = std::min({l->GetCount(), ItemCount(), kMaxItems});
        for (int i = 0; i < n; ++i) apply(i, l->GetAt(i));
    };
    perItem("itemrect", [&](int i, const ScriptValue* v) {
        if (const ScriptList* r = AsList(v)) At(i).rect = {ListInt(*r, 0), ListInt(*r, 1), ListInt(*r, 2), ListInt(*r, 3)};
    });
    // Kept outside the lambda so that an entry without two values repeats the position before it,
    // or 0, 0 at the start.
    int row = 0, column = 0;
    perItem("itempos", [&](int i, const ScriptValue* v) {
        const ScriptList* p = AsList(v);
        if (p && p->GetCount() >= 2) {
            row = ListInt(*p, 0);
            column = ListInt(*p, 1);
        }
        At(i).row = row;
        At(i).column = column;
        // Position 2, 3 gives the text "2 3"; itemtext is read later so that it can replace this.
        SetItemText(i, std::to_string(row) + " " + std::to_string(column));
    });
    perItem("itemtext", [&](int i, const ScriptValue* v) {
        std::string s;
        if (ScriptValueToString(v, s)) SetItemText(i, s);
    });
    perItem("itemtip", [&](int i, const ScriptValue* v) {
        std::string s;
        if (ScriptValueToString(v, s)) At(i).tip = s;
    });
    perItem("itemcolor", [&](int i, const ScriptValue* v) {
        if (const ScriptList* c = AsList(v)) At(i).color = c->GetColor();
    });
    perItem("itemicon", [&](int i, const ScriptValue* v) {
        double d = 0;
        if (ScriptValueToNumber(v, d)) At(i).icon = TruncToInt32(d);
    });
    perItem("itemdata", [&](int i, const ScriptValue* v) {
        double d = 0;
        if (ScriptValueToNumber(v, d)) At(i).data = TruncToInt32(d);
    });
    indexOffset_ = t.GetIntOf("indexoffset", indexOffset_);
}

void LISTBASE::SetProperty(const PropValue& p) {
    const int v = TruncToInt32(p.value);
    switch (p.id) {
    case 14: SetHorizontalPage(v); return;
    case 15: SetVerticalPage(v); return;
    case 18: {
        RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
        // Fires only when p.index is positive and SelectItem reports a change, so never with
        // kListMultiSelect. The reference above keeps the widget alive through the handler.
        if (SelectItem(v, true) && p.index > 0) FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
        return;
    }
    case 32: SetItemCount(v); return;
    case 59: SetCurrentItem(v); return;
    case 81: SetItemColor(p.index, TruncToUint32(p.value)); return;
    case 94: indexOffset_ = v; return;
    case 405: SetItemText(p.index, p.text); return;
    case 408: SetPicture(iconList_, p.text); return;
    default: WIDGET::SetProperty(p); return;
    }
}

void LISTBASE::GetProperty(PropValue& p) {
    switch (p.id) {
    case 14: p.value = hPage_; return;
    case 15: p.value = vPage_; return;
    case 16: p.value = hPageCount_; return;
    case 17: p.value = vPageCount_; return;
    case 18: p.value = selected_; return;
    case 32: p.value = ItemCount(); return;
    case 59: p.value = current_; return;
    case 81: p.value = static_cast<double>(GetItemColor(p.index)); return;
    case 94: p.value = indexOffset_; return;
    case 401: p.text = GetSelectedText(); return;
    case 405: p.text = GetItemText(p.index); return;
    default: WIDGET::GetProperty(p); return;
    }
}

// Pushes two values: the number of texts and a table of them, or 0 and nil. Id 405 takes all
// items, 401 the selected ones. Counting needs its own pass because the number goes on the stack
// before the table.
int LISTBASE::GetTable(int id, lua_State* L) {
    if (id != 401 && id != 405) return WIDGET::GetTable(id, L);
    int n = 0;
    for (int i = 0; i < ItemCount(); ++i)
        if (id == 405 || (At(i).state & kItemSelected)) ++n;
    lua_pushnumber(L, n);
    if (n == 0) {
        lua_pushnil(L);
        return 2;
    }
    lua_newtable(L);
    int k = 0;
    for (int i = 0; i < ItemCount(); ++i)
        if (id == 405 || (At(i).state & kItemSelected)) LuaSetIndexString(L, k++, At(i).text.c_str(), -1);
    return 2;
}

// ---- relations, tips and drag and drop -----------------------------------------------

void LISTBASE::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    if (!AsScrollBar(child)) return;
    SetRelation((child->GetStyle() & kStyleVertical) ? kRelPrimaryScroll : kRelSecondScroll, 0, child->GetPath(),
                child);
    child->SetRelation(kRelBuddy, 0, GetPath(), this);
}

void LISTBASE::RemoveChild(WIDGET* child) {
    if (AsScrollBar(child)) {
        // Unlinked before the base class drops the child, so that later scrolling does not reach a
        // bar that has left the list.
        for (int rel : {kRelPrimaryScroll, kRelSecondScroll})
            if (GetRelation(rel) == child) SetRelation(rel, 0, "", nullptr);
        child->SetRelation(kRelBuddy, 0, "", nullptr);
    }
    WIDGET::RemoveChild(child);
}

std::string LISTBASE::GetTipText(int index) { return IsValid(index) ? At(index).tip : WIDGET::GetTipText(index); }

void LISTBASE::SetTipText(const std::string& text, int index) {
    if (IsValid(index))
        At(index).tip = text;
    else
        WIDGET::SetTipText(text, index);
}

// Mode 0 wants the item under the point, mode 1 the nearest one within the client area, and other
// modes the nearest within the whole widget, with dragindex_ as fallback. A negative result is
// returned without passing through Reported.
int LISTBASE::GetDragIndexAt(int x, int y, int mode) {
    if (!TestItemRect(itemDragFlag_, x, y)) return -1;
    const int i = mode == 0 ? ItemAtPoint(x, y) : NearestItemByCentre(x, y, mode != 1);
    return i >= 0 ? Reported(i) : i;
}

DragInfo LISTBASE::GetDragInfo(int x, int y) {
    DragInfo info;
    if (!TestItemRect(itemDragFlag_, x, y) || dragtype_ == -1) return info;
    const int hit = ItemAtPoint(x, y);
    if (hit < 0) return info;
    UiItemQueryRecord q;
    q.ids = {dragtype_, Reported(hit), hosttype_, hostindex_};
    CallUiHook(kHookItemQuery, &q, this);
    // The hook may have shortened the list, so the index is checked again before the item's
    // rectangle is used.
    if (!q.dragAllowed || !IsValid(hit)) return info;
    return MakeItemDragInfo(*this, Reported(hit), q, GetItemScreenRect(hit));
}

bool LISTBASE::AcceptDrop(int x, int y) {
    if (!GetUiRoot()) return false;
    return OfferItemDrop(*this, GetDragIndexAt(x, y, 2));
}

void LISTBASE::ReportItem(int hook, int index) {
    UiItemIds ids{dragtype_, Reported(index), hosttype_, hostindex_};
    CallUiHook(hook, &ids, this);
}

// ---- input -----------------------------------------------------------------------------

void LISTBASE::ClickSelect(int hit) {
    if (!IsValid(hit)) return;
    // With kListMultiSelect a click on a selected item turns it off without an event; other clicks
    // fire kOnValueChange even when selected_ stays the same.
    if ((extendstyle_ & kListMultiSelect) && (At(hit).state & kItemSelected)) {
        SelectItem(hit, false);
        return;
    }
    SelectItem(hit, true);
    FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
}

int LISTBASE::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // Hooks and events below may release this widget; the reference keeps it alive until the
    // message is done.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    const int x = LowX(lparam), y = HighY(lparam);
    const auto wp = static_cast<long>(wparam), lp = static_cast<long>(lparam);
    const bool itemDrag = (style_ & kListItemDrag) && dragtype_ != -1;
    switch (message) {
    case kMsgKeyDown: return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    case kMsgLButtonDown: {
        state_ |= kStatePressed;
        const int hit = ItemAtPoint(x, y);
        if (IsValid(hit)) {
            if (itemDrag) ReportItem(kHookItemPress, hit);
            if (extendstyle_ & kListClickOnlyMoves) {
                if (hit != current_) SetCurrentItem(hit);
            } else {
                ClickSelect(hit);
            }
        }
        // Also fires on empty space, with hit at -1, whereas a double click there returns without
        // an event.
        FireEvent(kOnClick, UiEventArgs::Of(hit, wp, lp));
        return 1;
    }
    case kMsgLDoubleClick: {
        const int hit = ItemAtPoint(x, y);
        if (!IsValid(hit)) return 1;
        if (itemDrag) ReportItem(kHookItemDoubleClick, hit);
        ClickSelect(hit);
        FireEvent(kOnDBClick, UiEventArgs::Of(hit, wp, lp));
        return 1;
    }
    case kMsgRButtonDown: {
        const int hit = ItemAtPoint(x, y);
        if (IsValid(hit)) {
            SetCurrentItem(hit);
            if (TestItemRect(itemDragFlag_, x, y) && dragtype_ != -1) ReportItem(kHookItemRightPress, hit);
            ShowInfoTip(Reported(hit));
        }
        FireEvent(kOnRClick, UiEventArgs::Of(Reported(hit)));
        return 1;
    }
    case kMsgMouseMove: {
        const int hit = ItemAtPoint(x, y);
        if (IsValid(hit)) {
            // The current item follows the pointer, and SetCurrentItem scrolls a partly hidden
            // item into view, so moving the mouse can shift the list.
            if (hit != current_) SetCurrentItem(hit);
            // Compared with the previous hover_, so a tip becomes due on entering an item and not
            // on each move within it.
            if (hit != hover_) state_ |= kStateTipPending;
        } else {
            const Rect c = GetClientRect();
            if (x > c.x && x < c.x + c.w && y > c.y && y < c.y + c.h) {
                SetTipText("", -1);
                HideTip();
            }
        }
        hover_ = hit;
        return 1;
    }
    case kMsgMouseLeave:
        hover_ = -1;
        state_ &= ~(kStateHot | kStatePressed);
        HideTip();
        FireEvent(kOnMouseOut);
        return 1;
    case kMsgWheel: {
        if (!(extendstyle_ & kListWheel)) return 1;
        const int delta = WheelDelta(wparam);
        if (extendstyle_ & kListWheelSelects) {
            // With nothing selected (-1), one direction gives 0 and the other -2, which IsValid
            // refuses. The ends do not wrap either.
            const int candidate = delta > 0 ? selected_ - 1 : selected_ + 1;
            if (IsValid(candidate)) {
                SelectItem(candidate, true);
                FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
            }
        } else {
            ScrollContentY(delta > 0 ? mousedelta_ : -mousedelta_);
        }
        return 1;
    }
    case kMsgTooltip: {
        const int hit = ItemAtPoint(x, y);
        if (IsValid(hit)) {
            const Rect avoid = GetItemScreenRect(hit);
            if (ShowItemTip(Reported(hit), x, y, &avoid)) state_ &= ~kStateTipPending;
        }
        return 1;
    }
    default: return WIDGET::HandleMessage(message, wparam, lparam);
    }
}

// The script handler sees the key first, and a nonzero result ends the handling before the actions
// below.
int LISTBASE::OnKeyDown(int key, int flags, int repeat) {
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    const bool multi = extendstyle_ & kListMultiSelect;
    switch (key) {
    case 13:
        // Completes the arrow keys of a multi-selection list, which move only current_: this key
        // selects the item they reached.
        if (current_ != selected_ && IsValid(current_)) {
            SelectItem(current_, true);
            FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
        }
        return 1;
    case 33: SetVerticalPage(vPage_ - 1); return 1;
    case 34: SetVerticalPage(vPage_ + 1); return 1;
    case 37:
    case 38:
    case 39:
    case 40: {
        const int origin = multi ? current_ : selected_;
        int row = GetItemRow(origin), column = GetItemColumn(origin);
        if (key == 37) --column;
        if (key == 38) --row;
        if (key == 39) ++column;
        if (key == 40) ++row;
        // From row 2, column 1, key 40 asks for row 3, column 1. If that cell is empty the nearest
        // item is taken, which may be the starting one, so the event below can fire without a
        // change.
        const int target = FindNearestInGrid(row, column, key == 38 || key == 40);
        if (!IsValid(target)) return 1;
        if (multi) {
            SetCurrentItem(target);
        } else {
            SelectItem(target, true);
            FireEvent(kOnValueChange, UiEventArgs::Of(selected_));
        }
        return 1;
    }
    default: return WIDGET::OnKeyDown(key, flags, repeat);
    }
}

// Code 3 brings a scroll bar's position in a and the bar itself in b. A vertical position is
// already an offset, while a horizontal 150 becomes offset -150.
int LISTBASE::Notify(int code, intptr_t a, intptr_t b) {
    if (code == 3) {
        auto* sender = reinterpret_cast<WIDGET*>(b);
        if (AsScrollBar(sender) && IsLiveWidget(sender)) {
            if (sender->GetStyle() & kStyleVertical)
                ScrollToY(static_cast<int>(a));
            else
                ScrollToX(Clamp32(-static_cast<int64_t>(a)));
            return 1;
        }
    }
    return WIDGET::Notify(code, a, b);
}

// The first item containing the point answers alone, even when it has no link there, so a later
// item overlapping it is not asked. Points on an item's edge count as outside.
int LISTBASE::IsLinkAt(int x, int y, TagRecord* link) {
    for (int i = 0; i < ItemCount(); ++i) {
        const Rect r = GetItemScreenRect(i);
        if (!(x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h)) continue;
        // The hit test aligns the text as the drawing does.
        return At(i).rich.HitTest(link, x, y, r.x, r.y, r.w, r.h, textsize_, rowspace_, itemTextStyle_);
    }
    return 0;
}

// ---- life cycle --------------------------------------------------------------------------

void LISTBASE::OnInitDone() {
    // The range comes first because SelectItem scrolls the item into view within the limits set by
    // contentH_. With selected_ at -1 it does nothing.
    UpdateScrollRange();
    SelectItem(selected_, true);
    WIDGET::OnInitDone();
}

void LISTBASE::Update(double seconds) {
    if (extendstyle_ & kListFitEveryUpdate) FitToContent();
    WIDGET::Update(seconds);
}

void LISTBASE::PostUpdate(double seconds) {
    // Changes that only set kStateDirty share one layout here, however many there were since the
    // last pass.
    if (state_ & kStateDirty) {
        UpdateScrollRange();
        state_ &= ~kStateDirty;
    }
    WIDGET::PostUpdate(seconds);
}

// Lays out at once and clears the flag, so that PostUpdate does not repeat the work.
void LISTBASE::Invalidate() {
    UpdateScrollRange();
    state_ &= ~kStateDirty;
}

// ---- drawing -----------------------------------------------------------------------------

int LISTBASE::Draw() {
    const int r = WIDGET::Draw();
    for (int i = 0; i < ItemCount(); ++i) DrawItem(i);
    return r;
}

namespace {
// Where an item picture goes: at the offset, or centred on an axis whose size is negative.
void PlacePicture(const PicturePtr& pic, const Rect& item, const Rect& pos, int* px, int* py) {
    *px = pos.w < 0 ? item.x + static_cast<int>((item.w - pic->GetWidth()) * 0.5) : item.x + pos.x;
    *py = pos.h < 0 ? item.y + static_cast<int>((item.h - pic->GetHeight()) * 0.5) : item.y + pos.y;
}
// A picture with one frame appears only while the state is on; with two or more, frame 0 shows the
// off state and frame 1 the on state.
void DrawStatePicture(const PicturePtr& pic, const Rect& item, const Rect& pos, bool on) {
    if (!pic) return;
    const int frames = pic->GetFrameCount();
    if (frames < 2 && !on) return;
    int px = 0, py = 0;
    PlacePicture(pic, item, pos, &px, &py);
    pic->DrawPicture(px, py, frames >= 2 && on ? 1 : 0, 0, 0xFFFFFFFFu);
}
}  // namespace

void LISTBASE::DrawItem(int index) {
    IDisplay* d = Display();
    if (!d || !IsValid(index)) return;
    const ListItem& item = At(index);
    if (ClassifyRectOverlap(item.rect, Rect{0, 0, ClientW(), ClientH()}) == kRectDisjoint) return;
    const Rect s = GetItemScreenRect(index);
    // Layers go from back to front, so an opaque itemBkColor_ covers the item's own colour painted
    // here.
    if (extendstyle_ & kListItemColor) d->FillRect(s.x, s.y, s.w, s.h, item.color);
    d->FillRect(s.x, s.y, s.w, s.h, itemBkColor_);
    d->DrawRect(s.x, s.y, s.w, s.h, itemEdgeColor_);
    uint32_t text = itemDrawColor_;
    const bool selected = item.state & kItemSelected, current = item.state & kItemCurrent;
    if (selected) {
        d->FillRect(s.x, s.y, s.w, s.h, itemSelBkColor_);
        d->DrawRect(s.x, s.y, s.w, s.h, itemSelEdgeColor_);
        text = itemSelColor_;
    }
    // Follows the selected block so that an item both selected and current ends with the focus
    // text colour and its focus layer on top.
    if (current) {
        d->FillRect(s.x, s.y, s.w, s.h, itemFocusBkColor_);
        d->DrawRect(s.x, s.y, s.w, s.h, itemFocusEdgeColor_);
        text = itemFocusColor_;
    }
    if (itemDrawBack_) {
        int px = 0, py = 0;
        PlacePicture(itemDrawBack_, s, itemDrawPos_, &px, &py);
        itemDrawBack_->DrawPicture(px, py, 0, 0, 0xFFFFFFFFu);
    }
    DrawStatePicture(itemSelBack_, s, itemSelPos_, selected);
    DrawStatePicture(itemFocusBack_, s, itemFocusPos_, current);
    if (iconList_) iconList_->DrawPicture(s.x, s.y, item.icon, 0, 0xFFFFFFFFu);

    UiItemDrawRecord record;
    record.x = record.x2 = s.x;
    record.y = record.y2 = s.y;
    record.w = record.w2 = s.w;
    record.h = record.h2 = s.h;
    record.ids = {dragtype_, Reported(index), hosttype_, hostindex_};
    record.state = static_cast<int32_t>(item.state);
    record.color = text;
    // The hook draws for itself; changes it makes to record are not read back by the text drawing
    // below.
    if (HasUiHook(kHookDrawItem)) {
        CallUiHook(kHookDrawItem, &record, this);
        if (!IsValid(index)) return;  // game code may change the list while it paints
    }
    // Looked up again because the hook may have made items_ reallocate, which leaves the earlier
    // reference dangling; item must not be used from here on.
    ListItem& drawn = At(index);
    if (extendstyle_ & kListRichItems)
        drawn.rich.Draw(s.x, s.y, s.w, s.h, textsize_, rowspace_, text, colors_[4], colors_[5], itemTextStyle_,
                        textfont_, static_cast<int>(drawn.state));
    else
        d->DrawTextBox(s.x, s.y, s.w, s.h, drawn.text.c_str(), textsize_, rowspace_, text, itemTextStyle_);
}
