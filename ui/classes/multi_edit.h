#pragma once
// MULTIEDIT: the multi-line input with markup (mail bodies, notes). Its items
// are edited like the rich single-line edit's, wrapped into lines of the
// caption width, scrolled vertically (buddy scroll bar and wheel), and the
// caret moves by lines. Scripts can colour or re-font the selection; text
// that does not fit is reported through OnError.
#include <string>
#include <vector>

#include "ui/classes/item_edit_widget.h"
#include "ui/classes/rich_text.h"

class MULTIEDIT : public ItemEditWidget {
public:
    // OnError codes.
    enum : int { kErrorFont = 0, kErrorColor = 1, kErrorFull = 2 };

    MULTIEDIT() { SetKind(kKindMultiEdit); }
    void GetProperty(PropValue& value) override;
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    void SetText(const std::string& text) override;
    std::string GetText() const override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnChar(int ch, int flags, int repeat) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Paste() override;
    void InsertText(const std::string& text, int mode) override;
    void Update(double seconds) override;
    int IsLinkAt(int x, int y, TagRecord* link) override;
    int Draw() override;
    void DrawCaption() override;

    void SetSelectionFont(int font);
    void SetSelectionColor(int colour);
    int GetSelectionFont() const;
    int GetSelectionColor() const;

    void InsertByte(uint8_t byte);
    bool DeleteSelection() override;
    void RebuildLines();
    void Refresh() override;
    int LineAtY(int y) const;
    int ItemAtLineX(int line, int x) const;
    int LineStart(int line) const;
    int LineEnd(int line) const;
    // The line the caret is drawn on and its x offset in that line.
    void CaretLineAndColumn(int* line, int* x) const;
    void UpdateCaretLine();
    void EnsureCaretVisible();
    void SetScrollOffset(int v);
    void ScrollBy(int d) { SetScrollOffset(static_cast<int>(static_cast<int64_t>(scrollOffset_) + d)); }

    const std::vector<RichTextItem>& Items() const override { return rich_.Items(); }
    const std::vector<RichTextLine>& Lines() const { return rich_.Lines(); }
    int LineCount() const { return static_cast<int>(rich_.Lines().size()); }
    int CaretLine() const { return caretLine_; }
    int ScrollOffset() const { return scrollOffset_; }
    int ContentHeight() const { return contentHeight_; }

    RichText rich_;
    int32_t caretLine_ = 0, returnFlag_ = 1;
    int32_t contentHeight_ = 0, scrollOffset_ = 0, scrollPage_ = 0;

protected:
    ~MULTIEDIT() override = default;
    edittext::ItemEdit Edit();
    void ClampPositions() override { Edit().Clamp(); }
    int Count() const { return rich_.GetItemCount(); }
    int ItemWidth(int index) const;
    int LineTop(int line) const;
    int LineOfCaret() const;
    // Lines follow the items before anything reads them.
    void EnsureLines();
    void InsertLineFeed();
    void ApplySelectionTag(int kind, int value, int error);
    int ValueBefore(int kind, int position) const;

    std::vector<int32_t> lineTops_;
    bool linesStale_ = true;
};
