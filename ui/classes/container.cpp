/*
 * Scrolls a widget's children by moving them, and lays out a list of them in rows. Changes to the
 * children set the dirty state, and PostUpdate then measures the content, counts the pages and
 * resets the bars. Requests to scroll, from keys, wheel, pages or bars, end in ScrollChildrenX and
 * ScrollChildrenY, which limit the move and shift the children. The offsets are zero or negative,
 * since the content moves left or up as the view advances. WIDGETLIST replaces measuring with
 * placing, so the same update also arranges its rows.
 */
#include "ui/classes/container.h"

#include <algorithm>
#include <cstdlib>

#include "core/log.h"
#include "ui/classes/bars.h"
#include "ui/script/script_value.h"

namespace {
// Rounds up to whole pages and drops the sign, as offsets are negative. With a client of 100, a
// size of 250 gives (250 + 99) / 100 = 3 and an offset of -100 gives 1. An empty client gives 0
// and avoids a division by zero.
int32_t PagesOf(int64_t size, int client) {
    if (client <= 0) return 0;
    const int64_t pages = (std::abs(size) + client - 1) / client;
    return static_cast<int32_t>(std::min<int64_t>(pages, INT32_MAX));
}
// Sums are made in 64 bits and saturated here, so extreme coordinates stop at the int limits
// instead of wrapping.
int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

// ---- CONTAINER -----------------------------------------------------------------------------

void CONTAINER::ResetProperties() {
    WIDGET::ResetProperties();
    itemMarginH_ = itemMarginV_ = 2;
    hPageCount_ = vPageCount_ = hPage_ = vPage_ = 0;
    scrollX_ = scrollY_ = contentW_ = contentH_ = 0;
    extendstyle_ = kContainerWheel;
}

void CONTAINER::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    itemMarginH_ = table.GetIntOf("itemmarginh", itemMarginH_);
    itemMarginV_ = table.GetIntOf("itemmarginv", itemMarginV_);
}

void CONTAINER::AddChild(WIDGET* child) {
    WIDGET::AddChild(child);
    // Marking instead of measuring lets many children added in a row cost one pass at the next
    // PostUpdate.
    state_ |= kStateDirty;
}

void CONTAINER::RemoveChild(WIDGET* child) {
    WIDGET::RemoveChild(child);
    state_ |= kStateDirty;
}

WIDGET* CONTAINER::Bar(int relation) {
    WIDGET* bar = GetRelation(relation);
    // The kind test is what makes the callers' static_cast to SCROLLBAR valid; a null result means
    // the axis has no bar.
    return bar && bar->GetKind() == kKindScrollBar ? bar : nullptr;
}

void CONTAINER::CountPages() {
    hPageCount_ = PagesOf(contentW_, clientRect_.w);
    vPageCount_ = PagesOf(contentH_, clientRect_.h);
}

void CONTAINER::MeasureChildren() {
    // INT64_MIN marks that no visible child was met, so the content then measures 0.
    int64_t right = INT64_MIN, bottom = INT64_MIN;
    for (const WIDGET* c : children_) {
        if (!c->HasVisibleStyle()) continue;
        const Rect r = c->GetRect();
        right = std::max<int64_t>(right, static_cast<int64_t>(r.x) + r.w);
        bottom = std::max<int64_t>(bottom, static_cast<int64_t>(r.y) + r.h);
    }
    // Children share the coordinates of rect_, so both origins come off: a right edge at 205 with
    // rect_.x 100 and clientRect_.x 5 gives a width of 100.
    contentW_ = right == INT64_MIN ? 0 : ClampInt(right - clientRect_.x - rect_.x);
    contentH_ = bottom == INT64_MIN ? 0 : ClampInt(bottom - clientRect_.y - rect_.y);
    CountPages();
}

void CONTAINER::UpdateContainerScrollRange() {
    // The offsets a scroll bar resets are undone on the children first, so the
    // content is measured from its origin and nothing stays out of reach.
    const int backX = Bar(kRelSecondScroll) ? -scrollX_ : 0, backY = Bar(kRelPrimaryScroll) ? -scrollY_ : 0;
    if (backX != 0 || backY != 0)
        for (WIDGET* c : children_) c->MoveBy(backX, backY);
    MeasureChildren();
    if (auto* v = static_cast<SCROLLBAR*>(Bar(kRelPrimaryScroll))) {
        scrollY_ = vPage_ = 0;
        // The vertical bar works in offsets, from a negative minimum up to 0: content of 300 in a
        // client of 100 gives -200 to 0. Content that fits gives 0 to 0.
        v->SetRange(ClampInt(std::min<int64_t>(static_cast<int64_t>(clientRect_.h) - contentH_, 0)), 0);
        v->SetPosition(0, false);
    }
    if (auto* h = static_cast<SCROLLBAR*>(Bar(kRelSecondScroll))) {
        scrollX_ = hPage_ = 0;
        // The horizontal bar runs the other way, from 0 up to the overflow, so its position is the
        // negated offset here, in ScrollChildrenX and in Notify.
        h->SetRange(0, ClampInt(std::max<int64_t>(static_cast<int64_t>(contentW_) - clientRect_.w, 0)));
        h->SetPosition(0, false);
    }
}

