#pragma once
// CONTAINER: a widget whose children form a scrollable content area. It
// measures the visible children, keeps horizontal and vertical offsets and
// pages, drives its scroll bars (relations "primaryscroll" and
// "secondscroll", never children, which would scroll with the content) and
// moves the children themselves when it scrolls.
// WIDGETLIST: a container that also places its visible children in rows, in
// "groupstop" order, makes its items from its first template and treats the
// children as group 0 with one selected.
#include "ui/widget/widget.h"

// Bits of "style" and "extendstyle" the containers read.
enum : uint32_t {
    kWListOnePerRow = 0x2, kWListWidthFollows = 0x800, kWListHeightFollows = 0x1000,
};
enum : uint32_t {
    kContainerKeysSelect = 0x2, kContainerRebuildItems = 0x4, kContainerWheel = 0x8,
};

class CONTAINER : public WIDGET {
public:
    CONTAINER() { SetKind(kKindContainer); }
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    // A child added, removed, shown or hidden changes the content: it is
    // measured (or placed) again at the next update.
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void PostUpdate(double seconds) override;
    void Invalidate() override;
    // Measures the content; the widget list places its children instead.
    virtual void MeasureChildren();

    void UpdateContainerScrollRange();
    void ScrollChildrenX(int delta);
    void ScrollChildrenY(int delta);
    void ScrollChildrenToX(int offset) { ScrollChildrenX(static_cast<int>(static_cast<int64_t>(offset) - scrollX_)); }
    void ScrollChildrenToY(int offset) { ScrollChildrenY(static_cast<int>(static_cast<int64_t>(offset) - scrollY_)); }
    void SetHorizontalPage(int page);
    void SetVerticalPage(int page);
    void EnsureChildVisible(int key);

    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    int ContentW() const { return contentW_; }
    int ContentH() const { return contentH_; }
    int VPage() const { return vPage_; }
    int VPageCount() const { return vPageCount_; }

    int32_t itemMarginH_ = 2, itemMarginV_ = 2;
    int32_t hPageCount_ = 0, vPageCount_ = 0, hPage_ = 0, vPage_ = 0;
    int32_t scrollX_ = 0, scrollY_ = 0, contentW_ = 0, contentH_ = 0;

protected:
    ~CONTAINER() override = default;
    void CountPages();
    WIDGET* Bar(int relation);
};

class WIDGETLIST : public CONTAINER {
public:
    static constexpr int kMaxItems = 1024;

    WIDGETLIST() { SetKind(kKindWidgetList); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void ResetProperties() override;
    void MeasureChildren() override { PlaceChildren(); }
    void PlaceChildren();
    int SetItemCount(int n);
    int VisibleChildCount() const;

protected:
    ~WIDGETLIST() override = default;
};
