#pragma once
// TABWIN: one page of a tabbed dialog. Its tab (usually outside the page)
// stays visible and clickable; the page's children are drawn only while the
// page is selected (checked). Pages sharing a "groupid" select like radios.
#include "ui/widget/widget.h"

class TABWIN : public WIDGET {
public:
    TABWIN() { SetKind(kKindTabWin); }
    void SetProperty(const PropValue& value) override;
    bool HitTest(int x, int y) override;
    void SetChecked(bool checked) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    int Draw() override;
    void DrawChildren() override;
    void DrawFrame() override;
    void DrawDebug() override;

    // The tab in screen coordinates.
    Rect TabRect() const { return {rect_.x + tabRect_.x, rect_.y + tabRect_.y, tabRect_.w, tabRect_.h}; }

    PicturePtr tabCover_;
    Rect tabRect_;
    int32_t tabType_ = 0;

private:
    void DrawTabFrame();
};
