#pragma once
// CHANGEBAR: a button that cycles through up to 32 named states (caption and
// picture frame follow the state). PICLABEL: a button whose caption is drawn
// with a picture font (frame i is the glyph of byte 32 + i).
#include <string>
#include <vector>

#include "ui/classes/buttons.h"

// CHANGEBAR "extendstyle" bits besides click-on-release.
enum : uint32_t { kChangeStepOnClick = 0x4, kChangeWrap = 0x8 };
constexpr int kMaxChangeStates = 32;

class CHANGEBAR : public BUTTON {
public:
    CHANGEBAR() { SetKind(kKindChangeBar); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void ResetFrameSchemes() override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    void BeforeFrameAdvance() override;
    int Click() override;

    void SetStateCount(int n);
    void SetValue(int index);
    void Step(bool forward) { SetValue(forward ? stateIndex_ + 1 : stateIndex_ - 1); }
    int StateIndex() const { return stateIndex_; }

    std::vector<std::string> states_{std::string()};
    int32_t stateIndex_ = 0;
};

class PICLABEL : public BUTTON {
public:
    PICLABEL() { SetKind(kKindPicLabel); }
    void SetText(const std::string& text) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    void Invalidate() override;
    void DrawCaption() override;

    PicturePtr fontPicture_;
};
