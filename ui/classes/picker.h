#pragma once
// PICKER: picks a colour from its background picture (a palette). A cursor
// picture marks a point kept as two fractions of the client size; dragging
// moves the point and the palette pixel under it becomes the value, reported
// with OnValueChange.
#include "ui/widget/widget.h"

class PICKER : public WIDGET {
public:
    PICKER() { SetKind(kKindPicker); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    void DrawCovers() override;

    // The point relative to the widget's origin.
    UiPoint CursorPoint() const;
    void SetFromPoint(int x, int y);
    void Sample();
    void SetValue(double v);

    double fracX_ = 1.0, fracY_ = 0.0, value_ = 0.0;
    PicturePtr cursor_;

protected:
    ~PICKER() override = default;
};