// Limits delta so that scrollX_ stays between clientRect_.w - contentW_ and 0. With client 100,
// content 300 and offset -150, lo is -50 and hi is 150, so a delta of -80 becomes -50 and the
// offset ends at -200.
void CONTAINER::ScrollChildrenX(int delta) {
    const int64_t lo = static_cast<int64_t>(clientRect_.w) - contentW_ - scrollX_, hi = -static_cast<int64_t>(scrollX_);
    // Content narrower than the client makes lo greater than hi, which std::clamp does not allow;
    // taking the minimum last brings the offset back to 0.
    const int d = ClampInt(std::min<int64_t>(std::max<int64_t>(delta, lo), hi));  // the upper bound wins
    if (d != 0)
        for (WIDGET* c : children_) c->MoveBy(d, 0);
    scrollX_ = ClampInt(static_cast<int64_t>(scrollX_) + d);
    // The page rounds up as well: an offset of -50 in a client of 100 already counts as page 1.
    hPage_ = PagesOf(scrollX_, clientRect_.w);
    if (auto* h = static_cast<SCROLLBAR*>(Bar(kRelSecondScroll))) h->SetPosition(ClampInt(-static_cast<int64_t>(scrollX_)), false);
}

void CONTAINER::ScrollChildrenY(int delta) {
    const int64_t lo = static_cast<int64_t>(clientRect_.h) - contentH_ - scrollY_, hi = -static_cast<int64_t>(scrollY_);
    const int d = ClampInt(std::min<int64_t>(std::max<int64_t>(delta, lo), hi));
    if (d != 0)
        for (WIDGET* c : children_) c->MoveBy(0, d);
    scrollY_ = ClampInt(static_cast<int64_t>(scrollY_) + d);
    vPage_ = PagesOf(scrollY_, clientRect_.h);
    if (auto* v = static_cast<SCROLLBAR*>(Bar(kRelPrimaryScroll))) v->SetPosition(scrollY_, false);
}

void CONTAINER::SetHorizontalPage(int page) {
    // The lower bound is applied last, so a page count of 0 gives page 0, not -1.
    page = std::max(0, std::min(page, hPageCount_ - 1));
    // The last page may start too far along, and ScrollChildrenX cuts it back: page 2 of content
    // 250 in a client of 100 asks for -200 and gets -150.
    ScrollChildrenToX(ClampInt(-static_cast<int64_t>(page) * clientRect_.w));
}

void CONTAINER::SetVerticalPage(int page) {
    page = std::max(0, std::min(page, vPageCount_ - 1));
    ScrollChildrenToY(ClampInt(-static_cast<int64_t>(page) * clientRect_.h));
}

void CONTAINER::EnsureChildVisible(int key) {
    const WIDGET* child = nullptr;
    // The key is compared with groupstop_, and the first visible child that has it is used;
    // without a match nothing scrolls.
    for (const WIDGET* c : children_)
        if (c->HasVisibleStyle() && c->groupstop_ == key) {
            child = c;
            break;
        }
    if (!child) return;
    const Rect r = child->GetRect();
    const int64_t x = static_cast<int64_t>(r.x) - rect_.x - clientRect_.x;
    const int64_t y = static_cast<int64_t>(r.y) - rect_.y - clientRect_.y;
    const int64_t cw = clientRect_.w, ch = clientRect_.h;
    const bool inside = x >= 0 && y >= 0 && x + r.w <= cw && y + r.h <= ch;
    // A child that already fills the whole view is left where it is, as no move could show more of
    // it.
    const bool covers = x <= 0 && y <= 0 && x + r.w >= cw && y + r.h >= ch;
    if (inside || covers) return;
    // Overflow on the right is handled first and leaves the margin free there. With x 90, width
    // 30, client 100 and margin 2 the move is 100 - 2 - 30 - 90 = -22, so the child ends up from
    // 68 to 98.
    const int64_t dx = x + r.w > cw ? cw - itemMarginH_ - r.w - x : (x < 0 ? itemMarginH_ - x : 0);
    const int64_t dy = y + r.h > ch ? ch - itemMarginV_ - r.h - y : (y < 0 ? itemMarginV_ - y : 0);
    ScrollChildrenX(ClampInt(dx));
    ScrollChildrenY(ClampInt(dy));
}

