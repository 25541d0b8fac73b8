#pragma once
// RICHEDIT: the one-line input that takes markup while typing (the chat
// line). The content is a list of rich-text items, one per character or tag,
// so the caret moves over whole characters and whole tags; typed "/" sequences
// become tag items at the next update once the tag hook recognises them. An
// empty, unfocused edit shows its hint text ("advertise").
#include <string>
#include <vector>

#include "ui/classes/item_edit_widget.h"
#include "ui/classes/rich_text.h"

class RICHEDIT : public ItemEditWidget {
public:
    static constexpr int kMaxItemLinks = 5;

    RICHEDIT() { SetKind(kKindRichEdit); }
    void SetProperty(const PropValue& value) override;
    void SetText(const std::string& text) override;
    std::string GetText() const override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int OnChar(int ch, int flags, int repeat) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Paste() override;
    void InsertText(const std::string& text, int mode) override;
    void Update(double seconds) override;
    int IsLinkAt(int x, int y, TagRecord* link) override;
    int Draw() override;
    void DrawCaption() override;

    void InsertByte(uint8_t byte);
    bool DeleteSelection() override;
    void Refresh() override;
    void ScrollToCaret();
    int ItemIndexAtX(int x) const;

    const std::vector<RichTextItem>& Items() const override { return items_; }
    int FirstVisible() const { return firstVisible_; }

    std::vector<RichTextItem> items_;
    int32_t firstVisible_ = 0;
    edittext::History history_;
    std::string advertise_;

protected:
    ~RICHEDIT() override = default;
    edittext::ItemEdit Edit();
    void ClampPositions() override;
    void ShowHistory(int index);
};
