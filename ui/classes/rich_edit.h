#pragma once
// RICHEDIT: the one-line input that takes markup while typing (the chat
// line). The content is a list of rich-text items, one per character or tag,
// so the caret moves over whole characters and whole tags; typed "/" sequences
// become tag items at the next update once the tag hook recognises them. An
// empty, unfocused edit shows its hint text ("advertise").
#include <string>
#include <vector>

#include "ui/classes/edit_text.h"
#include "ui/classes/rich_text.h"
#include "ui/widget/widget.h"

class RICHEDIT : public WIDGET, public edittext::TextEditOps {
public:
    static constexpr int kMaxItemLinks = 5;

    RICHEDIT() { SetKind(kKindRichEdit); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    bool WantsInputMethod() const override { return IsEnabled(); }
    bool IsTextInput() const override { return IsEnabled(); }
    void SetText(const std::string& text) override;
    std::string GetText() const override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int OnChar(int ch, int flags, int repeat) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Paste() override;
    void Copy() override;
    void Cut() override;
    void InsertText(const std::string& text, int mode) override;
    void Update(double seconds) override;
    int IsLinkAt(int x, int y, TagRecord* link) override;
    int Draw() override;
    void DrawCaption() override;

    void InsertByte(uint8_t byte);
    bool DeleteSelection();
    void Refresh();
    void ScrollToCaret();
    int ItemIndexAtX(int x) const;

    const std::vector<RichTextItem>& Items() const { return items_; }
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    int FirstVisible() const { return firstVisible_; }
    int MaxChar() const { return maxChar_; }
    int BlinkPhase() const { return blink_.phase; }

    std::vector<RichTextItem> items_;
    int32_t maxChar_ = 255, firstVisible_ = 0, anchor_ = 0, caret_ = 0;
    uint32_t selColor_ = 0x800000FFu, grayColor_ = 0xFF808080u;
    edittext::Blink blink_;
    edittext::History history_;
    std::string advertise_;

protected:
    ~RICHEDIT() override = default;
    bool Editable() const { return style_ & kStyleEditable; }
    bool HasSelection() const { return anchor_ != caret_; }
    edittext::ItemEdit Edit();
    void ClampPositions();
    void ShowHistory(int index);
};
