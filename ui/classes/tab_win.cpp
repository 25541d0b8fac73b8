/*
 * Draws and operates a page together with a tab rectangle that is stored relative to the page and
 * may lie outside it. Hit testing accepts either area. The checked state decides whether the page
 * and its children are drawn, which tab colour and cover frame are used, and whether focus may
 * stay. Loading places the tab beside the page once the page's own rectangle is known.
 */
#include "ui/classes/tab_win.h"

#include "display/include/display.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_root.h"

void TABWIN::SetProperty(const PropValue& p) {
    if (p.id == 424) {
        SetPicture(tabCover_, p.text);
        return;
    }
    WIDGET::SetProperty(p);
}

bool TABWIN::HitTest(int x, int y) {
    if (WIDGET::HitTest(x, y)) return true;
    const Rect t = TabRect();
    // The borders themselves do not count: a tab at x 10 with width 20 is hit from 11 to 29.
    return x > t.x && x < t.x + t.w && y > t.y && y < t.y + t.h;
}

void TABWIN::SetChecked(bool checked) {
    WIDGET::SetChecked(checked);
    SetStateBits(kStateSelected, checked);
    if (style_ & kStyleSelectSetsCustom) customstate_ = checked ? (customstate_ | 0x8) : (customstate_ & ~0x8);
    // A page that is no longer selected must not go on receiving keys, so it gives up the focus.
    if (!checked && IsFocused())
        if (UiRoot* root = GetUiRoot()) root->SetFocus(nullptr);
}

void TABWIN::LoadProperties(const ScriptTable& table, WIDGET* parent) {
    WIDGET::LoadProperties(table, parent);
    const std::string cover = table.GetStringOf("tabcover");
    if (!cover.empty()) SetPicture(tabCover_, cover);
    if (const auto* r = dynamic_cast<const ScriptList*>(table.Get("tabrect")))
        r->GetQuad(tabRect_.x, tabRect_.y, tabRect_.w, tabRect_.h);
    else
        tabRect_ = {0, 0, rect_.w, rect_.h};  // the whole page is its own tab
    tabType_ = table.GetIntOf("tabwintype", tabType_);
    // Types 1 to 4 shift the tab below, above, left or right of the page. For a 200 by 300 page
    // and a tab of {0, 0, 60, 20}, type 1 gives y 300, type 2 y -20, type 3 x -60 and type 4 x
    // 200.
    switch (tabType_) {
    case 1: tabRect_.y += rect_.h; break;
    case 2: tabRect_.y -= tabRect_.h; break;
    case 3: tabRect_.x -= tabRect_.w; break;
    case 4: tabRect_.x += rect_.w; break;
    default: break;
    }
}

void TABWIN::ResetProperties() {
    WIDGET::ResetProperties();
    extendstyle_ = 0;
    tabCover_.Reset();
    tabRect_ = {};
    tabType_ = 0;
}

int TABWIN::HandleMessage(int message, intptr_t wparam, intptr_t lparam) {
    // Focus arriving while the widget is not hot selects the page; with the hot bit set, this step
    // is left out.
    if (message == kMsgFocusGained && !(state_ & kStateHot)) CheckInGroup();
    return WIDGET::HandleMessage(message, wparam, lparam);
}

// A script handler may consume the key by returning non-zero. Otherwise keys other than Tab (9) go
// to the parent, while Tab moves the focus to the next sibling and counts as handled even if there
// is no usable one.
int TABWIN::OnKeyDown(int key, int flags, int repeat) {
    if (HasEvent(kOnKeyDown) && FireEvent(kOnKeyDown, UiEventArgs::Of(key, flags, repeat & 0xFF)) != 0) return 1;
    if (key != 9) return GetParent() ? GetParent()->OnKeyDown(key, flags, repeat) : 0;
    WIDGET* next = NextTabSibling();
    if (next && next->HasVisibleStyle() && next->IsEnabled()) {
        // Bit 0x1 of the sibling's extended style makes it the selected page before it receives
        // the focus.
        if (next->GetExtendStyle() & 0x1) next->CheckInGroup();
        if (UiRoot* root = GetUiRoot()) root->SetFocus(next);
    }
    return 1;
}

int TABWIN::Draw() {
    int r = 0;
    if (IsChecked())
        r = WIDGET::Draw();
    else
        DrawTabFrame();  // the tab keeps its colours while the page is hidden
    if (tabCover_) {
        const Rect t = TabRect();
        // A cover with a single picture serves both states; frame 1 is used only if it exists and
        // the page is checked.
        const int frame = tabCover_->GetFrameCount() >= 2 && IsChecked() ? 1 : 0;
        tabCover_->DrawPicture(t.x, t.y, frame, 0, ApplyRenderFactor(0xFFFFFFFFu));
    }
    DrawCaption();
    return r;
}

void TABWIN::DrawChildren() {
    if (IsChecked()) WIDGET::DrawChildren();
}

void TABWIN::DrawFrame() {
    WIDGET::DrawFrame();
    DrawTabFrame();
}

void TABWIN::DrawTabFrame() {
    IDisplay* d = Display();
    if (!d) return;
    const Rect t = TabRect();
    const uint32_t fill = ApplyRenderFactor(IsChecked() ? colors_[2] : colors_[0]);
    const uint32_t edge = ApplyRenderFactor(colors_[3]);
    // The top byte is alpha, tested after the render factor, so a fully faded colour costs no draw
    // call.
    if ((drawflag_ & 0x2) && (fill >> 24)) d->FillRect(t.x, t.y, t.w, t.h, fill);
    if ((drawflag_ & 0x1) && (edge >> 24)) d->DrawRect(t.x, t.y, t.w, t.h, edge);
}

void TABWIN::DrawDebug() {
    WIDGET::DrawDebug();
    IDisplay* d = Display();
    if (!d) return;
    const Rect t = TabRect();
    d->PushClipState();
    // Clipping is switched off because the tab may lie outside the page; the push and pop restore
    // the caller's state.
    d->EnableClip(false);
    d->DrawRect(t.x, t.y, t.w, t.h, 0xFF0000FFu);
    d->PopClipState();
}
