// Widget per-frame update: query polling, path movement, the event timer,
// monitored properties, wake areas, picture frames and the opacity fade.
#include <cmath>
#include <cstdint>

#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {
double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Gives the whole part of the square root, 0 for zero or negative input: 50 gives 7. A double
// cannot hold every 64-bit value exactly, so the loops correct the estimate until r squared fits
// in v and (r + 1) squared does not.
int64_t IntSqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}
}  // namespace

void WIDGET::UpdateTree(double seconds) {
    // Event handlers run inside this call; the extra reference keeps the widget alive until
    // PostUpdate is done even if a handler drops it.
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    Update(seconds);
    for (auto& c : SnapshotChildren()) {
        // The loop walks a snapshot, so a child that was reparented during this pass is still in
        // it and has to be skipped here.
        if (c->parent_ != this) continue;
        // Bit 0x1 holds back the child and its whole subtree, but only while the child is hidden.
        if (!(c->updatemute_ & 0x1) || (c->state_ & kStateVisible)) c->UpdateTree(seconds);
    }
    PostUpdate(seconds);
}

void WIDGET::Update(double seconds) {
    if (querytype_ >= 0) {
        UiQueryRecord q;
        q.querytype = querytype_;
        q.queryindex = queryindex_;
        CallUiHook(kHookQueryRefresh, &q, this);
        if (q.changed) FireEvent(kOnQueryDirty, UiEventArgs::Of(q.value));
    }
    if (!path_.empty() && !(state_ & kStatePathPaused)) {
        const bool backwards = state_ & kStatePathBackwards;
        // Taken by copy, because ApplyPathPoint removes the point from path_ and PathPointReached
        // still needs it afterwards.
        MotionPathPoint target = backwards ? path_.back() : path_.front();
        int tx = target.x, ty = target.y;
        // Flag 0x40 makes the point relative to the parent. It is resolved again on each update,
        // so the target follows a parent that moves.
        if ((target.flags & 0x40) && parent_) {
            tx += parent_->rect_.x;
            ty += parent_->rect_.y;
        }
        double stepD = seconds * pathspeed_;
        // Movement is in whole pixels and the fraction is dropped: 0.016 s at speed 500 gives 8.
        // The range check keeps the cast defined.
        int64_t step = (stepD > 0 && stepD < 1e9) ? static_cast<int64_t>(stepD) : 0;
        int64_t dx = static_cast<int64_t>(tx) - rect_.x, dy = static_cast<int64_t>(ty) - rect_.y;
        int64_t d = IntSqrt(dx * dx + dy * dy);
        // The distance is 0 only when the widget already stands on the target; taking this branch
        // also keeps zero out of the divisions below.
        if (d <= 0) {
            ApplyPathPoint(target);
        } else if (d > step) {
            // The step is split along the direction to the target: with dx 30, dy 40, d 50 and
            // step 8 the widget moves by 4 and 6.
            MoveBy(static_cast<int>(dx * step / d), static_cast<int>(dy * step / d));
            InterpolatePath(target, static_cast<double>(step) / static_cast<double>(d));
        } else {
            MoveTo(tx, ty);
            ApplyPathPoint(target);
            PathPointReached(target);
        }
    }
    if (eventTimer_ > 0) {
        eventTimer_ -= seconds;
        // Fires once per arming, since a timer at or below zero is not counted down again.
        if (eventTimer_ <= 0) FireEvent(kOnTimer);
    }
}

void WIDGET::PostUpdate(double seconds) {
    if (!monitors_.empty()) {
        bool changed = false;
        for (auto& [key, stored] : monitors_) {
            PropValue now(key.first, key.second, -1.0, "");
            GetProperty(now);
            // Ids above 399 are compared as text, the others as numbers.
            bool differs = now.id != stored.id ||
                           (now.id > 399 ? now.text != stored.text : now.value != stored.value);
            if (differs) {
                stored = now;
                changed = true;
            }
        }
        // One event covers however many properties changed, and hidden widgets get it too because
        // the visibility check comes later.
        if (changed) FireEvent(kOnUpdate);
    }
    if (!(state_ & kStateVisible)) return;
    if (state_ & kStateSizeChanged) {
        OnSizeChanged();
        state_ &= ~kStateSizeChanged;
    }
    if (!(state_ & kStateSorted)) SortChildrenByLayer();
    UiRoot* root = GetUiRoot();
    if (!wakeAreas_.empty() && root && root->GetMouseWidget()) {
        WIDGET* hot = root->GetMouseWidget();
        int relation = hot == this ? 0 : (IsAncestorOf(hot) ? 1 : -1);
        int mx = 0, my = 0;
        GetUiMousePosition(mx, my);
        mx -= rect_.x;
        my -= rect_.y;
        int area = -1;
        for (size_t i = 0; i < wakeAreas_.size(); ++i) {
            const Rect& a = wakeAreas_[i];
            if (a.x < mx && mx < a.x + a.w && a.y < my && my < a.y + a.h) {
                area = static_cast<int>(i);
                break;
            }
        }
        // Area index in the high half, relation in the low: area 2 on this widget itself is
        // 0x00020000, and no area with an unrelated widget is 0xFFFFFFFF.
        int32_t stateWord = static_cast<int32_t>((static_cast<uint32_t>(area & 0xFFFF) << 16) |
                                                 static_cast<uint32_t>(relation & 0xFFFF));
        if (stateWord != areaid_) {
            // The low half of the old word is the previous relation, not the previous area; the
            // cast restores its sign.
            int previous = static_cast<int16_t>(areaid_ & 0xFFFF);
            areaid_ = stateWord;
            FireEvent(kOnAreaWake, UiEventArgs::Of(static_cast<int>(static_cast<int16_t>(area)), previous,
                                                   static_cast<int>(static_cast<int16_t>(relation))));
        }
    }
    if (edgecheck_ & 0x2) CheckScreenEdge();
    // Frame animation.
    BeforeFrameAdvance();
    int row = VisualRow();
    if (row != curRow_) {
        curRow_ = row;
        if (!frameSchemes_.empty()) frame_ = frameSchemes_[static_cast<size_t>(curScheme_)].first[row];
    }
    frameTimer_ += seconds;
    if (frameTimer_ >= framespeed_) {
        frameTimer_ = 0;
        AdvanceFrame();
    }
    WrapFrame();
}

