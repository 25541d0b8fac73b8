#pragma once
// KEYEDIT: the key-binding field of the settings windows. A click arms it
// (the BUTTON's checked state), it blinks "-", and the next key, character or
// mouse button becomes its value, shown by name.
#include <map>
#include <string>

#include "ui/classes/buttons.h"

class KEYEDIT : public BUTTON {
public:
    KEYEDIT() { SetKind(kKindKeyEdit); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    bool WantsInputMethod() const override { return false; }
    bool IsTextInput() const override { return IsChecked() && IsEnabled(); }
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int OnChar(int ch, int flags, int repeat) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Update(double seconds) override;
    void ResetFrameSchemes() override;
    void BeforeFrameAdvance() override;
    void DrawCaption() override;

    // Binds a key that has a name in the map in use; false otherwise.
    bool BindKey(int code);
    bool Armed() const { return IsChecked(); }
    int KeyCode() const { return keyCode_; }

    std::map<int32_t, std::string> keyMap_;
    int32_t keyCode_ = -1, blinkTimer_ = 0, blinkOn_ = 1, blinkOnTime_ = 700, blinkOffTime_ = 400;

protected:
    ~KEYEDIT() override = default;
    void Arm(bool on) { SetChecked(on); }
};
