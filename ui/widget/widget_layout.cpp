// Widget layout: moving with the subtree, alignment, snapping, edge sizing and
// keeping a widget on the screen.
#include <cmath>
#include <cstdlib>

#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {

// The reference rectangle chosen by the rect flags (0x10, 0x20, 0x80, 0x40).
Rect ReferenceRect(const WIDGET* ref, int rectFlags) {
    // The first matching bit wins in this order. With none set, the result is a point of zero size
    // at the top left corner, so left and right alignment both refer to that corner.
    if (rectFlags & 0x10) return ref->GetRect();
    if (rectFlags & 0x20) return ref->GetClientRect();
    if (rectFlags & 0x80) return ref->GetDragRect();
    if (rectFlags & 0x40) return ref->GetCaptionRect();
    Rect r = ref->GetRect();
    return {r.x, r.y, 0, 0};
}

// Halves are kept until the sum is cut to an int: base 10, size 5 and own 2 give 10 + 2.5 - 1 =
// 11.5, so 11.
int Centre(int base, int size, int own) {
    return static_cast<int>(base + size / 2.0 - own / 2.0);
}

// Where a rectangle of size (w, h) goes against ref by alignstyle.
void ApplyAlign(const Rect& ref, int style, int mh, int mv, int w, int h, int& x, int& y) {
    // One vertical bit takes effect, the first that matches; with none, y stays as the caller set
    // it. The margin is added in each branch, so a positive one moves down: bottom alignment (0x2)
    // with ref.y 100, ref.h 50, h 20 and mv -5 gives 125.
    if (style & 0x1) y = ref.y + mv;
    else if (style & 0x2) y = ref.y + ref.h - h + mv;
    else if (style & 0x10) y = ref.y - h + mv;
    else if (style & 0x20) y = ref.y + ref.h + mv;
    else if (style & 0x200) y = Centre(ref.y, ref.h, h) + mv;
    else if (style & 0x1000) y = static_cast<int>(ref.y + ref.h / 2.0 - h) + mv;
    else if (style & 0x2000) y = static_cast<int>(ref.y + ref.h / 2.0) + mv;
    // The horizontal bits work the same way and apart from the vertical ones. For 0x80, just right
    // of the reference, ref.x 200, ref.w 100 and mh 4 give 304.
    if (style & 0x4) x = ref.x + mh;
    else if (style & 0x8) x = ref.x + ref.w - w + mh;
    else if (style & 0x40) x = ref.x - w + mh;
    else if (style & 0x80) x = ref.x + ref.w + mh;
    else if (style & 0x100) x = Centre(ref.x, ref.w, w) + mh;
    else if (style & 0x400) x = static_cast<int>(ref.x + ref.w / 2.0 - w) + mh;
    else if (style & 0x800) x = static_cast<int>(ref.x + ref.w / 2.0) + mh;
}

// Looks at direct children and returns the first with this id, so ids should be unique among
// siblings.
WIDGET* ChildByAlignId(const WIDGET* parent, int id) {
    if (!parent) return nullptr;
    for (WIDGET* c : parent->Children())
        if (c->alignid_ == id) return c;
    return nullptr;
}

}  // namespace

// Rectangles of children are absolute, so the whole subtree has to shift with the widget. The
// client, caption and drag rectangles count from the widget's corner and need no change.
void WIDGET::MoveBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    rect_.x += dx;
    rect_.y += dy;
    for (WIDGET* c : children_) c->MoveBy(dx, dy);
}

// Takes left, top, right and bottom, not a size. Without a reference the values are used as
// absolute coordinates.
void WIDGET::SetRectRelative(int l, int t, int r, int b, const WIDGET* reference) {
    int ox = reference ? reference->rect_.x : 0, oy = reference ? reference->rect_.y : 0;
    SetRectLTRB(l + ox, t + oy, r + ox, b + oy);
}

Rect WIDGET::GetRelativeRect() const {
    Rect r = rect_;
    if (parent_) {
        r.x -= parent_->rect_.x;
        r.y -= parent_->rect_.y;
    }
    return r;
}

void WIDGET::Align() {
    WIDGET* ref = nullptr;
    WIDGET* grand = parent_ ? parent_->parent_ : nullptr;
    // The reference is the parent (0x2), the grandparent (0x8), a child of the grandparent (0x4)
    // or a sibling (0x1), tested in that order. Higher bits of the same aligntype_ choose which of
    // its rectangles counts.
    if (aligntype_ & 0x2)
        ref = parent_;
    else if (aligntype_ & 0x8)
        ref = grand;
    else if (aligntype_ & 0x4)
        ref = ChildByAlignId(grand, aligntoid_);
    else if (aligntype_ & 0x1)
        ref = ChildByAlignId(parent_, aligntoid_);
    // Without a reference, or when the id leads back to this widget, the position stays as it is.
    if (!ref || ref == this) return;
    Rect r = ReferenceRect(ref, aligntype_);
    int x = rect_.x, y = rect_.y;
    ApplyAlign(r, alignstyle_, marginh_, marginv_, rect_.w, rect_.h, x, y);
    SetY(y);
    SetX(x);
}

