#pragma once
// TEXTLIST: a scrolling pane of rich-text lines (chat windows, system logs,
// tickers). Lines are appended at the end and the oldest drops out at
// "maxline"; the pane can stick to its newest line, scroll by wheel, keys and
// an attached scroll bar, and scroll by itself after "locktime" idle seconds.
// Each line may carry an integer and a title text for the scripts.
#include <algorithm>
#include <deque>
#include <string>

#include "ui/classes/rich_text.h"
#include "ui/widget/widget.h"

// "extendstyle" bits of the text list.
enum : uint32_t {
    kTextListRenderFactor = 0x1, kTextListReverse = 0x2, kTextListStick = 0x4, kTextListTallShowsTop = 0x8,
    kTextListAutoScroll = 0x10,
};

struct TextLine {
    static constexpr size_t kStrDataSize = 512;
    RichText rich;
    uint32_t color = 0;
    int32_t y = 0;
    int32_t height = 0;
    int32_t intData = -1;
    std::string strData;  // at most kStrDataSize - 1 bytes
    // The layout the height was measured for; lines never change their text,
    // so a re-layout at the same width, size and spacing reuses it.
    int32_t measuredWidth = -1, measuredSize = -1, measuredSpacing = -1;
};

// The extra data a line may be given.
struct TextLineExtra {
    int32_t intData = -1;
    std::string strData;
};

class TEXTLIST : public WIDGET {
public:
    TEXTLIST() { SetKind(kKindTextList); }

    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void AddChild(WIDGET* child) override;
    void RemoveChild(WIDGET* child) override;
    void LoadProperties(const ScriptTable& table, WIDGET* parent) override;
    void ResetProperties() override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void Update(double seconds) override;
    int IsLinkAt(int x, int y, TagRecord* link) override;
    int GetLinkText(std::string& out) override;
    int GetTable(int id, lua_State* L) override;
    int SetTable(int id, lua_State* L) override;
    int Draw() override;

    void AddLine(const char* text, uint32_t color, const TextLineExtra* extra);
    void ClearLines();
    void TruncateLines(int n);
    std::string GetLineText(int index) const;
    int LineAtPoint(int x, int y) const;
    void MeasureLines();
    void Relayout();
    void ScrollTo(int offset);
    void ScrollBy(int delta) { ScrollTo(static_cast<int>(std::clamp<int64_t>(int64_t{scroll_} + delta, INT32_MIN, INT32_MAX))); }
    void ScrollToTop() { ScrollTo(0); }
    void ScrollToBottom();
    void SetPage(int n);

    int LineCount() const { return static_cast<int>(lines_.size()); }
    const TextLine& Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    bool IsValidLine(int i) const { return i >= 0 && i < LineCount(); }
    int Scroll() const { return scroll_; }
    int ContentHeight() const { return contentHeight_; }
    int PageCount() const { return pageCount_; }

    std::deque<TextLine> lines_;
    Rect titleRect_;
    int32_t pageCount_ = 0, page_ = 0, scroll_ = 0, contentHeight_ = 0;
    int32_t maxLine_ = 200, lineMargin_ = 4, scrollSpeed_ = 1;
    double lockTime_ = 4.0, idleTime_ = 0;
    int32_t linkLine_ = -1;

private:
    int ClientH() const { return clientRect_.h; }
    // The line's top on the screen.
    int64_t LineTop(const TextLine& line) const { return int64_t{GetClientRect().y} + scroll_ + line.y; }
};
