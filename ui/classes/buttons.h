#pragma once
// BUTTON turns mouse presses into one click (sound, OnClick, a notification
// code to the parent); SPIN repeats while held and steps its buddy widget;
// CHECK toggles, or selects within its group as a radio button.
#include "ui/widget/widget.h"

// Bits of "extendstyle" that buttons read.
enum : uint32_t {
    kButtonClickOnRelease = 0x1,
    kButtonRadio = 0x2,
    kButtonAutoRepeat = 0x10,
};
// Notification codes a click sends.
enum : int {
    kNotifyStep = 2, kNotifyScroll = 3, kNotifyOk = 6, kNotifyCancel = 7, kNotifyButton = 8, kNotifyCheck = 9,
    kNotifyChildShown = 11,
};

class BUTTON : public WIDGET {
public:
    BUTTON() { SetKind(kKindButton); }
    void ResetFrameSchemes() override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Update(double seconds) override;
    int Draw() override;
    virtual int Click();

    bool ClicksOnRelease() const { return extendstyle_ & kButtonClickOnRelease; }

    int32_t commandId_ = kNotifyButton;
    double holdTime_ = 0;
    double repeatThreshold_ = static_cast<double>(0.4f);
};

class SPIN : public BUTTON {
public:
    SPIN() { SetKind(kKindSpin); }
    void ResetProperties() override;
    int Click() override;
};

class CHECK : public BUTTON {
public:
    CHECK() { SetKind(kKindCheck); }
    void ResetFrameSchemes() override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    void BeforeFrameAdvance() override;
    int Click() override;
};