// Each child is placed before its own children, because they may align to the rectangle it has
// just received.
void WIDGET::AlignTree() {
    for (WIDGET* c : children_) {
        c->Align();
        c->AlignTree();
    }
}

// Here this widget is the reference and target the rectangle to place. Nothing moves; the result
// keeps the size of target, and its position on an axis without an align bit.
Rect WIDGET::AlignRect(int rectFlags, int alignstyle, int marginh, int marginv, const Rect& target) const {
    Rect ref = ReferenceRect(this, rectFlags);
    Rect out = target;
    ApplyAlign(ref, alignstyle, marginh, marginv, target.w, target.h, out.x, out.y);
    return out;
}

void WIDGET::AlignTo(WIDGET* reference, int rectFlags, int alignstyle, int marginh, int marginv) {
    if (!reference) return;
    Rect r = reference->AlignRect(rectFlags, alignstyle, marginh, marginv, rect_);
    SetY(r.y);
    SetX(r.x);
}

void WIDGET::OnSizeChanged() {
    for (WIDGET* c : children_) {
        // A child without the style also keeps its own children from being realigned. The walk
        // stops at grandchildren, the deepest level that aligntype_ can tie to this widget.
        if (!(c->style_ & kStyleRealignOnResize)) continue;
        c->Align();
        for (WIDGET* g : c->children_)
            if (g->style_ & kStyleRealignOnResize) g->Align();
    }
}

// ---- snapping ---------------------------------------------------------------------

namespace {
bool SnapAgainst(const Rect& ref, int snaph, int snapv, int& x, int& y, int w, int h) {
    bool snapped = false;
    // The x axis snaps only if the two rectangles overlap or touch vertically, so distant widgets
    // at other heights do not attract each other.
    if (y <= ref.y + ref.h && ref.y <= y + h) {
        // The distances are left to left, right to right, left to the reference's right, and right
        // to the reference's left. With ref.x 100, ref.w 200, w 50 and x 307 they are 207, 57, 7
        // and 257, so the third wins and x becomes 300. On a tie the earlier one is kept.
        int d[4] = {std::abs(ref.x - x), std::abs(ref.x + ref.w - x - w), std::abs(ref.x + ref.w - x),
                    std::abs(ref.x - x - w)};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (d[i] < d[best]) best = i;
        // The limit itself does not snap: with snaph 10 a distance of 9 does, 10 does not.
        if (d[best] < snaph) {
            const int nx[4] = {ref.x, ref.x + ref.w - w, ref.x + ref.w, ref.x - w};
            x = nx[best];
            snapped = true;
        }
    }
    // This test uses the x that may just have been snapped, so the order of the two axes matters.
    if (x <= ref.x + ref.w && ref.x <= x + w) {
        int d[4] = {std::abs(ref.y - y), std::abs(ref.y + ref.h - y - h), std::abs(ref.y + ref.h - y),
                    std::abs(ref.y - y - h)};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (d[i] < d[best]) best = i;
        if (d[best] < snapv) {
            const int ny[4] = {ref.y, ref.y + ref.h - h, ref.y + ref.h, ref.y - h};
            y = ny[best];
            snapped = true;
        }
    }
    return snapped;
}
}  // namespace

// x and y go in as the wanted position and come out snapped, first to this widget's own edges,
// then to its visible children other than child. Each step starts from the result of the one
// before, and each sibling applies its own snap distances.
bool WIDGET::SnapChild(int& x, int& y, WIDGET* child) {
    if (!child) return false;
    int w = child->rect_.w, h = child->rect_.h;
    bool snapped = SnapAgainst(rect_, snaph_, snapv_, x, y, w, h);
    for (WIDGET* s : children_) {
        if (s == child || !(s->state_ & kStateVisible)) continue;
        if (SnapAgainst(s->rect_, s->snaph_, s->snapv_, x, y, w, h)) snapped = true;
    }
    return snapped;
}