int CONTAINER::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    if (message == kMsgKeyDown) return OnKeyDown(static_cast<int>(wparam), static_cast<int>(lparam), 0);
    if (message == kMsgWheel) {
        if (!(extendstyle_ & kContainerWheel)) return 0;
        // The delta is the signed high word of wparam, so the int16_t cast is needed for turns the
        // other way: 0xFF88 becomes -120.
        const auto delta = static_cast<int16_t>((static_cast<uint64_t>(wparam) >> 16) & 0xFFFF);
        if (extendstyle_ & kContainerKeysSelect) {
            // Property 18 is read, moved by one and written back. In a WIDGETLIST it is the
            // checked item, and the setter there keeps it within the visible items.
            PropValue p(18, 0, 0, nullptr);
            GetProperty(p);
            SetProperty(PropValue(18, 0, static_cast<int>(p.value) + (delta <= 0 ? 1 : -1), nullptr));
        } else {
            ScrollChildrenY(delta > 0 ? mousedelta_ : -mousedelta_);
        }
        return 1;
    }
    return WIDGET::HandleMessage(message, wparam, lparam);
}

int CONTAINER::Notify(int code, intptr_t a, intptr_t b) {
    auto* sender = reinterpret_cast<WIDGET*>(b);
    if (code == 3 && sender && sender->GetKind() == kKindScrollBar) {
        if (sender->GetStyle() & kStyleVertical)
            ScrollChildrenToY(static_cast<int>(a));
        else
            ScrollChildrenToX(ClampInt(-static_cast<int64_t>(a)));
        return 1;
    }
    if (code == 9 && sender && IsParentOf(sender)) {
        EnsureChildVisible(sender->groupstop_);
        return 1;
    }
    // Unlike the codes above, this one still goes on to the base after marking the content dirty.
    if (code == 11) state_ |= kStateDirty;
    return WIDGET::Notify(code, a, b);
}

int CONTAINER::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat)) != 0) return 1;
    // Bit 0x8 turns the arrow keys from one-unit steps into whole pages; keys 33 and 34 page with
    // or without it.
    const bool fine = !(flags & 0x8);
    auto moveSelection = [this](int by) {
        PropValue p(18, 0, 0, nullptr);
        GetProperty(p);
        SetProperty(PropValue(18, 0, static_cast<int>(p.value) + by, nullptr));
    };
    switch (key) {
    case 37:
        if (fine)
            ScrollChildrenX(1);
        else
            SetHorizontalPage(hPage_ - 1);
        return 1;
    case 39:
        if (fine)
            ScrollChildrenX(-1);
        else
            SetHorizontalPage(hPage_ + 1);
        return 1;
    case 38:
        if (!fine)
            SetVerticalPage(vPage_ - 1);
        else if (extendstyle_ & kContainerKeysSelect)
            moveSelection(-1);
        else
            ScrollChildrenY(1);
        return 1;
    case 40:
        if (!fine)
            SetVerticalPage(vPage_ + 1);
        else if (extendstyle_ & kContainerKeysSelect)
            moveSelection(1);
        else
            ScrollChildrenY(-1);
        return 1;
    case 33: SetVerticalPage(vPage_ - 1); return 1;
    case 34: SetVerticalPage(vPage_ + 1); return 1;
    default: return WIDGET::OnKeyDown(key, flags, repeat);
    }
}

void CONTAINER::PostUpdate(double seconds) {
    if (state_ & kStateDirty) {
        UpdateContainerScrollRange();
        // Cleared after the pass, so a dirty mark set during measuring does not cause a second
        // one.
        state_ &= ~kStateDirty;
    }
    WIDGET::PostUpdate(seconds);
}

void CONTAINER::Invalidate() {
    // Does the work at once instead of at the next PostUpdate, then clears the mark so it is not
    // repeated there.
    UpdateContainerScrollRange();
    state_ &= ~kStateDirty;
}

// ---- WIDGETLIST ----------------------------------------------------------------------------

void WIDGETLIST::ResetProperties() {
    CONTAINER::ResetProperties();
    style_ = kWListOnePerRow;
    extendstyle_ = kContainerWheel;
}

int WIDGETLIST::VisibleChildCount() const {
    int n = 0;
    for (const WIDGET* c : children_)
        if (c->HasVisibleStyle()) ++n;
    return n;
}

