// Widget drawing: the per-widget step of the frame, pictures, the nine-patch,
// the frame colours, covers and the caption. Clipping only through the
// display's clip stack (PushClipRect / PopClipState).
#include <algorithm>

#include "display/include/display.h"
#include "ui/core/ui_clock.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {

// Clip pushes and pops always pair, whatever the widget draws in between.
class ClipScope {
public:
    // Whether to clip is settled once here: with clipping off, or no display, display_ stays null
    // and the destructor's pop is skipped together with the push.
    ClipScope(IDisplay* d, const Rect& r, bool on) : display_(on ? d : nullptr) {
        if (display_) display_->PushClipRect(r.x, r.y, r.w, r.h);
    }
    ~ClipScope() {
        if (display_) display_->PopClipState();
    }
    // A copy would pop the same clip state a second time.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    IDisplay* display_;
};

// The comparisons are strict, so rectangles that only share an edge do not intersect: one at x 0
// with width 10 misses one that starts at x 10.
bool Intersects(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Empty picture slots are skipped here, so callers can pass their slots without testing them.
void DrawPic(const PicturePtr& p, int x, int y, int frame, uint32_t colour) {
    if (p) p->DrawPicture(x, y, frame, 0, colour);
}

// Tiles a picture over an area; tiles that cross its edge draw clipped.
void TileArea(IDisplay* d, const PicturePtr& p, const Rect& area, int frame, uint32_t colour, bool alongX,
              bool alongY) {
    if (!p || area.w <= 0 || area.h <= 0) return;
    int pw = p->GetWidth(), ph = p->GetHeight();
    // A picture of zero size would give a step of 0 and the loops below would never end.
    if (pw <= 0 || ph <= 0) return;
    // An axis that does not tile steps by the whole area, so its loop runs exactly once.
    int stepX = alongX ? pw : area.w, stepY = alongY ? ph : area.h;
    for (int y = area.y; y < area.y + area.h; y += stepY)
        for (int x = area.x; x < area.x + area.w; x += stepX) {
            // Only tiles that overrun the right or bottom edge pay for a clip push. With an area
            // 100 wide and a picture 32 wide, tiles start at 0, 32, 64 and 96; the last would
            // reach 128 and is cut at 100.
            bool crosses = x + pw > area.x + area.w || y + ph > area.y + area.h;
            ClipScope clip(d, area, crosses);
            p->DrawPicture(x, y, frame, 0, colour);
        }
}

}  // namespace