int WIDGET::Notify(int code, intptr_t a, intptr_t b) {
    switch (code) {
        case 0: {
            int x = static_cast<int>(a), y = static_cast<int>(b);
            // The two axes are handled apart, so dragging a corner (say 4 and 1) sizes the width
            // and the height in one call.
            if (sizingEdges_ & 4)
                DragEdgeTo(x, 4, ajustflag_);
            else if (sizingEdges_ & 8)
                DragEdgeTo(x, 8, ajustflag_);
            if (sizingEdges_ & 1)
                DragEdgeTo(y, 1, ajustflag_);
            else if (sizingEdges_ & 2)
                DragEdgeTo(y, 2, ajustflag_);
            break;
        }
        case 1: {
            int x = static_cast<int>(a), y = static_cast<int>(b);
            // Snapping comes before the axis locks, so a snap cannot shift a widget along an axis
            // it may not move on.
            if (parent_) parent_->SnapChild(x, y, this);
            if (!(style_ & kStyleMoveX)) x = rect_.x;
            if (!(style_ & kStyleMoveY)) y = rect_.y;
            if (style_ & (kStyleMoveX | kStyleMoveY)) MoveTo(x, y);
            // The position is packed with y in the upper and x in the lower 16 bits: x 300 and y
            // 20 give 0x0014012C. The parent is told even if neither axis may move.
            if (parent_)
                parent_->Notify(10, static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | (x & 0xFFFF)),
                                reinterpret_cast<intptr_t>(this));
            break;
        }
        case 6:
        case 7:
            Show(false);
            break;
        default:
            break;
    }
    return 1;
}

// ---- edges and sizing ----------------------------------------------------------------

namespace {
// Distance from p to a polyline along one axis; -1 when no segment spans p.
int PolylineDistance(const std::vector<UiPoint>& line, int along, int across, bool vertical) {
    // The first segment that spans the position decides, even if a later one lies closer.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        int a0 = vertical ? line[i].x : line[i].y, a1 = vertical ? line[i + 1].x : line[i + 1].y;
        int c0 = vertical ? line[i].y : line[i].x, c1 = vertical ? line[i + 1].y : line[i + 1].x;
        int lo = a0 < a1 ? a0 : a1, hi = a0 < a1 ? a1 : a0;
        if (along < lo || along > hi) continue;
        // A segment of no length along the axis would divide by zero below, so its end point is
        // measured instead.
        if (a0 == a1) return std::abs(c1 - across);
        // Interpolates the line at this position: between (0,0) and (100,20) at 50 it is 10, so a
        // point at 13 is 3 away.
        double c = c0 + static_cast<double>(c1 - c0) * (along - a0) / (a1 - a0);
        return static_cast<int>(std::fabs(c - across));
    }
    return -1;
}
}  // namespace

int WIDGET::GetEdgeHit(int x, int y) const {
    // Written as a negated test so that a NaN factor is refused along with zero and negative ones.
    if (!(renderFactor_ > 0)) return 0;
    int px = x - rect_.x, py = y - rect_.y;
    const int bits[4] = {1, 2, 4, 8};
    for (int e = 0; e < 4; ++e) {
        if (edges_[e].size() < 2) continue;
        bool horizontalEdge = e < 2;
        // A top or bottom edge is followed along x and measured in y, a left or right edge the
        // other way round. Fewer than two points make no line, and such an edge is handled as a
        // straight band further down.
        int d = horizontalEdge ? PolylineDistance(edges_[e], px, py, true) : PolylineDistance(edges_[e], py, px, false);
        if (d >= 0 && d <= edgethick_) return bits[e];
    }
    int hit = 0, w = rect_.w, h = rect_.h, t = edgethick_;
    // The bands overlap in the corners, where two bits are set: in a widget of 100 by 50 with a
    // thickness of 4, the point (2,1) gives 1 | 4 = 5. The mask then leaves the edges that
    // ajustedge_ allows.
    if (edges_[0].size() < 2 && px >= 0 && px <= w && py >= 0 && py <= t) hit |= 1;
    if (edges_[1].size() < 2 && px >= 0 && px <= w && py >= h - t && py <= h) hit |= 2;
    if (edges_[2].size() < 2 && py >= 0 && py <= h && px >= 0 && px <= t) hit |= 4;
    if (edges_[3].size() < 2 && py >= 0 && py <= h && px >= w - t && px <= w) hit |= 8;
    return hit & ajustedge_;
}

void WIDGET::ResizeCommon(int delta, bool horizontal, int follow) {
    // Bits 1, 2 and 4 of follow choose whether the client, caption and drag rectangle grow along.
    Rect* subs[3] = {&clientRect_, &captionRect_, &dragRect_};
    for (int i = 0; i < 3; ++i)
        if (follow & (1 << i)) (horizontal ? subs[i]->w : subs[i]->h) += delta;
    // Following children get the delta already limited by this widget, then apply their own limits
    // and their own ajustflag_, so they may change by less.
    for (WIDGET* c : children_)
        if (c->style_ & kStyleFollowResize) {
            if (horizontal)
                c->ResizeWidth(delta, c->ajustflag_);
            else
                c->ResizeHeight(delta, c->ajustflag_);
        }
    state_ |= kStateDirty | kStateSizeChanged;
    FireEvent(kOnEdgeAjust, UiEventArgs::Of(rect_.x, rect_.y, rect_.w, rect_.h));
}