int WIDGET::VisualRow() const {
    if (!IsEnabled() || ((style_ & kStyleDisabledWithParent) && parent_ && !parent_->IsEnabled())) return 3;
    if (IsPressed()) return 0;
    if (IsHot()) return 1;
    return 2;
}

void WIDGET::AdvanceFrame() {
    ++frame_;
    ++effectFrame_;
}

void WIDGET::WrapFrame() {
    if (!frameSchemes_.empty() && curRow_ >= 0 && curRow_ < 4) {
        const FrameScheme& s = frameSchemes_[static_cast<size_t>(curScheme_)];
        if (frame_ < s.first[curRow_] || frame_ > s.last[curRow_]) frame_ = s.first[curRow_];
    }
    int effectFrames = pictures_[2] ? pictures_[2]->GetFrameCount() : 0;
    if (effectFrame_ >= effectFrames) effectFrame_ = 0;
}

void WIDGET::ResetFrameSchemes() {
    frameSchemes_.assign(1, FrameScheme());
    curScheme_ = 0;
}

// Clamps into the list. With an empty list the index becomes -1 and then 0, which is why readers
// of curScheme_ check for an empty list first.
void WIDGET::SetFrameScheme(int index) {
    int n = static_cast<int>(frameSchemes_.size());
    if (index >= n) index = n - 1;
    if (index < 0) index = 0;
    curScheme_ = index;
}

void WIDGET::AddFrameScheme(const FrameScheme& scheme) {
    if (frameSchemes_.size() < 50) frameSchemes_.push_back(scheme);
}

void WIDGET::AddMonitor(int id, int index) {
    // Adding a pair that is already monitored resets its stored value, so the next PostUpdate
    // compares against -1 and empty text again.
    monitors_[{id, index}] = PropValue(id, index, -1.0, "");
}

void WIDGET::AddPathPoint(const MotionPathPoint& point) {
    if (state_ & kStatePathBackwards)
        path_.push_front(point);
    else
        path_.push_back(point);
}

void WIDGET::ApplyPathPoint(const MotionPathPoint& point) {
    if (point.flags & 0x1) alphafactor_ = point.alpha;
    if (point.flags & 0x2) scalefactor_ = point.scale;
    if (point.flags & 0x4) {
        rect_.w = point.w;
        rect_.h = point.h;
    }
    const bool backwards = state_ & kStatePathBackwards;
    if (!path_.empty()) {
        if (backwards)
            path_.pop_back();
        else
            path_.pop_front();
        // Flag 0x10 puts the point back at the far end of the queue, which makes the path loop.
        if (point.flags & 0x10) {
            if (backwards)
                path_.push_front(point);
            else
                path_.push_back(point);
        }
    }
    PlaySound(6);
}

void WIDGET::PathPointReached(const MotionPathPoint& point) {
    if (point.flags & 0x8) state_ |= kStateVisible;
    if (point.flags & 0x20) state_ |= kStatePathBackwards;
    FireEvent(kOnPathCommand, UiEventArgs::Of(point.id, point.x, point.y));
}

void WIDGET::InterpolatePath(const MotionPathPoint& point, double t) {
    // t is the step's share of the remaining distance, so the fade is even along the way: from 0
    // to 1 with 50 pixels left and step 10 gives 0.2, then with 40 left 0.2 + 0.8 * 0.25 = 0.4.
    if (point.flags & 0x1) alphafactor_ = Clamp01(alphafactor_ + (point.alpha - alphafactor_) * t);
    if (point.flags & 0x2) scalefactor_ = Clamp01(scalefactor_ + t * (point.scale - scalefactor_));
}

void WIDGET::StepOpacity() {
    if (sizingEdges_ == 0 && alphastate_ != 2) {
        if (alphastate_ == 1) {
            alphafactor_ += alphaspeed_;
            if (alphafactor_ >= alphamax_) {
                alphafactor_ = alphamax_;
                alphastate_ = 2;
            }
        } else if (alphastate_ == 0) {
            double before = alphafactor_;
            alphafactor_ -= alphaspeed_;
            // Reaching the floor exactly ends the fade on that frame.
            if (alphafactor_ <= alphamin_) {
                alphafactor_ = alphamin_;
                alphastate_ = 2;
                // A fade out that began at or below the floor ends silently.
                if (before > alphamin_) FireEvent(kOnAlphaHide);
            }
        }
    }
    renderFactor_ = alphafactor_;
    // Uses the parent's renderFactor_ as it stands, so parents must be stepped before their
    // children.
    if (parent_ && !(style_ & kStyleOwnOpacity)) renderFactor_ *= parent_->renderFactor_;
}