void WIDGETLIST::SetProperty(const PropValue& p) {
    if (p.id == 18) {
        // With 4 visible items a value of 9 selects 3; the outer max makes an empty list give 0
        // rather than -1.
        const int value = std::max(0, std::min(static_cast<int>(p.value), VisibleChildCount() - 1));
        CheckGroupMember(0, value);
        EnsureChildVisible(value);
        return;
    }
    if (p.id == 32) {
        SetItemCount(static_cast<int>(p.value));
        return;
    }
    CONTAINER::SetProperty(p);
}

void WIDGETLIST::GetProperty(PropValue& p) {
    if (p.id == 18) {
        p.value = GetCheckedInGroup(0);
        return;
    }
    if (p.id == 32) {
        p.value = VisibleChildCount();
        return;
    }
    CONTAINER::GetProperty(p);
}

int WIDGETLIST::SetItemCount(int n) {
    n = std::max(0, n);
    // A script's count makes widgets one by one: keep it to what a list shows.
    if (n > kMaxItems) {
        LogError("WIDGETLIST %s: %d items asked, %d made", GetPath().c_str(), n, kMaxItems);
        n = kMaxItems;
    }
    int shown = 0;
    if (extendstyle_ & kContainerRebuildItems) {
        RemoveTemplateInstances(0);
        for (int i = 0; i < n; ++i)
            if (CreateFromTemplate(0, i)) ++shown;
    } else {
        // Items past what the template can make stay as they are.
        for (int have = CountTemplateInstances(0); have < n; ++have)
            if (!CreateFromTemplate(0, have)) break;
        // Sorting before the snapshot makes index i follow groupstop_ order, so the first n
        // children are the ones shown.
        SortChildrenBy(&WIDGET::groupstop_);
        auto kids = SnapshotChildren();
        for (size_t i = 0; i < kids.size(); ++i) {
            const bool on = static_cast<int>(i) < n;
            // Show is called just where the state differs, and on a snapshot, so a change to
            // children_ during the call cannot upset the loop.
            if (kids[i]->HasVisibleStyle() != on) kids[i]->Show(on);
            if (on) ++shown;
        }
    }
    state_ |= kStateDirty;
    return shown;
}

// Places the visible children from the unscrolled origin, each with a margin on all sides. cursor
// is where the next item's cell starts, and bottom is the lowest edge so far with its margin, so a
// new row clears the tallest item above it.
void WIDGETLIST::PlaceChildren() {
    contentW_ = contentH_ = 0;
    SortChildrenBy(&WIDGET::groupstop_);
    int64_t W = clientRect_.w, rowTop = itemMarginV_, cursor = 0, bottom = 0;
    const int64_t mh = itemMarginH_, mv = itemMarginV_;
    for (WIDGET* c : children_) {
        if (!c->HasVisibleStyle()) continue;
        const Rect r = c->GetRect();
        if (style_ & kWListOnePerRow) {
            rowTop = bottom + mv;
            cursor = 0;
        } else if (cursor + mh + r.w > W) {
            // With W 100, margin 2 and cursor 64, an item 40 wide needs 106: the list widens to
            // that if its style and maxwidth_ allow, otherwise the item starts a new row.
            const int64_t grown = cursor + mh + r.w;
            if ((style_ & kWListWidthFollows) && grown <= maxwidth_) {
                W = grown;
            } else {
                rowTop = bottom + mv;
                cursor = 0;
            }
        }
        c->MoveTo(ClampInt(rect_.x + clientRect_.x + cursor + mh), ClampInt(rect_.y + clientRect_.y + rowTop));
        cursor += r.w + 2 * mh;
        bottom = std::max(bottom, rowTop + r.h + mv);
        // The wrap test leaves out the right margin, so a row can still pass W by that much:
        // cursor 58 with width 40 and margin 2 passes at 100 but moves the cursor to 102.
        W = std::max(W, cursor);
    }
    contentW_ = ClampInt(W);
    contentH_ = ClampInt(bottom);
    // Placed from the unscrolled origin.
    scrollX_ = scrollY_ = hPage_ = vPage_ = 0;
    if (style_ & kWListWidthFollows) {
        clientRect_.w = contentW_;
        rect_.w = ClampInt(static_cast<int64_t>(contentW_) + marginh_ + clientRect_.x);
    }
    if (style_ & kWListHeightFollows) {
        clientRect_.h = contentH_;
        rect_.h = ClampInt(static_cast<int64_t>(marginv_) + clientRect_.y + contentH_);
    }
    // Counted last, because the styles that follow the content have just changed the client size.
    CountPages();
}