// Returns the change really applied, which ResizeEdge needs. With a width of 100, a minimum of 80
// and a delta of -30 the result is -20. The maximum is tested last and wins if the limits
// contradict each other.
int WIDGET::ResizeWidth(int delta, int follow) {
    if (rect_.w + delta < minwidth_) delta = minwidth_ - rect_.w;
    // Added in 64 bits, since a large delta could push the sum past the int range; the default
    // maximum is the largest int itself.
    if (static_cast<int64_t>(rect_.w) + delta > maxwidth_) delta = maxwidth_ - rect_.w;
    rect_.w += delta;
    ResizeCommon(delta, true, follow);
    return delta;
}

int WIDGET::ResizeHeight(int delta, int follow) {
    if (rect_.h + delta < minheight_) delta = minheight_ - rect_.h;
    if (static_cast<int64_t>(rect_.h) + delta > maxheight_) delta = maxheight_ - rect_.h;
    rect_.h += delta;
    ResizeCommon(delta, false, follow);
    return delta;
}

void WIDGET::ResizeEdge(int delta, int edge, int follow) {
    if (edge & 1) {
        int applied = ResizeHeight(delta, follow);
        // The size grows down and right from the corner, so for the top and left edges the widget
        // moves back by the same amount to keep the opposite edge still. Using the applied delta
        // stops a widget at its size limit from sliding.
        if (applied) MoveBy(0, -applied);
    } else if (edge & 2) {
        ResizeHeight(delta, follow);
    } else if (edge & 4) {
        int applied = ResizeWidth(delta, follow);
        if (applied) MoveBy(-applied, 0);
    } else if (edge & 8) {
        ResizeWidth(delta, follow);
    }
}

void WIDGET::DragEdgeTo(int c, int edge, int follow) {
    // A positive delta means growth for all four edges: with rect_.y at 100, dragging the top to
    // 90 gives 10, so the height grows by 10 and y ends at 90.
    int delta = 0;
    if (edge & 1) delta = rect_.y - c;
    else if (edge & 2) delta = c - (rect_.y + rect_.h);
    else if (edge & 4) delta = rect_.x - c;
    else if (edge & 8) delta = c - (rect_.x + rect_.w);
    ResizeEdge(delta, edge, follow);
}

// ---- screen edges ------------------------------------------------------------------

int WIDGET::GetScreenOverflow() const {
    UiRoot* root = GetUiRoot();
    WIDGET* screen = root ? root->GetCurrentScreen() : nullptr;
    if (!screen) return 0;
    Rect s = screen->GetRect();
    int bits = 0;
    // At most one bit per axis is set. A widget too wide for the screen on both sides reports the
    // left one, so KeepOnScreen lines up its left edge.
    if (rect_.x < s.x) bits |= 4;
    else if (rect_.x + rect_.w > s.x + s.w) bits |= 8;
    if (rect_.y < s.y) bits |= 1;
    else if (rect_.y + rect_.h > s.y + s.h) bits |= 2;
    return bits;
}

void WIDGET::KeepOnScreen() {
    UiRoot* root = GetUiRoot();
    WIDGET* screen = root ? root->GetCurrentScreen() : nullptr;
    if (!screen) return;
    Rect s = screen->GetRect();
    int bits = GetScreenOverflow();
    if (bits & 4) SetX(s.x);
    else if (bits & 8) SetX(s.x + s.w - rect_.w);
    if (bits & 1) SetY(s.y);
    else if (bits & 2) SetY(s.y + s.h - rect_.h);
}

void WIDGET::CheckScreenEdge() {
    if (!GetScreenOverflow()) return;
    // Bit 0x4 of edgecheck_ moves the widget back; without it the event leaves the reaction to the
    // script. Show tests bit 0x1 before it calls this.
    if (edgecheck_ & 0x4)
        KeepOnScreen();
    else
        FireEvent(kOnOutScreen);
}

// ---- rectangle tests of drag and drop -------------------------------------------------

bool WIDGET::TestItemRect(int mode, int x, int y) const {
    auto inside = [x, y](const Rect& r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    switch (mode) {
        case -1: return false;
        case 0: return inside(GetRect());
        case 1: return inside(GetClientRect());
        case 2: return inside(GetCaptionRect());
        case 4: {
            bool in = inside(GetDragRect());
            return (style_ & kStyleDragRectInverted) ? !in : in;
        }
        // Modes without a case of their own accept the point wherever it is, while -1 refuses it.
        default: return true;
    }
}

bool WIDGET::InMoveArea(int x, int y) const {
    Rect r = GetDragRect();
    bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    return (style_ & kStyleDragRectInverted) ? !in : in;
}