// Scales only the top byte, the alpha, and keeps the other three. The result is cut to a whole
// number and held within 0 to 255: 0x80FFFFFF at a factor of 0.5 becomes 0x40FFFFFF, and a factor
// above 1 cannot spill into other bits.
uint32_t WIDGET::ApplyRenderFactor(uint32_t colour) const {
    double a = (colour >> 24) * renderFactor_;
    uint32_t alpha = a <= 0 ? 0 : (a >= 255 ? 255 : static_cast<uint32_t>(a));
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

bool WIDGET::IsDrawable() const {
    // A widget that is not visible, or has pattern_ bit 0x2, still draws while its render factor
    // is above 0. A visible widget without that bit passes even at factor 0.
    if ((!(state_ & kStateVisible) || (pattern_ & 0x2)) && !(renderFactor_ > 0)) return false;
    if (!parent_) return true;
    // A clipping parent would cut away everything outside its area, so a widget wholly outside is
    // skipped along with its subtree. Only the direct parent is tested, and kStyleClipChildren
    // takes precedence over kStyleClipClient, as it does in DrawTree.
    if (parent_->style_ & kStyleClipChildren) return Intersects(rect_, parent_->GetRect());
    if (parent_->style_ & kStyleClipClient) return Intersects(rect_, parent_->GetClientRect());
    return true;
}

// Draws in three layers: the widget itself, its children, then its covers, which therefore lie
// over the children. Each layer has its own clip scope, so the clip to the widget's own rectangle
// is gone before the children draw.
void WIDGET::DrawTree() {
    // Comes before the drawable test, which reads renderFactor_, so it also runs for widgets that
    // are then skipped.
    StepOpacity();
    if (!IsDrawable()) return;
    IDisplay* d = Display();
    if (!d) return;
    // Hooks and scripts run during drawing may drop the last outside reference; this one keeps the
    // members valid until the covers are done.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    const bool clipSelf = style_ & kStyleClipSelf;
    {
        ClipScope clip(d, rect_, clipSelf);
        d->SetFont(textfont_);
        Draw();
    }
    {
        bool clipKids = style_ & (kStyleClipChildren | kStyleClipClient);
        Rect area = (style_ & kStyleClipChildren) ? rect_ : GetClientRect();
        ClipScope clip(d, area, clipKids);
        DrawChildren();
    }
    {
        ClipScope clip(d, rect_, clipSelf);
        if (clipSelf) d->SetFont(textfont_);
        DrawCovers();
    }
}

// Writes one line per widget: depth tabs, the name, the cycles and the milliseconds. The time
// covers the whole subtree, because DrawTree draws the children too. Each child is then drawn
// again for its own line, so a widget two levels below the starting one is drawn three times. The
// depth must not be negative, as it becomes a string length.
void WIDGET::DrawProfile(FILE* out, int depth) {
    if (!out || !IsDrawable()) return;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    CalibrateUiClock();
    uint64_t start = ReadCycleCounter();
    DrawTree();
    int64_t cycles = static_cast<int64_t>(ReadCycleCounter() - start);
    std::fprintf(out, "%s%s\t%lld\t%.3f\n", std::string(static_cast<size_t>(depth), '\t').c_str(), name_.c_str(),
                 static_cast<long long>(cycles), CyclesToSeconds(cycles) * 1000.0);
    // The draw above may have changed the tree, so children are listed afterwards, and one that an
    // earlier sibling's draw has moved away is passed over.
    for (auto& c : SnapshotChildren())
        if (c->parent_ == this) c->DrawProfile(out, depth + 1);
}

void WIDGET::DrawChildren() {
    // A snapshot: a child's drawing may run script that changes the tree.
    int sequence = 0;
    for (auto& c : SnapshotChildren()) {
        if (c->parent_ != this) continue;
        // Numbers go only to children still attached when their turn comes, so they have no gaps:
        // if the first of three detaches the second, the others get 0 and 1. A child that turns
        // out not to be drawable still uses one.
        c->sequence_ = sequence++;
        c->DrawTree();
    }
}

int WIDGET::Draw() {
    const uint32_t white = ApplyRenderFactor(0xFFFFFFFFu);
    DrawPic(pictures_[0], rect_.x + picturePos_[0].x, rect_.y + picturePos_[0].y, frame_, white);
    // Flag 0x1000 puts the hook layers beneath the nine-patch, adornments and frame; without it
    // they are drawn after the frame. The two tests are opposites, so the layers are drawn once
    // either way.
    if (drawflag_ & 0x1000) DrawHookLayers();
    DrawNinePatch();
    for (int i = 0; i < 8; ++i)
        DrawPic(adornments_[i], rect_.x + adornmentPos_[i].x, rect_.y + adornmentPos_[i].y, frame_, white);
    DrawFrame();
    if (!(drawflag_ & 0x1000)) DrawHookLayers();
    // Flag 0x800 shows the effect picture unconditionally. Otherwise 0x100, 0x200 and 0x400 each
    // add a condition, and all those set must hold: 0x300 needs the widget both enabled and hot,
    // while no flags at all shows it.
    bool effect = (drawflag_ & 0x800) || ((!(drawflag_ & 0x100) || IsEnabled()) &&
                                          (!(drawflag_ & 0x200) || IsHot()) &&
                                          (!(drawflag_ & 0x400) || IsChecked()));
    if (effect)
        DrawPic(pictures_[2], rect_.x + picturePos_[2].x, rect_.y + picturePos_[2].y, effectFrame_, white);
    if (!effects_.empty() || (style_ & kStyleEffectHooks)) return CallUiHook(kHookAfterDraw, &customBuffer_, this);
    // The lowest int stands for "no after-draw hook was called".
    return static_cast<int>(0x80000000u);
}

void WIDGET::DrawHookLayers() {
    if (style_ & kStyleHookItemDraw) {
        // The record lives on the stack, so its address is good only for the duration of the hook
        // call.
        UiItemDrawRecord r;
        Rect c = GetClientRect();
        r.x = c.x;
        r.y = c.y;
        r.w = c.w;
        r.h = c.h;
        r.ids = {dragtype_, dragindex_, hosttype_, hostindex_};
        r.state = customstate_;
        r.color = ApplyRenderFactor(colors_[1]);
        CallUiHook(kHookDrawItem, &r, this);
    }
    if (style_ & kStyleHookCustomDraw) CallUiHook(kHookCustomDraw, &customBuffer_, this);
}

void WIDGET::DrawNinePatch() {
    IDisplay* d = Display();
    const uint32_t white = ApplyRenderFactor(0xFFFFFFFFu);
    const int x = rect_.x, y = rect_.y, w = rect_.w, h = rect_.h;
    // A missing patch measures 0, so the areas computed below simply extend into its place.
    auto pw = [this](int i) { return patches_[i] ? patches_[i]->GetWidth() : 0; };
    auto ph = [this](int i) { return patches_[i] ? patches_[i]->GetHeight() : 0; };
    bool any = false;
    for (const auto& p : patches_) any = any || p;
    if (any) {
        DrawPic(patches_[0], x, y, frame_, white);
        DrawPic(patches_[1], x + w - pw(1), y, frame_, white);
        DrawPic(patches_[2], x, y + h - ph(2), frame_, white);
        DrawPic(patches_[3], x + w - pw(3), y + h - ph(3), frame_, white);
        // The centre must clear the larger corner on each side. With a width of 200, left corners
        // 16 and 20 wide and right corners 16 wide, it starts at x + 20 and is 164 wide.
        int L = std::max(pw(0), pw(2)), R = std::max(pw(1), pw(3));
        int T = std::max(ph(0), ph(1)), B = std::max(ph(2), ph(3));
        TileArea(d, patches_[8], {x + L, y + T, w - L - R, h - T - B}, frame_, white, true, true);
        // Each edge strip runs between its own two corners and tiles only along its length. On a
        // widget smaller than its corners the length drops to 0 or below, and TileArea draws
        // nothing.
        TileArea(d, patches_[4], {x + pw(0), y, w - pw(0) - pw(1), ph(4)}, frame_, white, true, false);
        TileArea(d, patches_[5], {x + pw(2), y + h - ph(5), w - pw(2) - pw(3), ph(5)}, frame_, white, true, false);
        TileArea(d, patches_[6], {x, y + ph(0), pw(6), h - ph(0) - ph(2)}, frame_, white, false, true);
        TileArea(d, patches_[7], {x + w - pw(7), y + ph(1), pw(7), h - ph(1) - ph(3)}, frame_, white, false, true);
    }
    // Without a centre patch the background colour fills the inside instead, provided the right
    // and bottom insets are positive. A width of 100 with left and right insets of 4 fills 92.
    if (!patches_[8] && patchInsets_[2] > 0 && patchInsets_[3] > 0 && d) {
        uint32_t c = ApplyRenderFactor(colors_[0]);
        if (c >> 24)
            d->FillRect(x + patchInsets_[0], y + patchInsets_[1], w - patchInsets_[0] - patchInsets_[2],
                        h - patchInsets_[1] - patchInsets_[3], c);
    }
}

void WIDGET::DrawFrame() {
    IDisplay* d = Display();
    if (!d) return;
    // Each rectangle owns two drawflag_ bits, the lower for its outline and the higher for its
    // fill: 0x1 and 0x2 for the widget, 0x4 and 0x8 for the client area, up to 0x40 and 0x80 for
    // the drag area.
    const Rect rects[4] = {rect_, GetClientRect(), GetCaptionRect(), GetDragRect()};
    uint32_t back = ApplyRenderFactor(colors_[0]);
    if (back >> 24)
        for (int i = 0; i < 4; ++i)
            if (drawflag_ & (0x2 << (i * 2))) d->FillRect(rects[i].x, rects[i].y, rects[i].w, rects[i].h, back);
    // Outlines wait until all fills are done, so the fill of one rectangle cannot cover the
    // outline of another.
    uint32_t edge = ApplyRenderFactor(colors_[3]);
    if (edge >> 24)
        for (int i = 0; i < 4; ++i)
            if (drawflag_ & (0x1 << (i * 2))) d->DrawRect(rects[i].x, rects[i].y, rects[i].w, rects[i].h, edge);
}

void WIDGET::DrawCovers() {
    const uint32_t white = ApplyRenderFactor(0xFFFFFFFFu);
    if (IsChecked()) DrawPic(pictures_[3], rect_.x + picturePos_[3].x, rect_.y + picturePos_[3].y, frame_, white);
    if (IsHot()) DrawPic(pictures_[4], rect_.x + picturePos_[4].x, rect_.y + picturePos_[4].y, frame_, white);
    DrawPic(pictures_[1], rect_.x + picturePos_[1].x, rect_.y + picturePos_[1].y, frame_, white);
}

void WIDGET::DrawCaption() {
    IDisplay* d = Display();
    if (!d || caption_.empty()) return;
    Rect r = GetCaptionRect();
    int row = VisualRow();
    // captionOffsets_ is indexed only for rows 0 to 3; any other row leaves the caption unshifted.
    if (row >= 0 && row <= 3) {
        r.x += captionOffsets_[row].x;
        r.y += captionOffsets_[row].y;
    }
    bool focusColour = ((drawflag_ & 0x4000) && IsHot()) || ((drawflag_ & 0x2000) && IsFocused());
    uint32_t colour = ApplyRenderFactor(focusColour ? colors_[2] : colors_[1]);
    d->DrawTextBox(r.x, r.y, r.w, r.h, caption_.c_str(), textsize_, rowspace_, colour,
                   static_cast<unsigned>(textstyle_));
}

void WIDGET::DrawDebug() {
    IDisplay* d = Display();
    if (!d) return;
    UiRoot* root = GetUiRoot();
    // Saving the state before turning clipping off lets the final pop restore the caller's clip,
    // so nothing in between may return early.
    d->PushClipState();
    d->EnableClip(false);
    auto outline = [d](const Rect& r, uint32_t c) { d->DrawRect(r.x, r.y, r.w, r.h, c); };
    if (root && root->GetMouseWidget() == this) {
        outline(GetCaptionRect(), 0xFFFFFFFF);
        outline(GetDragRect(), 0xFFFF0000);
    } else {
        outline(GetClientRect(), 0xFF0000FF);
        outline(rect_, 0xFFFFFFFF);
    }
    // Path points are relative to a spot 90 above the middle of the bottom edge: for a widget at
    // 100,100 sized 200 by 300 that is 200,310.
    int bx = rect_.x + rect_.w / 2, by = rect_.y + rect_.h - 90;
    d->FillRect(bx, by, 8, 8, 0xFFFF0000);
    for (const auto& p : path_) d->FillRect(bx + p.x, by + p.y, 8, 8, 0xFFFF0000);
    for (const auto& a : wakeAreas_) d->FillRect(rect_.x + a.x, rect_.y + a.y, a.w, a.h, 0x8000FFFF);
    const uint32_t edgeColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808000};
    for (int e = 0; e < 4; ++e)
        for (const auto& p : edges_[e]) d->FillRect(rect_.x + p.x, rect_.y + p.y, 8, 8, edgeColours[e]);
    for (const auto& s : shapes_) {
        uint32_t c = s.include ? 0x80FF0000 : 0x800000FF;
        // Kind 2 holds three x,y pairs and is drawn as a closed triangle, the last corner joining
        // back to the first. Other kinds hold x, y, width and height.
        if (s.kind == 2) {
            for (int i = 0; i < 3; ++i) {
                int j = (i + 1) % 3;
                d->DrawLine(rect_.x + s.v[i * 2], rect_.y + s.v[i * 2 + 1], rect_.x + s.v[j * 2],
                            rect_.y + s.v[j * 2 + 1], c);
            }
        } else {
            d->FillRect(rect_.x + s.v[0], rect_.y + s.v[1], s.v[2], s.v[3], c);
        }
    }
    d->PopClipState();
}
