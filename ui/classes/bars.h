#pragma once
// SCROLLBAR: an integer position in a range shown as a track with a draggable
// thumb (a BUTTON child) and arrow buttons (SPIN children); lists follow it.
// PROGRESSBAR: a value in a range drawn as clipped pictures, with a trailing
// layer that follows the value after a delay.
#include "ui/widget/widget.h"

// "extendstyle" bits of the scroll bar.
enum : uint32_t {
    kScrollThumbFollowsRange = 0x1, kScrollEmptyAtMax = 0x2, kScrollFlip = 0x4, kScrollFillTrack = 0x8,
    kScrollShowWithRange = 0x10, kScrollEnableWithRange = 0x20,
};
constexpr uint32_t kStyleVertical = 0x2;

class SCROLLBAR : public WIDGET {
public:
    SCROLLBAR() { SetKind(kKindScrollBar); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void OnSizeChanged() override;
    void Update(double seconds) override;
    int Draw() override;
    bool SnapChild(int& x, int& y, WIDGET* child) override;

    void SetRange(int min, int max);
    int SetPosition(int value, bool notify);
    void StepBy(int delta) { SetPosition(static_cast<int>(static_cast<int64_t>(pos_) + delta), true); }
    int PositionFromOffset(int offset, int length) const;
    int OffsetFromPosition(int position, int length) const;
    void SizeThumb();
    void PlaceThumb();
    void TakeThumbPosition();
    void PageTowardPoint(int x, int y);
    bool IsAnyChildPressed() const;
    void DrawTrackFill();

    bool Vertical() const { return style_ & kStyleVertical; }
    bool Forward() const { return Vertical() == static_cast<bool>(extendstyle_ & kScrollFlip); }
    int Position() const { return pos_; }
    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }

    int32_t pos_ = 0, minValue_ = 0, maxValue_ = 0, pageSize_ = 32, minBtnSize_ = 8, maxBtnSize_ = 800;
    double holdTime_ = 0, repeatDelay_ = static_cast<double>(0.4f);
    int32_t lastMouseX_ = 0, lastMouseY_ = 0;

private:
    WIDGET* Thumb() { return GetRelation(kRelBlock); }
    int ClientLength() const { return Vertical() ? clientRect_.h : clientRect_.w; }
    int ThumbLength(WIDGET* thumb) const { return Vertical() ? thumb->GetRect().h : thumb->GetRect().w; }
    int ThumbOffset(WIDGET* thumb) const;
};

// The widget as a scroll bar, or null when it is none.
inline SCROLLBAR* AsScrollBar(WIDGET* w) {
    return w && w->GetKind() == kKindScrollBar ? dynamic_cast<SCROLLBAR*>(w) : nullptr;
}

class PROGRESSBAR : public WIDGET {
public:
    PROGRESSBAR() { SetKind(kKindProgressBar); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    void AdvanceFrame() override;
    void WrapFrame() override;
    void Update(double seconds) override;
    int Draw() override;

    void SetPos(int value);
    void StepPos(int delta) { SetPos(static_cast<int>(static_cast<int64_t>(pos_) + delta)); }
    // The screen rectangle filled up to value; empty for an empty range.
    Rect BarRect(int value) const;

    PicturePtr cover_, layer_, aimer_;
    int32_t aimerFrame_ = 0, pos_ = 0, minValue_ = 0, maxValue_ = 100, step_ = 10, shown_ = 0;
    double delayTime_ = 0.2, slowTime_ = 0, stepTimer_ = 0, delayTimer_ = 0;
};
