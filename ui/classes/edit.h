#pragma once
// EDIT: the single-line GBK text input. Edits byte by byte without ever
// splitting a double-byte character, keeps a selection between anchor and
// caret, scrolls so the caret shows, copies and pastes, remembers the last
// eight entries, and has a numeric mode (the text is a clamped number) and a
// password mode (the text lives enciphered through the game's cipher hooks
// and shows as "*").
#include "ui/classes/edit_text.h"
#include "ui/widget/widget.h"

// editMethod bits.
enum : int32_t {
    kEditLetters = 0x1, kEditDigits = 0x2, kEditPunctuation = 0x4, kEditGbk = 0x8, kEditNumeric = 0x10,
    kEditPassword = 0x20,
};
// "extendstyle" bits of the edits.
enum : uint32_t {
    kEditKeepSelection = 0x1, kEditCaretAlways = 0x2, kEditBlinkAlways = 0x4, kEditCaretInputTarget = 0x8,
    kEditNoCopy = 0x10,
};
constexpr uint32_t kStyleValueAndMax = 0x80;
constexpr int kEditCipherSize = 1024;

class EDIT : public WIDGET, public edittext::TextEditOps {
public:
    EDIT() { SetKind(kKindEdit); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    bool WantsInputMethod() const override { return !(editMethod_ & kEditPassword) && IsEnabled(); }
    bool IsTextInput() const override { return IsEnabled(); }
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    void SetText(const std::string& text) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnChar(int ch, int flags, int repeat) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Paste() override;
    void Copy() override;
    void Cut() override;
    void InsertText(const std::string& text, int mode) override;
    void OnInitDone() override;
    void Update(double seconds) override;
    int Draw() override;
    void DrawCaption() override;

    int GetEditMethod() const { return editMethod_; }
    void SetStep(double step) { step_ = step; }
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    int MaxChar() const { return maxChar_; }
    double Value() const { return value_; }
    bool IsPassword() const { return editMethod_ & kEditPassword; }

    bool CanInsertChar(uint8_t byte) const;
    bool DeleteSelection();
    bool CollapseSelection(bool toStart, bool moveCaret);
    void ParseValue();
    void FormatValue();
    void ClampPositions();
    void ClampValue();
    void EncipherText();
    void DecipherText();
    void AddHistory(const std::string& text);
    void Clear();

    int32_t editMethod_ = 15, maxChar_ = 255, caret_ = 0, firstVisible_ = 0, anchor_ = 0;
    edittext::Blink blink_;
    edittext::History history_;
    double step_ = 1.0, value_ = 0, maximum_ = 2147483647.0, minimum_ = 0, upper_ = 2147483647.0, lower_ = 0;
    uint32_t selColor_ = 0x800000FFu, grayColor_ = 0xFF808080u;
    uint8_t cipher_[kEditCipherSize] = {};
    int32_t cipherLength_ = 0;
    std::string separator_ = "/";

protected:
    ~EDIT() override;
    bool Editable() const { return style_ & kStyleEditable; }
    bool HasSelection() const { return anchor_ != caret_; }
    // Inserts what the rules let in at the caret; trail bytes follow their lead.
    void InsertBytes(const std::string& source);
    void ApplyNumber(const std::string& text);
    void SetValue(double value, bool dirty);
    void ShowHistory(int index);
    int CaretX();

    // The lead byte of the last character message was refused, so its trail
    // byte must not go in alone.
    bool refusedLead_ = false;
};
